// SPDX-License-Identifier: GPL-3.0-or-later
// The mask matcher against a slow, plain one: every way of matching tried.
#include "FuzzSupport.h"
#include "platform/TextDecode.h"
#include "platform/Wildcard.h"

#include <vector>

using namespace dupsweep;
using namespace dupsweep::fuzz;

namespace {

// Does name[n...] match mask[m...]? Every split of a "*" is tried, remembered
// in a table: slow, and plainly right.
bool Matches(const std::u32string& name, const std::u32string& mask) {
    // match[n][m]: the rest of the name from n matches the rest of the mask from m.
    std::vector<std::vector<char>> match(name.size() + 1, std::vector<char>(mask.size() + 1, 0));
    match[name.size()][mask.size()] = 1;
    for (std::size_t n = name.size() + 1; n-- > 0;) {
        for (std::size_t m = mask.size(); m-- > 0;) {
            if (mask[m] == U'*')
                match[n][m] = match[n][m + 1] || (n < name.size() && match[n + 1][m]);
            else if (n < name.size() && (mask[m] == U'?' || mask[m] == name[n]))
                match[n][m] = match[n + 1][m + 1];
        }
    }
    return match[0][0];
}

bool ReferenceMatch(std::string_view name, std::string_view mask) {
    if (mask.empty() || mask.find('/') != std::string_view::npos)
        return false;
    if (mask == "*.*")
        return true;
    return Matches(FoldCase(DecodeLossless(name)), FoldCase(DecodeLossless(mask)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256)
        return 0; // the reference is quadratic
    const std::vector<std::string> pieces = Pieces(data, size, 2);
    const std::string& mask = pieces[0];
    const std::string& name = pieces[1];
    Check(MatchesMask(name, mask) == ReferenceMatch(name, mask), "the matcher agrees");
    return 0;
}
