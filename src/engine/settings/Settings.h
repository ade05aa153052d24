// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dupsweep {

// The lines of a text: the text ends at its first NUL; a line ends at CR LF,
// CR alone or LF alone; a break at the very end starts no further line; empty
// lines are kept. This reads "dir.txt" and turns the mask box's text into masks.
std::vector<std::string> ReadLineList(std::string_view bytes);

// The masks of the mask box's text: its lines; a final empty line is not a mask.
std::vector<std::string> MaskLines(std::string_view maskText);

// The folder list of a file read like "dir.txt".
std::vector<std::string> ReadFolderListFile(const std::string& path);

// Every entry followed by CR LF, the last one included; no entries, no bytes.
std::string LineListBytes(const std::vector<std::string>& lines);

// The mask box's text from a file's bytes: the text ends at its first NUL, and
// every lone CR and lone LF becomes CR LF.
std::string MaskBoxText(std::string_view bytes);

// A mask file read into the mask box's text, and written from it unchanged.
std::string ReadMaskFile(const std::string& path);
void WriteMaskFile(const std::string& path, std::string_view maskText);

// Where the window was and how large, in the window system's units: its
// inside, without the frame the desktop draws around it.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowGeometry&) const = default;
};

// The window's switches kept in "Options.txt": +SubDir, the minutes box's
// text, the removal action's name as written, whether Del All asks first (whoever acts on it
// refuses a name it does not know), the window's place and size and the language of its texts,
// as written (the window takes a code it does not know for none). A key that is missing (or
// unreadable) means the window's default.
struct WindowOptions {
    std::optional<bool> subdirs;
    std::optional<std::string> minutes;
    std::optional<std::string> action = std::nullopt;
    // Whether Del All asks before it removes the listed copies.
    std::optional<bool> confirmDelete = std::nullopt;
    std::optional<WindowGeometry> geometry = std::nullopt;
    std::optional<std::string> language = std::nullopt;
    // Whether the command line's watch removes arrivals at once; the window
    // keeps it as it was read.
    std::optional<bool> instant = std::nullopt;

    bool operator==(const WindowOptions&) const = default;
};

// "Options.txt" is read like "dir.txt": one "key=value" per line;
// "subdirs=0" or "subdirs=1", "minutes=TEXT", "action=NAME",
// "confirm-delete=0" or "confirm-delete=1", "geometry=X,Y,WIDTH,HEIGHT"
// (whole numbers, the size above 0), "language=CODE" and "instant=0" or
// "instant=1". Other lines are passed over.
WindowOptions ReadOptions(std::string_view bytes);
// The given options, one line each, ended by CR LF.
std::string OptionsBytes(const WindowOptions& options);

// The folder of "dir.txt" and "Mask.txt", ending in "/": the executable's
// folder when it is writable or already holds either file (portable use),
// otherwise $XDG_CONFIG_HOME/dupsweep, or ~/.config/dupsweep without it.
std::string SettingsFolderFor(const std::string& executableFolder,
                              const std::optional<std::string>& xdgConfigHome,
                              const std::optional<std::string>& home);
std::string SettingsFolder();

// The folder list and the mask text kept between runs. Read once at start-up,
// written once at the end; a file that exists but was not read at start-up is
// left alone at the end, so a failed read never costs the user its content.
class SettingsFiles {
  public:
    explicit SettingsFiles(std::string folder);

    const std::string& Folder() const { return m_folder; }
    std::string FoldersPath() const { return m_folder + "dir.txt"; }
    std::string MasksPath() const { return m_folder + "Mask.txt"; }
    std::string OptionsPath() const { return m_folder + "Options.txt"; }
    // The record of what the window deleted; its folder is made when needed.
    std::string DeletionLogPath() const;

    // The lines of "dir.txt", or nothing when there is no such file. Throws
    // the read failure.
    std::optional<std::vector<std::string>> LoadFolders();
    // The mask text of "Mask.txt", or nothing when there is no such file.
    std::optional<std::string> LoadMaskText();
    // The options of "Options.txt", or nothing when there is no such file.
    std::optional<WindowOptions> LoadOptions();

    // "Mask.txt", then "dir.txt", then "Options.txt" when there are options
    // to keep; a failure throws and leaves the later ones unwritten.
    void Save(const std::vector<std::string>& folders, std::string_view maskText,
              const WindowOptions& options = {});

  private:
    enum class ReadState { NotRead, Read, Unreadable };

    template <typename Value, typename Convert>
    std::optional<Value> Load(const std::string& path, ReadState& state, Convert convert);
    void SaveIfSafe(const std::string& path, ReadState state, std::string_view bytes);

    std::string m_folder;
    ReadState m_folders = ReadState::NotRead;
    ReadState m_masks = ReadState::NotRead;
    ReadState m_options = ReadState::NotRead;
};

} // namespace dupsweep
