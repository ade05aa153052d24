// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FreedMemory.h"

#include <malloc.h>

namespace dupsweep {

void ReturnFreedMemory() {
    malloc_trim(0);
}

} // namespace dupsweep
