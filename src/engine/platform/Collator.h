// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

namespace dupsweep {

// The system's collation at the strength the case-blind order takes: letter
// case ignored, accents not. It is the same for every run whatever the
// user's locale (ICU's root collation; on Windows the invariant locale's),
// because which copy of a group is kept must not depend on who searches.
//
// Threads: one collator serves one thread at a time; a copy serves another.
class Collator {
  public:
    Collator();
    Collator(const Collator& other);
    Collator& operator=(const Collator&) = delete;
    ~Collator();

    // The sort key of a text, ending in its only 0 byte.
    std::string Key(const std::u16string& text) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace dupsweep
