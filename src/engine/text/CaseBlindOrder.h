// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Collator.h"

#include <string>
#include <string_view>

namespace dupsweep {

// One case-blind order for every sorted list of texts, the same in every run
// whatever the locale: which copy of a group is kept must not depend on who
// runs the search. Letter case is ignored except between texts that differ
// only in case: those are two texts (two files, on Linux), put in plain byte
// order, so "A.txt" comes before "a.txt". Only byte-identical texts are
// equal. Texts are bytes, read as UTF-8 without loss.
class CaseBlindOrder {
  public:
    static const CaseBlindOrder& Instance();

    // A byte string whose plain byte order is this order: the collation key
    // followed by the text's own bytes.
    std::string SortKey(std::string_view text) const;
    int Compare(std::string_view a, std::string_view b) const;
    // The first part of SortKey alone, ending in its only 0 byte: equal also
    // for texts that differ in letter case or in characters the collation ignores.
    std::string CollationKey(std::string_view text) const;

    // A copy for use on another thread alongside this one.
    CaseBlindOrder(const CaseBlindOrder& other) = default;
    CaseBlindOrder& operator=(const CaseBlindOrder&) = delete;

  private:
    CaseBlindOrder() = default;
    Collator m_collator;
};

} // namespace dupsweep
