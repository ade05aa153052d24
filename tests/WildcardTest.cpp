// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Wildcard.h"

#include <gtest/gtest.h>

using namespace dupsweep;

TEST(Wildcard, Masks) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    const Case cases[] = {
        {"a.txt", "*.*", true},
        {"README", "*.*", true}, // also a name without a dot
        {".hidden", "*.*", true},
        {"a.txt", "*.txt", true},
        {"A.TXT", "*.txt", true},
        {"a.txt.bak", "*.txt", false},
        {"x.txt", "?.txt", true},
        {"xy.txt", "?.txt", false},
        {"ё.txt", "?.TXT", true}, // "?" is one character, not one byte
        {"ФАЙЛ.doc", "файл.*", true},
        {"abc", "a*c", true},
        {"abxbc", "a*bc", true},
        {"abc", "a*d", false},
        {"abc", "", false},
        {"abc", "*/abc", false},
        {"a*b", "a*b", true},
        {"\xff.bin", "*.bin", true},
        {"\xff.bin", "\xfe.bin", false},
        {"\x80", "\xef\x9e\x80", false}, // a stray byte is not the character standing for it
        {"\xef\x9e\x80", "\x80", false},
        {"\xef\x9e\x80", "???", true}, // that character's bytes are three stray bytes
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}
