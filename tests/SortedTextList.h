// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dupsweep::test {

// What the program's lists must equal: texts inserted one by one into a list
// kept in case-blind order, without repeats. Adding a byte-identical copy of a
// text already present leaves the list as it was; the same text in other
// letter case is added.
class SortedTextList {
  public:
    // True when the text was added.
    bool Add(std::string text);
    bool Contains(std::string_view text) const;
    const std::vector<std::string>& Items() const { return m_items; }

  private:
    std::vector<std::string> m_items;
    std::vector<std::string> m_keys;
};

// Sorts the texts in case-blind order and keeps only one of each run of
// byte-identical texts, through CaseBlindUniqueOrder.
void SortUnique(std::vector<std::string>& texts);

} // namespace dupsweep::test
