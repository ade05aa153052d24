// SPDX-License-Identifier: GPL-3.0-or-later
#include "timed/FolderPins.h"

namespace dupsweep {

namespace {

// The folder a given folder text leads to now; unknown when none.
FolderId FolderAt(const std::string& folderText, FolderWalker& walker) {
    const std::string text = folderText + kSeparator;
    SystemError error;
    const FolderHandle* folder = walker.Reach(FolderPlace{text, folderText.size(), {}}, error);
    return folder ? folder->Id() : FolderId{};
}

} // namespace

SearchInputs FolderPins::Pin(SearchInputs inputs, FileSystem& fs) {
    std::unique_ptr<FolderWalker> walker;
    inputs.pinned.assign(inputs.folders.size(), FolderId{});
    for (std::size_t i = 0; i < inputs.folders.size(); ++i) {
        const std::string& text = inputs.folders[i];
        // An empty text names no folder; the pass passes it over.
        if (text.empty())
            continue;
        FolderId& pin = m_pins[text];
        if (!pin.Known()) {
            if (!walker)
                walker = fs.Walker();
            pin = FolderAt(text, *walker);
        }
        inputs.pinned[i] = pin;
    }
    return inputs;
}

} // namespace dupsweep
