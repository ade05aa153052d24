// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the Win32 layer only: texts at the system boundary and what an error
// code becomes.

#include "platform/FileStamp.h"
#include "platform/SystemError.h"

#include <string>
#include <string_view>

namespace dupsweep {

// Texts are UTF-8 inside the program and UTF-16 at the system. A name with an
// unpaired surrogate, which Windows allows, is kept as the three bytes UTF-8
// would give that code unit (WTF-8), so every name comes back as it was.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// A path in the form the file services take: absolute, with the "\\?\"
// prefix, so that no length limit applies and names are taken as they are.
std::wstring SystemPath(const std::string& path);

// A name in a folder whose path is in the system's form. A "\\?\" path is
// taken as it stands, so no separator may be doubled.
std::wstring JoinedPath(const std::wstring& folder, std::string_view name);

// The ANSI code page's bytes of a text; false, and nothing, when a
// character has no place in it.
bool AnsiFromUtf8(std::string_view text, std::string& ansi);
std::string Utf8FromAnsi(std::string_view ansi);

// The system's text for an error code, without trailing blanks, control
// characters and full stops, and the kind the engine acts on.
std::string Win32ErrorText(unsigned long code);
SystemError Win32ErrorOf(unsigned long code);

// Time stamps as the POSIX build keeps them: nanoseconds since 1970.
std::int64_t NanosecondsOfFileTime(std::int64_t fileTime);

} // namespace dupsweep
