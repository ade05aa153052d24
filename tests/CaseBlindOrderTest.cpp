// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaseBlindOrder.h"

#include <gtest/gtest.h>

using namespace dupsweep;

namespace {
int Cmp(std::string_view a, std::string_view b) {
    const int c = CaseBlindOrder::Instance().Compare(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
} // namespace

TEST(CaseBlindOrder, OrdersLettersIgnoringCase) {
    EXPECT_EQ(Cmp("a", "B"), -1);
    EXPECT_EQ(Cmp("B", "c"), -1);
    EXPECT_EQ(Cmp("/x/a", "/x/ab"), -1);
    EXPECT_EQ(Cmp("b", "A"), 1);
    EXPECT_EQ(Cmp("a.txt", "A.txt2"), -1); // case breaks ties only
}

TEST(CaseBlindOrder, TextsDifferingOnlyInCaseFollowByteOrder) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"A.txt", "a.txt", -1},        {"abc", "ABC", 1},         {"/Tmp/Файл", "/tmp/файл", -1},
        {"/tmp/файл", "/tmp/Файл", 1}, {"strasse", "STRASSE", 1}, {"A\xff", "a\xff", -1},
        {"same", "same", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cmp(c.a, c.b), c.order) << c.a << " / " << c.b;
}

TEST(CaseBlindOrder, EverythingButIdenticalBytesKeepsTextsApart) {
    // Accents, controls the collation ignores, and bytes that are not UTF-8.
    EXPECT_NE(Cmp("e", "é"), 0);
    EXPECT_NE(Cmp("ab", "a\nb"), 0);
    EXPECT_NE(Cmp("ab", "a\x01"
                        "b"),
              0);
    EXPECT_NE(Cmp("\xff", "\xfe"), 0);
    EXPECT_NE(Cmp("a\xff", "a"), 0);
}

TEST(CaseBlindOrder, CollationKeyIsTheFirstPartOfTheSortKey) {
    const CaseBlindOrder& order = CaseBlindOrder::Instance();
    for (std::string_view text : {"", "/plain/ascii.txt", "/Tmp/Файл", "a\nb", "\xff\xfe", "é"}) {
        const std::string key = order.SortKey(text);
        EXPECT_EQ(order.CollationKey(text), key.substr(0, key.find('\0') + 1)) << text;
    }
}
