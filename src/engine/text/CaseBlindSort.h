// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/StopCheck.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dupsweep {

// The positions of `texts` in case-blind order (CaseBlindOrder), keeping only
// the first of each run of byte-identical texts: what inserting them one by one
// into a sorted list without repeats gives.
std::vector<std::size_t> CaseBlindUniqueOrder(const std::vector<std::string>& texts);
using TextAtFn = std::function<std::string(std::size_t)>;
// The group of a text: texts that come one after another in one group, like
// the files of one folder, are expected to share a long beginning, and their
// keys are held by difference. Groups change only the memory taken, never
// the order.
using TextGroupFn = std::function<std::uint32_t(std::size_t)>;
// The same for `count` texts handed out one at a time by `textAt`. With
// `orderTextAt`, each text takes the place of the text that gives for it (the
// same path spelled another way, say); texts whose order texts are
// byte-identical follow their own bytes, and byte-identical texts must have
// byte-identical order texts. A stop asked for ends it early with an order
// that must not be used.
//
// Threads: a long list calls `textAt`, `orderTextAt`, `groupAt` and `stop`
// from a helper thread too, while this thread calls them.
std::vector<std::size_t> CaseBlindUniqueOrder(std::size_t count, const TextAtFn& textAt,
                                              const StopCheck& stop = {},
                                              const TextGroupFn& groupAt = {},
                                              const TextAtFn& orderTextAt = {});

} // namespace dupsweep
