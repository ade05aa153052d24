#include "AppTitle.h"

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

TEST(ErrorBoxText, AppendsAFullStopAfterCharactersThatSortAfterIt) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Cannot open folder", "Cannot open folder."},
        {"Done.", "Done."},
        {"Failed!", "Failed!"},          // "!" sorts before "."
        {"50%", "50%"},                  // so does "%"
        {"under /tmp/", "under /tmp/."}, // "/" sorts after "."
        {"code 7", "code 7."},
        {"Ошибка", "Ошибка."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}
