// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace dupsweep {

// Folder texts as the system writes them, for what shows and chooses folders:
// the separator and the root are the system's, so callers name neither.

// How much of `text` is its root ("/" here; "C:\" on Windows), 0 when the
// text is relative.
std::size_t RootLength(const std::string& text);

// The root to fall back on when no other folder is known.
std::string DefaultRoot();

// The folder text with one separator at its end.
std::string WithSeparator(const std::string& folder);

// The entry `name` in `folder`.
std::string JoinFolder(const std::string& folder, const std::string& name);

// The folders from the root of `folder` down to it, each in full; the root
// alone for the root. `folder` is absolute.
std::vector<std::string> FoldersDownTo(const std::string& folder);

// The last name of `folder`, or the root itself for the root.
std::string LastFolderName(const std::string& folder);

// The path of a file: URL's path for an absolute path: separators as "/", a
// leading "/" before a drive, every byte outside the unreserved set and "/"
// percent-encoded (bytes that are not UTF-8 stay what they are).
std::string FileUrlPath(const std::string& absolutePath);

} // namespace dupsweep
