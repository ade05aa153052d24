// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FreedMemory.h"

namespace dupsweep {

// The Windows heap hands freed blocks back to every thread alike.
void ReturnFreedMemory() {}

} // namespace dupsweep
