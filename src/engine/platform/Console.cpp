// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Console.h"

namespace dupsweep {

// Hands the text's bytes unchanged to the stream, embedded zero bytes included.
void WriteText(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

} // namespace dupsweep
