// SPDX-License-Identifier: GPL-3.0-or-later
// The case-blind order from the system's sort keys: the order CompareStringEx
// gives for the invariant locale with letter case ignored, ties in plain byte
// order, whatever locale the user has chosen.
#include "platform/win32/WideText.h"
#include "text/CaseBlindOrder.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

using namespace dupsweep;
using ::testing::ElementsAre;

namespace {

// Checks the case-blind order against what Windows itself answers. SystemCompare turns both texts
// into UTF-16 and shifts CompareStringEx's 1, 2 or 3 down by CSTR_EQUAL, so -1, 0 and 1 mean less,
// equal and greater. The tests sort a list with Compare, compare its sign with the system's for a
// table of texts, and look at the bytes of the collation keys. Where the system sees a tie, plain
// byte order is the expected answer.
int SystemCompare(const std::string& a, const std::string& b) {
    const std::wstring wa = WideFromUtf8(a);
    const std::wstring wb = WideFromUtf8(b);
    const int result = CompareStringEx(LOCALE_NAME_INVARIANT, NORM_IGNORECASE, wa.c_str(),
                                       static_cast<int>(wa.size()), wb.c_str(),
                                       static_cast<int>(wb.size()), nullptr, nullptr, 0);
    return result - CSTR_EQUAL;
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

TEST(Win32CaseBlindOrder, SortsAsTheSystemComparesWithTiesByBytes) {
    std::vector<std::string> texts = {"b.txt",
                                      "a.txt",
                                      "B.TXT",
                                      "A.txt",
                                      "Report.txt",
                                      "report.txt",
                                      "c:\\x\\Sub\\Copy.txt",
                                      "c:\\x\\readonly.txt"};
    const CaseBlindOrder& order = CaseBlindOrder::Instance();
    std::sort(texts.begin(), texts.end(),
              [&](const std::string& a, const std::string& b) { return order.Compare(a, b) < 0; });
    EXPECT_THAT(texts, ElementsAre("A.txt", "a.txt", "B.TXT", "b.txt", "c:\\x\\readonly.txt",
                                   "c:\\x\\Sub\\Copy.txt", "Report.txt", "report.txt"));
}

TEST(Win32CaseBlindOrder, AgreesWithCompareStringExOnEveryPair) {
    const std::vector<std::string> texts = {
        "a",       "A",          "ab",       "a b",      "a-b",  "a_b",
        "a.txt",   "a1",         "a10",      "a2",       "Z",    "\xC3\xA9t\xC3\xA9",
        "ete",     "\xC3\x89TE", "\xD0\xB4", "\xD0\x94", "",     "C:\\a\\b.txt",
        "C:\\a.b", "C:\\ab",     "x\\y",     "x.y",      "~tmp", "0",
    };
    const CaseBlindOrder& order = CaseBlindOrder::Instance();
    for (const std::string& a : texts) {
        // The inner loop runs over the whole list again, so each pair is met in both directions
        // and each text also meets itself, where 0 is expected.
        for (const std::string& b : texts) {
            const int system = SystemCompare(a, b);
            const int ours = Sign(order.Compare(a, b));
            // "a" and "A" tie for the system, so the bytes decide: 0x61 is above 0x41 and Compare
            // must be positive.
            if (system != 0)
                EXPECT_EQ(ours, Sign(system)) << "[" << a << "] [" << b << "]";
            else
                EXPECT_EQ(ours, Sign(a.compare(b))) << "[" << a << "] [" << b << "]";
        }
    }
}

TEST(Win32CaseBlindOrder, TheCollationKeyEndsInItsOnlyZeroByte) {
    for (const std::string text :
         {"", "a", "Report.txt", "\xD0\x9F\xD0\xBE\xD0\xB8\xD1\x81\xD0\xBA"}) {
        const std::string key = CaseBlindOrder::Instance().CollationKey(text);
        // An empty key has to stop here: its size() - 1 would wrap round to npos, which is also
        // what find returns, and the next check would pass.
        ASSERT_FALSE(key.empty()) << text;
        EXPECT_EQ(key.find('\0'), key.size() - 1) << text;
    }
    // Equal keys do not mean that Compare gives 0, since it still parts these two texts by their
    // bytes.
    EXPECT_EQ(CaseBlindOrder::Instance().CollationKey("REPORT.txt"),
              CaseBlindOrder::Instance().CollationKey("report.TXT"));
}
