/*
 * Checks a text order that puts letters together whatever their case yet calls only byte-identical
 * texts equal, and the list and the sort that remove repeats. The order is tested first, through a
 * helper that reduces each comparison to its sign. The list and the sort are then held against
 * each other, and the last test ties the order's two kinds of key together.
 */
#include "TextList.h"

#include <gtest/gtest.h>

using namespace dupsweep;

namespace {
// Reduced to -1, 0 or 1, so that the tests rely on the sign of Compare and not on its size.
int Cmp(std::string_view a, std::string_view b) {
    const int c = CaseBlindOrder::Instance().Compare(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
} // namespace

TEST(CaseBlindOrder, OrdersLettersIgnoringCase) {
    // By bytes "a" (0x61) would come after "B" (0x42), so -1 shows that case is set aside.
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
    // With nothing but case between them, the first differing byte decides: "abc" against "ABC"
    // gives 1, as 0x61 is above 0x41.
    for (const auto& c : cases)
        EXPECT_EQ(Cmp(c.a, c.b), c.order) << c.a << " / " << c.b;
}

TEST(CaseBlindOrder, EverythingButIdenticalBytesKeepsTextsApart) {
    // Accents, controls the collation ignores, and bytes that are not UTF-8.
    EXPECT_NE(Cmp("e", "é"), 0);
    EXPECT_NE(Cmp("ab", "a\nb"), 0);
    // The literal is split because a hex escape takes every hex digit after it: "\x01b" would be
    // the single byte 0x1b.
    EXPECT_NE(Cmp("ab", "a\x01"
                        "b"),
              0);
    EXPECT_NE(Cmp("\xff", "\xfe"), 0);
    EXPECT_NE(Cmp("a\xff", "a"), 0);
}

TEST(SortUnique, EqualsInsertingOneByOne) {
    std::vector<std::string> texts = {"b",    "A",  "a", "C", "B", "ä",   "\xff",
                                      "a\nb", "ab", "c", "a", "B", "\xff"};
    // Filled before SortUnique, which changes texts in place. Of the 13 texts, "a", "B" and "\xff"
    // come twice, which leaves 10.
    SortedTextList list;
    for (const auto& t : texts)
        list.Add(t);
    SortUnique(texts);
    EXPECT_EQ(texts, list.Items());
    // Only the byte-identical repeats go; each case stays, capitals first.
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0], "A");
    EXPECT_EQ(texts[1], "a");
}

TEST(SortedTextList, RefusesOnlyAByteIdenticalRepeat) {
    SortedTextList list;
    EXPECT_TRUE(list.Add("/a/File"));
    EXPECT_TRUE(list.Add("/A/FILE"));
    EXPECT_FALSE(list.Add("/a/File"));
    EXPECT_TRUE(list.Contains("/A/FILE"));
    EXPECT_FALSE(list.Contains("/a/file"));
    // "/A/FILE" was added second but comes first, as the capital has the lower byte.
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"/A/FILE", "/a/File"}));
}

TEST(CaseBlindOrder, CollationKeyIsTheFirstPartOfTheSortKey) {
    const CaseBlindOrder& order = CaseBlindOrder::Instance();
    for (std::string_view text : {"", "/plain/ascii.txt", "/Tmp/Файл", "a\nb", "\xff\xfe", "é"}) {
        const std::string key = order.SortKey(text);
        // The part ends with the first zero byte, which belongs to it: in a key "xy\0z" it is
        // found at 2, and 3 bytes are compared.
        EXPECT_EQ(order.CollationKey(text), key.substr(0, key.find('\0') + 1)) << text;
    }
}
