#pragma once

#include "SearchPass.h"

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QEvent;
class QTimer;

namespace Ui {
class TFormPD;
}

namespace dupsweep::gui {

class TFormDir;
class StatusPanel;

// The program's one working window: the folder list, the masks, the list of
// duplicates and the controls that act on them.
class TFormPD : public QWidget {
    Q_OBJECT

  public:
    explicit TFormPD(QWidget* parent = nullptr);
    ~TFormPD() override;

    // The folder chooser that Add shows; it is created after this window.
    void AttachFolderChooser(TFormDir* chooser) { m_chooser = chooser; }

    // How Add shows the chooser and learns its result (QDialog::Accepted or
    // Rejected). Tests drive the chooser through this instead of a modal loop.
    using ChooserRun = std::function<int(TFormDir&)>;
    void SetChooserRun(ChooserRun run) { m_runChooser = std::move(run); }

    // The end of the program: hides the window and runs FormDestroy.
    void Shutdown();

    // The pass whose duplicates the list shows, entry for entry.
    const SearchResult& ListedPass() const { return m_pass; }

  signals:
    // Emitted when FormDestroy has run at shutdown.
    void shutDown();

  private:
    void FormCreate();
    void FormDestroy();
    void ButtonDAddClick();
    void ButtonDDelClick();
    void ButtonDDelAllClick();
    void Button1Click();
    void ButtonSOneClick();

    void SearchDuplicates();
    SearchInputs TakeInputs() const;
    void ShowProgress(const std::string& text);
    void RefreshDuringPass();
    void ConnectHandlers();
    void SetUpStatusBar();
    void KeepExitAtRightEdge();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<Ui::TFormPD> m_ui;
    StatusPanel* m_panel0 = nullptr;
    StatusPanel* m_panel1 = nullptr;
    QTimer* Timer = nullptr;
    std::int32_t Countdown = 0;
    TFormDir* m_chooser = nullptr;
    ChooserRun m_runChooser;
    SearchResult m_pass;
    bool m_passRunning = false;
    QElapsedTimer m_sinceRefresh;
    int m_exitRightGap = 0;
};

} // namespace dupsweep::gui
