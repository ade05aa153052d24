// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace dupsweep {

// A file that could not be read or written; the message is the user's text.
class TextFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// True when a file (anything but a folder) is at this path, also a link that
// leads nowhere: such a path holds something that must not be overwritten blindly.
bool TextFileExists(const std::string& path);

// The whole content of a file, bytes as they are.
std::string ReadWholeFile(const std::string& path);

// Replaces the file's content: the bytes go to a new file in the same folder,
// which is flushed to disk and then renamed over the old one, so a crash
// leaves either the old or the new content, never a torn file.
void ReplaceFileContent(const std::string& path, std::string_view bytes);

// A settings file's text: "dir.txt", "Mask.txt", "Options.txt" and the
// mask and folder files a user picks. Bytes as they are on Linux. On Windows
// they are in the ANSI code page unless they begin with a UTF-8 byte order
// mark, and are written in it when every character fits, else as UTF-8 with
// the mark, so that older files stay readable and no folder name is lost.
std::string ReadSettingsText(const std::string& path);
void ReplaceSettingsText(const std::string& path, std::string_view text);

// Appends the bytes to the file, made when missing. When the file already
// holds `rotateAt` bytes or more, it is first renamed to PATH.1 (replacing
// an older one) and a new file is begun. Throws TextFileError.
void AppendToFile(const std::string& path, std::string_view bytes, std::uint64_t rotateAt);

// Removes the new files that a ReplaceFileContent of this path left behind
// when its process was killed before the rename: only those of processes
// that no longer run, so a write under way elsewhere is left alone.
void RemoveLeftoversOfReplace(const std::string& path);

} // namespace dupsweep
