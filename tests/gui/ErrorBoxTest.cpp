// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorBox.h"

#include <gtest/gtest.h>

using dupsweep::gui::ErrorBoxText;

// Feeds message and expected text pairs to ErrorBoxText: a full stop is added only when the last
// character sorts after ".", so "code 7" gains one while "50%" and the empty message stay as they
// are.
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
