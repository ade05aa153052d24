// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/CaseBlindOrder.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

using namespace dupsweep;

namespace {

// Before main, so before the order is first made: the locale of this test
// program is Danish, whose own order puts "aa" (read as "å") after "z". What
// the order says below must hold whatever the locale.
const bool kDanishLocale = [] {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("da_DK", &status);
    return U_SUCCESS(status);
}();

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

TEST(CaseBlindOrder, IsTheSameWhateverTheLocale) {
    ASSERT_TRUE(kDanishLocale);
    ASSERT_STREQ(uloc_getDefault(), "da_DK");
    UErrorCode status = U_ZERO_ERROR;
    UCollator* danish = ucol_open(uloc_getDefault(), &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Each pair comes in the root order; the locale's own order, which the
    // program must not follow, puts it the other way round.
    const struct {
        const char* a;
        const char* b;
    } firstBeforeSecond[] = {
        {"aa", "z"},
        {"/srv/Aa/x", "/srv/z/x"},
        {"\xC3\xA5", "b"},        // å
        {"\xC3\xB8", "p"},        // ø
        {"\xC3\x86tt", "Aue"},    // Ætt
        {"\xC3\xA5", "\xC3\xA6"}, // å, æ
    };
    for (const auto& c : firstBeforeSecond) {
        EXPECT_EQ(ucol_strcollUTF8(danish, c.a, -1, c.b, -1, &status), UCOL_GREATER) << c.a;
        EXPECT_EQ(Cmp(c.a, c.b), -1) << c.a << " / " << c.b;
    }
    ucol_close(danish);
}
