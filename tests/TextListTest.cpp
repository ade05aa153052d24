#include "TextList.h"

#include <gtest/gtest.h>

using namespace dupsweep;

namespace {
int Cmp(std::string_view a, std::string_view b) {
    const int c = CaseBlindOrder::Instance().Compare(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
} // namespace

TEST(CaseBlindOrder, LetterCaseAloneMakesNoDifference) {
    EXPECT_EQ(Cmp("ABC", "abc"), 0);
    EXPECT_EQ(Cmp("/Tmp/Файл", "/tmp/файл"), 0);
    EXPECT_EQ(Cmp("STRASSE", "strasse"), 0);
}

TEST(CaseBlindOrder, OrdersLettersIgnoringCase) {
    EXPECT_EQ(Cmp("a", "B"), -1);
    EXPECT_EQ(Cmp("B", "c"), -1);
    EXPECT_EQ(Cmp("/x/a", "/x/ab"), -1);
    EXPECT_EQ(Cmp("b", "A"), 1);
}

TEST(CaseBlindOrder, EverythingButCaseKeepsTextsApart) {
    // Accents, controls the collation ignores, and bytes that are not UTF-8.
    EXPECT_NE(Cmp("e", "é"), 0);
    EXPECT_NE(Cmp("ab", "a\nb"), 0);
    EXPECT_NE(Cmp("ab", "a\x01"
                        "b"),
              0);
    EXPECT_NE(Cmp("\xff", "\xfe"), 0);
    EXPECT_NE(Cmp("a\xff", "a"), 0);
    EXPECT_EQ(Cmp("A\xff", "a\xff"), 0);
}

TEST(SortUnique, EqualsInsertingOneByOne) {
    std::vector<std::string> texts = {"b", "A", "a", "C", "B", "ä", "\xff", "a\nb", "ab", "c"};
    SortedTextList list;
    for (const auto& t : texts)
        list.Add(t);
    SortUnique(texts);
    EXPECT_EQ(texts, list.Items());
    // The first of two equal texts is the one kept.
    EXPECT_EQ(texts.front(), "A");
}

TEST(SortedTextList, AddingAnEqualTextLeavesTheListAsItWas) {
    SortedTextList list;
    EXPECT_TRUE(list.Add("/a/File"));
    EXPECT_FALSE(list.Add("/A/FILE"));
    EXPECT_TRUE(list.Contains("/a/file"));
    EXPECT_FALSE(list.Contains("/a/fil"));
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Items()[0], "/a/File");
}

TEST(CaseBlindOrder, CollationKeyIsTheFirstPartOfTheSortKey) {
    const CaseBlindOrder& order = CaseBlindOrder::Instance();
    for (std::string_view text : {"", "/plain/ascii.txt", "/Tmp/Файл", "a\nb", "\xff\xfe", "é"}) {
        const std::string key = order.SortKey(text);
        EXPECT_EQ(order.CollationKey(text), key.substr(0, key.find('\0') + 1)) << text;
    }
}
