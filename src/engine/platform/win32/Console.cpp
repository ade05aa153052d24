// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Console.h"

#include "platform/win32/WideText.h"

#include <cerrno>
#include <io.h>
#include <windows.h>

namespace dupsweep {

bool WriteText(std::FILE* stream, std::string_view text) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // What the stream holds goes first, in its order.
    if (std::fflush(stream) != 0)
        return false;
    const std::wstring wide = WideFromUtf8(text);
    std::size_t done = 0;
    while (done < wide.size()) {
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + done, asked, &written, nullptr) || written == 0) {
            errno = EIO; // the console's own error has no errno of its own
            return false;
        }
        done += written;
    }
    return true;
}

void FailWritesToClosedPipes() {
    // Windows has no such signal: a write to a closed pipe fails already.
}

} // namespace dupsweep
