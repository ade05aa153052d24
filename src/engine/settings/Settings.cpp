// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"

#include <charconv>
#include <system_error>

namespace dupsweep {

namespace {

// Turns the folder list, the mask text and the window options into settings files and back, and
// picks the folder they live in. Loading goes through one shared template that reads a file,
// converts its text and records in a state kept for that file how it went. Saving consults the
// same state, so a file that exists but was not read is left as it is; load before saving for
// changes to reach existing files. Loaded text counts only up to its first NUL.
std::string_view UpToFirstNul(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

} // namespace

// CR, LF and CRLF each end one line, so "a\r\n\nb" gives "a", "" and "b". A break at the very end
// adds no empty line after it, which lets the output of LineListBytes read back as the same list.
std::vector<std::string> ReadLineList(std::string_view bytes) {
    const std::string_view text = UpToFirstNul(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::vector<std::string> MaskLines(std::string_view maskText) {
    return ReadLineList(maskText);
}

std::vector<std::string> ReadFolderListFile(const std::string& path) {
    return ReadLineList(ReadSettingsText(path));
}

std::string LineListBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes.append(line).append("\r\n");
    return bytes;
}

// Each kind of line break becomes CRLF, with an existing CRLF taken as one: "a\nb\r\nc" becomes
// "a\r\nb\r\nc". Unlike ReadLineList, this keeps the text in one piece, with a break at its end if
// it had one.
std::string MaskBoxText(std::string_view bytes) {
    const std::string_view text = UpToFirstNul(bytes);
    std::string box;
    box.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            box.append("\r\n");
            if (text.compare(i, 2, "\r\n") == 0)
                ++i;
        } else {
            box.push_back(text[i]);
        }
    }
    return box;
}

std::string ReadMaskFile(const std::string& path) {
    return MaskBoxText(ReadSettingsText(path));
}

void WriteMaskFile(const std::string& path, std::string_view maskText) {
    ReplaceSettingsText(path, maskText);
}

std::string SettingsFolderFor(const std::string& executableFolder,
                              const std::optional<std::string>& xdgConfigHome,
                              const std::optional<std::string>& home) {
    // A program folder that cannot be written to is still chosen when it already holds one of the
    // two lists, so those go on being read. File names are appended directly, so the folder must
    // end in a separator.
    if (!executableFolder.empty() &&
        (FolderIsWritable(executableFolder) || PathExists(executableFolder + "dir.txt") ||
         PathExists(executableFolder + "Mask.txt")))
        return executableFolder;
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    if (xdgConfigHome && xdgConfigHome->starts_with('/'))
        return *xdgConfigHome + "/dupsweep/";
    return home.value_or("") + "/.config/dupsweep/";
}

std::string SettingsFolder() {
    return SettingsFolderFor(ExecutableFolder(), EnvironmentValue("XDG_CONFIG_HOME"),
                             EnvironmentValue("HOME"));
}

SettingsFiles::SettingsFiles(std::string folder) : m_folder(std::move(folder)) {}

// The folder is created first, so that the caller can open the log even before any settings were
// saved.
std::string SettingsFiles::DeletionLogPath() const {
    MakeFolderChain(m_folder);
    return m_folder + "deleted.log";
}

template <typename Value, typename Convert>
std::optional<Value> SettingsFiles::Load(const std::string& path, ReadState& state,
                                         Convert convert) {
    // What an earlier run killed while writing left behind goes first.
    RemoveLeftoversOfReplace(path);
    // No file counts as read: there is nothing to lose, so a later save may create it. The caller
    // gets no value, which differs from the empty value of an empty file.
    if (!TextFileExists(path)) {
        state = ReadState::Read;
        return std::nullopt;
    }
    // Set before the read, so that an exception from it leaves the state at Unreadable and
    // SaveIfSafe does not overwrite the file.
    state = ReadState::Unreadable;
    Value value = convert(ReadSettingsText(path));
    state = ReadState::Read;
    return value;
}

std::optional<std::vector<std::string>> SettingsFiles::LoadFolders() {
    return Load<std::vector<std::string>>(FoldersPath(), m_folders, ReadLineList);
}

std::optional<std::string> SettingsFiles::LoadMaskText() {
    return Load<std::string>(MasksPath(), m_masks, MaskBoxText);
}

std::optional<WindowOptions> SettingsFiles::LoadOptions() {
    return Load<WindowOptions>(OptionsPath(), m_options, ReadOptions);
}

namespace {

// "X,Y,WIDTH,HEIGHT", each a whole number and the size above 0; anything
// else is no geometry.
std::optional<WindowGeometry> ReadGeometry(std::string_view text) {
    int values[4] = {};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != ',')
                return std::nullopt;
            ++at;
        }
        // from_chars takes a minus sign but no leading blank or plus, and reports a number too
        // large for int as an error. "-8,0,800,600" is therefore a geometry, while "0, 0,800,600"
        // is not.
        const auto [next, error] = std::from_chars(at, end, values[i]);
        if (error != std::errc())
            return std::nullopt;
        at = next;
    }
    // All the text must be used up, so "0,0,800,600,1" is refused as well.
    if (at != end || values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return WindowGeometry{values[0], values[1], values[2], values[3]};
}

} // namespace

// Lines that match no known form are skipped, so "subdirs=2" leaves that option unset. When an
// option is repeated the last accepted line wins; a later malformed geometry clears an earlier
// good one.
WindowOptions ReadOptions(std::string_view bytes) {
    WindowOptions options;
    for (const std::string& line : ReadLineList(bytes)) {
        if (line == "subdirs=0" || line == "subdirs=1")
            options.subdirs = line.back() == '1';
        else if (line.starts_with("minutes="))
            options.minutes = line.substr(8);
        else if (line.starts_with("action="))
            options.action = line.substr(7);
        else if (line == "confirm-delete=0" || line == "confirm-delete=1")
            options.confirmDelete = line.back() == '1';
        else if (line.starts_with("geometry="))
            options.geometry = ReadGeometry(std::string_view(line).substr(9));
        else if (line.starts_with("language="))
            options.language = line.substr(9);
        else if (line == "instant=0" || line == "instant=1")
            options.instant = line.back() == '1';
    }
    return options;
}

// Writes only the options that are set, in the form ReadOptions takes, so an unset one is still
// unset when read back. The text values must hold no line break or NUL, where reading would cut
// them.
std::string OptionsBytes(const WindowOptions& options) {
    std::vector<std::string> lines;
    if (options.subdirs)
        lines.push_back(*options.subdirs ? "subdirs=1" : "subdirs=0");
    if (options.minutes)
        lines.push_back("minutes=" + *options.minutes);
    if (options.action)
        lines.push_back("action=" + *options.action);
    if (options.confirmDelete)
        lines.push_back(*options.confirmDelete ? "confirm-delete=1" : "confirm-delete=0");
    if (const auto& g = options.geometry)
        lines.push_back("geometry=" + std::to_string(g->x) + ',' + std::to_string(g->y) + ',' +
                        std::to_string(g->width) + ',' + std::to_string(g->height));
    if (options.language)
        lines.push_back("language=" + *options.language);
    if (options.instant)
        lines.push_back(*options.instant ? "instant=1" : "instant=0");
    return LineListBytes(lines);
}

void SettingsFiles::SaveIfSafe(const std::string& path, ReadState state, std::string_view bytes) {
    // A file whose read failed is not overwritten, nor is one that exists but was never loaded, as
    // its content would be lost unseen. The save is then skipped without an error.
    if (state == ReadState::Unreadable || (state == ReadState::NotRead && TextFileExists(path)))
        return;
    MakeFolderChain(m_folder);
    ReplaceSettingsText(path, bytes);
}

void SettingsFiles::Save(const std::vector<std::string>& folders, std::string_view maskText,
                         const WindowOptions& options) {
    SaveIfSafe(MasksPath(), m_masks, maskText);
    SaveIfSafe(FoldersPath(), m_folders, LineListBytes(folders));
    // With no option set, an options file already there stays as it was instead of being emptied.
    if (options != WindowOptions{})
        SaveIfSafe(OptionsPath(), m_options, OptionsBytes(options));
}

} // namespace dupsweep
