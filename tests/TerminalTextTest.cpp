// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalText.h"

#include <gtest/gtest.h>

using namespace dupsweep;

TEST(EscapeForTerminal, ShowsControlsAndStrayBytesAsEscapesAndNothingElse) {
    const struct {
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"new\nline\ttab\rret", "new\\nline\\ttab\\rret"},
        {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"\xd0\x9f\xd1\x80\xd0\xb8", "\xd0\x9f\xd1\x80\xd0\xb8"}, // Cyrillic stays
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},                 // four bytes stay
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xc0\xaf", "\\xc0\\xaf"},          // overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"}, // a surrogate
        {"cut \xe2\x82", "cut \\xe2\\x82"},  // a sequence cut short
        {"\xe2\x82\xac!", "\xe2\x82\xac!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeForTerminal(c.bytes), c.shown) << c.shown;
}
