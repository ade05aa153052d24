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
// the open folder's files, and the open folder's path, where one may be typed
// or pasted. A click on a folder opens it, so what Accept adds is always the
// folder shown as chosen. It keeps its open folder between uses.
class TFormDir : public QDialog {
    Q_OBJECT

  public:
    using VolumeSource = std::function<std::vector<MountedVolume>()>;

    // Opens on the home folder (the root without one); `volumes` lists what
    // the volume selector offers.
    explicit TFormDir(QWidget* parent = nullptr, VolumeSource volumes = MountedVolumes);
    ~TFormDir() override;

    // The folder open in the list, in full: what Add appends.
    const std::string& OpenFolder() const { return m_openFolder; }

    // Opens a folder as a double-click on its entry does. Throws, leaving
    // everything as it was, when the folder cannot be entered.
    void EnterFolder(const std::string& folder);

    // Opens `folder` if it can be entered, else stays where it is, unsaid:
    // for the folder last chosen in an earlier run, which may be gone.
    void StartIn(const std::string& folder);

    // A path typed or pasted and not yet opened is opened first; one that
    // cannot be is reported and the chooser stays open.
    void accept() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FillVolumes();
    void VolumeChosen(int index);
    void EntryOpened(const QListWidgetItem* item);
    void ShowOpenFolder();
    void FillFolderList();
    void FillFileList();
    void ShowChosen();
    void ShowChosenTip();
    // Opens the typed path, a relative one from the open folder: false, said
    // in a box, when it cannot be entered.
    bool EnterTyped();
    void SelectVolumeOf(const std::string& folder);

    std::unique_ptr<Ui::TFormDir> m_ui;
    VolumeSource m_volumes;
    std::string m_openFolder;
};

} // namespace dupsweep::gui
