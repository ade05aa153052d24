// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Folders.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QListWidgetItem;

namespace Ui {
class TFormDir;
}

namespace dupsweep::gui {

// The modal folder chooser behind Add: a volume selector, a folder list that
// shows the open folder's path from the root down and then its subfolders,
// and the open folder's files. It keeps its open folder between uses.
class TFormDir : public QDialog {
    Q_OBJECT

  public:
    using VolumeSource = std::function<std::vector<MountedVolume>()>;

    // Opens on the process's current folder; `volumes` lists what the volume
    // selector offers.
    explicit TFormDir(QWidget* parent = nullptr, VolumeSource volumes = MountedVolumes);
    ~TFormDir() override;

    // The folder open in the list, in full: what Add appends.
    const std::string& OpenFolder() const { return m_openFolder; }

    // Opens a folder as a double-click on its entry does. Throws, leaving
    // everything as it was, when the folder cannot be entered.
    void EnterFolder(const std::string& folder);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void FillVolumes();
    void VolumeChosen(int index);
    void EntryOpened(const QListWidgetItem* item);
    void ShowOpenFolder();
    void FillFolderList();
    void FillFileList();
    void ShowLabel();
    void SelectVolumeOf(const std::string& folder);

    std::unique_ptr<Ui::TFormDir> m_ui;
    VolumeSource m_volumes;
    std::string m_openFolder;
};

} // namespace dupsweep::gui
