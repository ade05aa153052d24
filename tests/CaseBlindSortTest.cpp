// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/CaseBlindSort.h"

#include "text/CaseBlindOrder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

using namespace dupsweep;

namespace {

// The order by whole sort keys, first of each equal run kept.
std::vector<std::size_t> WholeKeyOrder(const std::vector<std::string>& texts) {
    std::vector<std::string> keys;
    for (const auto& t : texts)
        keys.push_back(CaseBlindOrder::Instance().SortKey(t));
    std::vector<std::size_t> index(texts.size());
    std::iota(index.begin(), index.end(), 0);
    std::stable_sort(index.begin(), index.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    index.erase(std::unique(index.begin(), index.end(),
                            [&](std::size_t a, std::size_t b) { return keys[a] == keys[b]; }),
                index.end());
    return index;
}

} // namespace

// Texts built from pieces that collate alike but differ otherwise (letter
// case, controls the collation ignores, accents, bytes that are not UTF-8),
// so that many share a collation key and the tie-break has work to do. The
// list is long enough for its keys to be made on two threads.
TEST(CaseBlindUniqueOrder, EqualsTheOrderOfWholeSortKeys) {
    const std::vector<std::string> pieces = {"a", "A", "b", "\x01", "\n",       "\xC3\xA9",
                                             "e", "E", "/", "\xff", "\xC3\x89", "z"};
    std::mt19937 rng(3);
    std::vector<std::string> texts;
    for (int i = 0; i < 10000; ++i) {
        std::string t = "/base/";
        const int length = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < length; ++k)
            t += pieces[rng() % pieces.size()];
        texts.push_back(t);
    }
    const std::vector<std::size_t> expected = WholeKeyOrder(texts);
    EXPECT_EQ(CaseBlindUniqueOrder(texts), expected);

    // Keys held by difference from the first of their group give the same
    // order however the texts are grouped: runs, single texts, or groups
    // that come back after others.
    const auto textAt = [&](std::size_t i) { return texts[i]; };
    const struct {
        const char* name;
        TextGroupFn groupAt;
    } groupings[] = {
        {"runs of 7", [](std::size_t i) { return static_cast<std::uint32_t>(i / 7); }},
        {"each alone", [](std::size_t i) { return static_cast<std::uint32_t>(i); }},
        {"alternating", [](std::size_t i) { return static_cast<std::uint32_t>(i % 2); }},
    };
    for (const auto& grouping : groupings)
        EXPECT_EQ(CaseBlindUniqueOrder(texts.size(), textAt, {}, grouping.groupAt), expected)
            << grouping.name;
}

TEST(CaseBlindUniqueOrder, KeepsEachLetterCaseAndTheFirstOfIdenticalTexts) {
    const std::vector<std::string> texts = {"b.txt", "a.txt", "A.txt", "a.txt", "B.txt"};
    EXPECT_EQ(CaseBlindUniqueOrder(texts), (std::vector<std::size_t>{2, 1, 4, 0}));
}

// A text put in order by another text for it: the order texts decide, the
// texts' own bytes break their ties, and only byte-identical texts are one.
TEST(CaseBlindUniqueOrder, FollowsTheOrderTextsAndTiesByTheTextsThemselves) {
    const struct {
        std::string text, orderText;
    } entries[] = {
        {"b/f", "/srv/b/f"},   {"/srv/a/f", "/srv/a/f"}, {"Z/a/f", "/srv/a/f"},
        {"./a/f", "/srv/a/f"}, {"b/f", "/srv/b/f"},      {"c/F", "/srv/C/F"},
    };
    const auto textAt = [&](std::size_t i) { return entries[i].text; };
    const auto orderTextAt = [&](std::size_t i) { return entries[i].orderText; };
    EXPECT_EQ(CaseBlindUniqueOrder(std::size(entries), textAt, {}, {}, orderTextAt),
              (std::vector<std::size_t>{3, 1, 2, 0, 5}));
}

// The same long list of texts under several spellings of their folder, each
// ordered by one real path: what whole keys of (order text, text) give.
TEST(CaseBlindUniqueOrder, EqualsTheOrderOfWholeKeysOfOrderTextAndText) {
    const std::vector<std::string> spellings = {"/base/", "/base/./", "/base//", "base/", "/Link/"};
    const std::vector<std::string> pieces = {"a", "A", "b", "\n", "\xC3\xA9", "e", "E", "/", "z"};
    std::mt19937 rng(5);
    std::vector<std::string> texts, orderTexts;
    for (int i = 0; i < 10000; ++i) {
        std::string name;
        const int length = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < length; ++k)
            name += pieces[rng() % pieces.size()];
        texts.push_back(spellings[rng() % spellings.size()] + name);
        orderTexts.push_back("/real/base/" + name);
    }
    const CaseBlindOrder& order = CaseBlindOrder::Instance();
    std::vector<std::pair<std::string, std::string>> keys;
    for (std::size_t i = 0; i < texts.size(); ++i)
        keys.emplace_back(order.SortKey(orderTexts[i]), texts[i]);
    std::vector<std::size_t> expected(texts.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    expected.erase(std::unique(expected.begin(), expected.end(),
                               [&](std::size_t a, std::size_t b) { return keys[a] == keys[b]; }),
                   expected.end());

    EXPECT_EQ(CaseBlindUniqueOrder(
                  texts.size(), [&](std::size_t i) { return texts[i]; }, {},
                  [](std::size_t i) { return static_cast<std::uint32_t>(i / 7); },
                  [&](std::size_t i) { return orderTexts[i]; }),
              expected);
}
