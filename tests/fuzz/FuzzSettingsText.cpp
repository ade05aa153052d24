// SPDX-License-Identifier: GPL-3.0-or-later
// The settings text reader: the mask box's text has no lone CR or LF left and
// reading it again changes nothing; a line list written and read back is the
// same list.
#include "FuzzSupport.h"
#include "settings/Settings.h"

using namespace dupsweep;
using namespace dupsweep::fuzz;

namespace {

bool NoLoneBreak(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = Bytes(data, size);

    const std::string box = MaskBoxText(bytes);
    Check(box.find('\0') == std::string::npos, "the mask box text holds no NUL");
    Check(NoLoneBreak(box), "no lone CR or LF in the mask box text");
    Check(MaskBoxText(box) == box, "reading the mask box text again changes nothing");

    const std::vector<std::string> lines = ReadLineList(bytes);
    for (const std::string& line : lines)
        Check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
              "a line holds no break and no NUL");
    Check(ReadLineList(LineListBytes(lines)) == lines, "a line list reads back the same");

    const std::vector<std::string> masks = MaskLines(box);
    Check(masks.size() <= lines.size() + 1, "no more masks than lines");
    return 0;
}
