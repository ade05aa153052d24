// SPDX-License-Identifier: GPL-3.0-or-later
// Text decoding: two different byte strings never decode to the same text,
// valid UTF-8 decodes to its code points, and case folding is idempotent.
#include "FuzzSupport.h"
#include "platform/TextDecode.h"

using namespace dupsweep;
using namespace dupsweep::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> pieces = Pieces(data, size, 2);
    const std::u32string a = DecodeLossless(pieces[0]);
    const std::u32string b = DecodeLossless(pieces[1]);
    Check((a == b) == (pieces[0] == pieces[1]), "decoding tells all byte strings apart");
    Check(a.size() <= pieces[0].size(), "no more code points than bytes");

    std::string again;
    for (char32_t cp : a)
        AppendUtf8(again, cp);
    if (again == pieces[0])
        Check(DecodeLossless(again) == a, "valid UTF-8 decodes to what encodes it");

    const std::u32string folded = FoldCase(a);
    Check(FoldCase(folded) == folded, "folding twice is folding once");
    return 0;
}
