// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Environment.h"

#include "platform/win32/WideText.h"

#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace dupsweep {

// Asks Windows for environment values and arguments in UTF-16 and hands them on as UTF-8, tells
// whether a stream is a console, and supplies two fixed texts.
std::optional<std::string> EnvironmentValue(const std::string& name) {
    const std::wstring wideName = WideFromUtf8(name);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    // The first call's size counts the ending null, the second call's length does not: "abc" gives
    // 4, then 3. A variable set to nothing gives 1, then 0, and so stays apart from an unset one.
    value.resize(length < size ? length : 0);
    return Utf8FromWide(value);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    // One block holds the array and its strings, so it is freed once, after the last conversion.
    LocalFree(wide);
    return arguments;
}

std::string_view StopRequestNames() {
    return "Ctrl+C, Ctrl+Break or closing the console";
}

std::string_view ManualPlace() {
    return "README.md beside dupsweep-cli.exe";
}

bool IsTerminal(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

} // namespace dupsweep
