// SPDX-License-Identifier: GPL-3.0-or-later
#include "Keys.h"

#include <gtest/gtest.h>

using namespace dupsweep;

TEST(Keys, PadLeft) {
    EXPECT_EQ(PadLeft('0', "12", 5), "00012");
    EXPECT_EQ(PadLeft('0', "12345", 5), "12345");
    EXPECT_EQ(PadLeft('0', "123456", 5), "123456");
    EXPECT_EQ(PadLeft('x', "ab", 0), "ab");
    EXPECT_EQ(PadLeft('x', "ab", -3), "ab");
    EXPECT_EQ(PadLeft('x', "", 2), "xx");
}

TEST(Keys, SizeKey) {
    EXPECT_EQ(SizeKey(0), "000000000000");
    EXPECT_EQ(SizeKey(1234), "000000001234");
    EXPECT_EQ(SizeKey(999'999'999'999ULL), "999999999999");
    EXPECT_EQ(SizeKey(1'000'000'000'000ULL), "1000000000000");
}

TEST(Keys, ContentKey) {
    EXPECT_EQ(ContentKey(891568578u, 3), "00891568578000000000003");
    EXPECT_EQ(ContentKey(0xFFFFFFFFu, 0), "04294967295000000000000");
    EXPECT_EQ(ContentKey(0, 1'000'000'000'000ULL).size(), 24u);
}

TEST(Keys, GroupDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"1", "1"},
        {"12", "12"},
        {"123", " 123"},
        {"1234", "1 234"},
        {"123456", " 123 456"},
        {"1234567", "1 234 567"},
        {"6000000000", "6 000 000 000"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(GroupDigits(in), out) << in;
}
