// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/AppTitle.h"

#include <gtest/gtest.h>

using namespace dupsweep;

TEST(AppTitle, FollowsTheExecutableName) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/bin/dupsweep", "dupsweep"},
        {"/opt/x/DUPSWEEP", "Dupsweep"},
        {"DupSweep.exe", "Dupsweep"},
        {"/a.b/Tool.v2.bin", "Tool"}, // a dot in the folder does not count
        {"/home/me/.hidden", ""},     // cut at the first dot
        {"/x/ПОИСК-Дублей", "Поиск-дублей"},
        {"/x/ÉCOLE", "École"},
        {"/x/aBC\xff\xfeZ", "abc\xff\xfez"}, // bytes that are not UTF-8 stay
        {"/x/9LIVES", "9lives"},
        {"plain", "plain"},
        {"/x/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppTitle(c.path), c.title) << c.path;
}
