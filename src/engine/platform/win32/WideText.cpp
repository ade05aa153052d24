// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/WideText.h"

#include "platform/TextDecode.h"

#include <vector>
#include <windows.h>

namespace dupsweep {

namespace {

// Converts text between the program's UTF-8 and the UTF-16 or ANSI that Windows takes, and turns
// paths, error codes and file times into the forms each side uses. Unpaired surrogates pass
// through both directions as three-byte sequences, so a file name that is not valid UTF-16 can
// still be opened after a round trip. Paths are made absolute and prefixed before use, and the
// ANSI conversion accepts only text that it can give back unchanged.
bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf16(std::wstring& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<wchar_t>(cp));
    } else {
        // U+1F600 leaves 0xF600 here: its upper ten bits, 0x3D, make 0xD83D and its lower ten,
        // 0x200, make 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// A surrogate code unit as WTF-8 writes it: ED A0..BF 80..BF.
bool ReadSurrogate(std::string_view text, std::size_t at, wchar_t& unit) {
    if (at + 3 > text.size())
        return false;
    const auto b0 = static_cast<unsigned char>(text[at]);
    const auto b1 = static_cast<unsigned char>(text[at + 1]);
    const auto b2 = static_cast<unsigned char>(text[at + 2]);
    if (b0 != 0xED || b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80)
        return false;
    // ED A0 80 gives 0xD800 and ED BF BF gives 0xDFFF. A second byte below A0 belongs to an
    // ordinary character up to U+D7FF, which the check above leaves to the normal decoder.
    unit = static_cast<wchar_t>(0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
    return true;
}

} // namespace

std::wstring WideFromUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        // A run up to the next surrogate's bytes decodes as ordinary UTF-8.
        std::size_t end = at;
        wchar_t unit = 0;
        // The scan stops at the first surrogate sequence and leaves its value in `unit`, or runs
        // to the end of the text. `end` may equal `at`, when a surrogate comes first; the run to
        // decode is then empty.
        while (end < text.size() && !ReadSurrogate(text, end, unit))
            ++end;
        for (char32_t cp : DecodeLossless(text.substr(at, end - at))) {
            // A byte that is not UTF-8 has no name on Windows.
            if (cp >= 0xF780 && cp <= 0xF7FF)
                cp = 0xFFFD;
            AppendUtf16(out, cp);
        }
        if (end < text.size()) {
            out.push_back(unit);
            end += 3;
        }
        at = end;
    }
    return out;
}

std::string Utf8FromWide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600, written
            // as four bytes rather than two groups of three.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                                (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, static_cast<char32_t>(c)); // an unpaired surrogate too
        }
    }
    return out;
}

// From the current folder C:\w, "a/b" becomes "\\?\C:\w\a\b". Slashes and dots must be resolved
// before the prefix is added, since Windows takes a prefixed path literally; a path that already
// has the prefix is returned untouched.
std::wstring SystemPath(const std::string& path) {
    std::wstring wide = WideFromUtf8(path);
    if (wide.starts_with(L"\\\\?\\"))
        return wide;
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    std::vector<wchar_t> full(wide.size() + MAX_PATH + 1);
    DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // On success the call returns the length without the closing null, which is below the buffer
    // size. A result that is not below it is the size needed, so the call is repeated once with a
    // larger buffer.
    if (length >= full.size()) {
        full.resize(length + 1);
        length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size())
        return wide; // the system says why when it is used
    const std::wstring absolute(full.data(), length);
    // A share keeps its server and folder but swaps the two leading backslashes: "\\srv\data\a"
    // becomes "\\?\UNC\srv\data\a".
    if (absolute.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

std::wstring JoinedPath(const std::wstring& folder, std::string_view name) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\')
        path.push_back(L'\\');
    return path + WideFromUtf8(name);
}

bool AnsiFromUtf8(std::string_view text, std::string& ansi) {
    ansi.clear();
    if (text.empty())
        return true;
    const std::wstring wide = WideFromUtf8(text);
    const int wideLength = static_cast<int>(wide.size());
    BOOL lost = FALSE;
    // This first call measures the bytes and reports whether a character had to be replaced.
    // Without the no-best-fit flag, Windows would put a similar character in its place and not
    // report it as lost.
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength,
                                           nullptr, 0, nullptr, &lost);
    if (length <= 0 || lost)
        return false;
    ansi.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, ansi.data(), length,
                        nullptr, &lost);
    // Read back, the bytes must give the same text again.
    if (lost || Utf8FromAnsi(ansi) != text) {
        ansi.clear();
        return false;
    }
    return true;
}

std::string Utf8FromAnsi(std::string_view ansi) {
    if (ansi.empty())
        return {};
    const int ansiLength = static_cast<int>(ansi.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), ansiLength, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), ansiLength, wide.data(), length);
    return Utf8FromWide(wide);
}

std::string Win32ErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    // The system allocates the message, so it is released with LocalFree after the copy. Ignoring
    // inserts keeps placeholders such as %1 as text, as there are no arguments to fill them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? Utf8FromWide(std::wstring_view(buffer, length))
                                  : "error " + std::to_string(code);
    LocalFree(buffer);
    // "Access is denied.\r\n" becomes "Access is denied". The cast keeps UTF-8 bytes from 0x80 up
    // from counting as negative, and so as blanks.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

SystemError Win32ErrorOf(unsigned long code) {
    using Kind = SystemError::Kind;
    Kind kind = Kind::Other;
    switch (code) {
    case ERROR_SUCCESS:
        return {};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        kind = Kind::NotFound;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        kind = Kind::Denied;
        break;
    case ERROR_DIRECTORY:
    case ERROR_CANT_ACCESS_FILE:
        kind = Kind::NotAllowed;
        break;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NO_SYSTEM_RESOURCES:
        kind = Kind::TooManyOpen;
        break;
    default:
        break;
    }
    return {kind, Win32ErrorText(code)};
}

std::int64_t NanosecondsOfFileTime(std::int64_t fileTime) {
    constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
    // File times count steps of 100 nanoseconds from 1601, so one step past the start of 1970
    // gives 100.
    return (fileTime - kTicksFrom1601To1970) * 100;
}

} // namespace dupsweep
