// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/TerminalText.h"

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
        // C1 controls, U+009B (CSI) among them, by their bytes; U+00A0 is none.
        {"\xc2\x9b"
         "31mred",
         "\\xc2\\x9b"
         "31mred"},
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
        // The controls that reorder a line; their neighbours stay.
        {"txt.\xe2\x80\xae"
         "exe",
         "txt.\\xe2\\x80\\xae"
         "exe"},                                                        // U+202E
        {"\xe2\x80\xaa\xe2\x80\xad", "\\xe2\\x80\\xaa\\xe2\\x80\\xad"}, // U+202A, U+202D
        {"\xe2\x81\xa6\xe2\x81\xa9", "\\xe2\\x81\\xa6\\xe2\\x81\\xa9"}, // U+2066, U+2069
        {"\xe2\x80\x8e\xe2\x80\x8f", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f"}, // U+200E, U+200F
        {"\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"}, // U+200D, U+202F, U+2065, U+206A
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeForTerminal(c.bytes), c.shown) << c.shown;
}

// In JSON a character is written as JSON writes it, controls as \uXXXX;
// only what is not UTF-8 takes the byte form.
TEST(EscapeForJson, KeepsEveryCharacterAndWritesStrayBytesAndTheBackslashAsEscapes) {
    const struct {
        std::string bytes;
        const char* value;
    } cases[] = {
        {"plain", "plain"},
        {"back\\slash", "back\\\\slash"},
        {"\xff\x01\n", "\\xff\x01\n"},
        {"\xc2\x9b\xe2\x80\xae\x7f", "\xc2\x9b\xe2\x80\xae\x7f"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeForJson(c.bytes), c.value) << c.value;
}

TEST(JsonControlsEscaped, WritesRawControlsAsUnicodeEscapesAndLeavesTheRest) {
    const struct {
        std::string json;
        const char* written;
    } cases[] = {
        {"\"\xc2\x9b"
         "31m\"",
         "\"\\u009b31m\""},
        {"\"\xc2\x80\xc2\x9f\xc2\xa0\"", "\"\\u0080\\u009f\xc2\xa0\""},
        {"\"a\xe2\x80\xae"
         "b\xe2\x81\xa6\xe2\x80\x8f\"",
         "\"a\\u202eb\\u2066\\u200f\""},
        {"\"del\x7f\"", "\"del\\u007f\""},
        {"\"\\u0001 \\n \xd0\x9f \xe2\x82\xac\"", "\"\\u0001 \\n \xd0\x9f \xe2\x82\xac\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonControlsEscaped(c.json), c.written) << c.written;
}
