// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/IntText.h"

#include <gtest/gtest.h>

#include <string>

using namespace dupsweep;

namespace {

// Checks the conversion of decimal and hexadecimal text to a 32-bit number, and the countdown that
// turns minutes into sixtieths of them. The tests run tables of accepted and refused texts and
// compare the full messages. ErrorOf gives the message of a refusal, or "(accepted)" if nothing
// was thrown, so a text taken by mistake shows up as a plain mismatch.
std::string ErrorOf(std::string_view text) {
    try {
        StrToInt(text);
    } catch (const ConvertError& e) {
        return e.what();
    }
    return "(accepted)";
}

} // namespace

TEST(IntText, AcceptedForms) {
    // Hexadecimal may fill all 32 bits, so $FFFFFFFF is -1, while decimal stops at 2147483647. The
    // lowest value is written as a subtraction because 2147483648 does not fit an int before the
    // minus applies.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"5", 5},
        {"  5", 5},
        {"+5", 5},
        {"-1", -1},
        {"007", 7},
        {"$A", 10},
        {"x1f", 31},
        {"X1F", 31},
        {"0x10", 16},
        {"0X10", 16},
        {" -$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},
        {"$7fffffff", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(IntText, RefusedFormsNameTheWholeText) {
    // Leading spaces are accepted above, but not a trailing space or a tab. A sign must come
    // before the prefix: " -$10" is taken, "0x-5" is not.
    for (const char* text : {"", "5 ", "abc", " ", "-", "+-5", "--5", "5a", "$", "0x", "x", "1.5",
                             "2147483648", "-2147483649", "$100000000", "\t5", "0x-5"})
        EXPECT_EQ(ErrorOf(text), "'" + std::string(text) + "' is not a valid integer value")
            << text;
}

TEST(IntText, CountdownTicksAreMinutesTimesSixtyWithinThirtyTwoBits) {
    EXPECT_EQ(CountdownTicks("5"), 300);
    EXPECT_EQ(CountdownTicks("-1"), -60);
    // 35791394 * 60 is 2147483640, 7 below the 32-bit maximum; one more minute would pass it.
    EXPECT_EQ(CountdownTicks("35791394"), 2147483640);
    EXPECT_EQ(CountdownTicks("-35791394"), -2147483640);
    // A number too large for the count is said to be that; what is no
    // 32-bit number keeps the conversion's text.
    const struct {
        const char* minutes;
        const char* message;
    } refused[] = {
        {"35791395", "'35791395' is too large: the most is 35791394 minutes"},
        {"2147483647", "'2147483647' is too large: the most is 35791394 minutes"},
        {"$7FFFFFFF", "'$7FFFFFFF' is too large: the most is 35791394 minutes"},
        {"-35791395", "'-35791395' is too small: the least is -35791394 minutes"},
        {"2147483648", "'2147483648' is not a valid integer value"},
        {"abc", "'abc' is not a valid integer value"},
    };
    for (const auto& r : refused) {
        try {
            CountdownTicks(r.minutes);
            ADD_FAILURE() << r.minutes << " was taken";
        } catch (const ConvertError& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}
