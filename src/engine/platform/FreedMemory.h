// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace dupsweep {

// Hands the memory freed so far back to the system. Memory a thread has freed
// is otherwise kept for that thread's own later use, so a large structure
// built on another thread right after would come on top of it.
void ReturnFreedMemory();

} // namespace dupsweep
