// SPDX-License-Identifier: GPL-3.0-or-later
#include "SortedTextList.h"

#include <gtest/gtest.h>

using dupsweep::test::SortedTextList;
using dupsweep::test::SortUnique;

// The reference the other tests compare with: the engine's unique order must
// equal inserting one by one, and the list itself must keep what it should.
TEST(SortUnique, EqualsInsertingOneByOne) {
    std::vector<std::string> texts = {"b",    "A",  "a", "C", "B", "ä",   "\xff",
                                      "a\nb", "ab", "c", "a", "B", "\xff"};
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
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"/A/FILE", "/a/File"}));
}
