// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "actions/ListActions.h"
#include "pass/SearchPass.h"
#include "pass/TimeLeft.h"
#include "platform/WakeSignal.h"
#include "settings/Settings.h"
#include "timed/Countdown.h"
#include "timed/FolderPins.h"
#include "timed/InstantRemoval.h"

#include <QElapsedTimer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCloseEvent;
class QEvent;
class QFileDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace Ui {
class TFormPD;
}

namespace dupsweep::gui {

class DuplicateListModel;
class TFormDir;
class PeriodicTimer;
class StatusPanel;
class WorkerThread;

// The program's one working window: the folder list, the masks, the list of
// duplicates and the controls that act on them.
//
// Threads: a pass, Del All, Del, the timed mode's pass and deletion, and its
// instant removal between them run on m_worker, a thread the window owns, one
// job at a time; everything else, every box, dialog and menu among it, runs
// on the window's thread, whose events go on meanwhile, so none of them holds
// a job. A job works on what it was handed when it started (the inputs, its
// own copy of the list) and touches nothing of the window's but m_progress,
// where it leaves its latest progress, and m_stopAsked, which Stop, a close
// and a termination signal set to end it (and m_wake, raised with it, which
// ends the instant work's waits; m_changes and m_instant are that work's own,
// made and dropped only while no job runs). Its progress reaches the window
// as a queued call, taken up at most every 30 ms; its outcome as another,
// queued behind, which lists it and restores the controls. While a job runs,
// Start One, Start, Statistika, Del and Del All are off; what is asked of
// them meanwhile (the timed mode's Start and Stop) is kept in m_held and
// takes effect when it ends.
class TFormPD : public QWidget {
    Q_OBJECT

  public:
    // The folder list and the masks are kept in "dir.txt" and "Mask.txt" in
    // `settingsFolder`; a window without one keeps nothing between runs.
    explicit TFormPD(std::optional<std::string> settingsFolder = std::nullopt,
                     QWidget* parent = nullptr);
    ~TFormPD() override;

    // The folder chooser that Add shows; it is created after this window.
    // It opens in the last folder listed, the one chosen last.
    void AttachFolderChooser(TFormDir* chooser);

    // How Add shows the chooser and learns its result (QDialog::Accepted or
    // Rejected). Tests drive the chooser through this instead of a modal loop.
    using ChooserRun = std::function<int(TFormDir&)>;
    void SetChooserRun(ChooserRun run) { m_runChooser = std::move(run); }

    // How Load and Save show their dialog and learn the chosen file name
    // (nothing when cancelled). Tests choose the name through this.
    using FileDialogRun = std::function<std::optional<QString>(QFileDialog&)>;
    void SetFileDialogRun(FileDialogRun run) { m_runFileDialog = std::move(run); }

    // How a double-click opens a listed file (false when no program opens
    // it); tests see the URL instead.
    using FileOpener = std::function<bool(const QUrl&)>;
    void SetFileOpener(FileOpener open) { m_openFile = std::move(open); }

    // The periodic mode's timer; tests put one in that they tick themselves.
    void SetTimer(std::unique_ptr<PeriodicTimer> timer);

    // What passes and deletions read and remove through; tests hook it.
    void SetFileSystem(FileSystem& fs) { m_fs = &fs; }
    // The content index the passes use from now on, set while no job runs:
    // tests hand one whose clock they set.
    void SetContentIndex(std::unique_ptr<ContentIndex> index);

    // The clock that decides when an arriving file has been quiet long
    // enough; tests move it at will.
    void SetInstantClock(std::function<InstantClock::time_point()> now) {
        m_instantNow = std::move(now);
    }

    // Whether a pass or a deletion runs on the worker; workDone says when
    // one has ended and the window shows its outcome.
    bool Working() const;

    // The end of the program: hides the window and runs FormDestroy. Ended
    // by a signal, nobody may be there to answer a box: a failure to save
    // goes to stderr instead of the error box.
    enum class EndedBy { User, Signal };
    void Shutdown(EndedBy endedBy = EndedBy::User);

    // The pass whose duplicates the list shows, entry for entry.
    const SearchResult& ListedPass() const { return m_pass; }

    // Fits the window, as kept or as designed, into `area`, the part of its
    // screen that panels leave free: smaller where it is larger, moved inside
    // where it was kept outside. Start-up passes the screen's; tests theirs.
    void PlaceWithin(const QRect& area);

    // Lists `pass` as though a pass had just found it. For benchmarks and
    // tests that need a list far larger than a tree could cheaply give.
    void SetListedPass(SearchResult pass);

  signals:
    // Emitted when FormDestroy has run at shutdown.
    void shutDown();
    // Emitted when the outcome of a job of the worker is shown and the
    // controls are restored.
    void workDone();

  private:
    void FormCreate();
    void FormDestroy();
    void ButtonDAddClick();
    void ButtonDDelClick();
    void ButtonDDelAllClick();
    void Button1Click();
    void ButtonSOneClick();
    void ButtonDuStatClick();
    void ButtonDuDelAllClick();
    void ButtonDuDelClick();
    void ListBoxDublDblClick();
    void ButtonStartClick();
    void ButtonStopClick();
    void TimerTimer();
    void ButtonMLoadClick();
    void ButtonMSaveClick();

    // With `pins`, a timed pass: a folder whose text leads elsewhere than at
    // the mode's first pass is listed as a failure, not searched. `then`
    // follows a pass that ended with its list, not one stopped or failed.
    void SearchDuplicates(FolderPins* pins = nullptr, std::function<void()> then = {});
    // `then` follows once the list shows what became of it, also when
    // nothing was removed as the action is unknown.
    void DeleteAllDuplicates(std::function<void()> then);
    void AfterTimedPass();
    void AfterTimedDeletion();
    // With "instant" on, while the countdown runs: the folders are followed
    // on the worker and arrivals removed, until the pass is due, something
    // was missed, the box goes off or Stop.
    void StartInstant();
    void EndInstant();
    void DropInstant();
    void AfterInstant(bool fullPassDue, const std::string& failure);
    InstantHost MakeInstantHost();
    // Called on the worker: the one place that waits for folder changes.
    std::vector<FolderChange> AwaitChanges(std::optional<InstantClock::duration> timeout);
    // Stop, a close or the end of the window: the job under way ends.
    void AskStop();
    // Called on the worker: `show` goes to the status bar soon.
    void PostResult(QString show);
    // Starts `job` on the worker with the five buttons off; `then` runs on
    // this thread once they are restored, as a handler of the window.
    void RunOnWorker(std::function<void()> job, std::function<void()> then);
    void HoldButtons();
    void ReleaseButtons();
    // Called on the worker: the latest progress, to be shown soon.
    void PostProgress(const std::string* text, const PassAmount* amount);
    void TakeProgress();
    void DropProgress();
    void FillDuplicateList();
    // Called on the worker: `logFailure` keeps the first failure to write deleted.log.
    void RecordDeletion(const DeletionOutcome& outcome, std::string& logFailure) const;
    // Del All's question, naming the action, the count and the size.
    QString DeleteAllQuestion(RemovalAction action) const;
    std::optional<bool> ConfirmDeleteToSave() const;
    void SetConfirmDelete(bool ask);
    void SetUpDuplicateList();
    void SetUpActionChoice();
    void ChooseSavedAction(const std::string& name);
    // The chosen action's name, for Options.txt, where the command line's
    // --options-file acts on it.
    std::optional<std::string> ActionToSave() const;
    // The chosen action; nothing when it is unknown, said in the status bar's
    // deletion text and, outside the timed mode, in a box.
    std::optional<RemovalAction> ChosenAction();
    static QString LogFailureText(const std::string& logFailure);
    void ShowKeptReason(int row);
    void ShowFailureCount();
    void ListFailures();
    void ShowAbout();
    // The language chosen in the status bar's menu, applied at once and kept.
    void ChooseLanguage(const std::optional<std::string>& code);
    void ShowLanguageInUse();
    void Retranslate();
    static QString ActionChoiceText(RemovalAction action);
    static std::string NotDoneText(RemovalAction action, const std::string& path);
    // In panel 0, which is as wide as designed unless the text needs more.
    void ShowCountdown(const QString& text);
    void EnableModeButtons(bool enabled);
    std::string MinutesText() const;
    std::string MaskText() const;
    void SetMaskText(const std::string& boxText);
    std::optional<std::string> ChooseMaskFile(QFileDialog& dialog);
    SearchInputs TakeInputs() const;
    void SetButtonEnabled(QPushButton* button, bool enabled);
    void ShowAmount(const PassAmount& amount);
    bool StopWanted() const;
    void ConnectHandlers();
    void SetUpStatusBar();
    void KeepExitAtRightEdge();
    // The outcome of the last pass or deletion: in the status bar as far as
    // it fits, and whole in the results line.
    void ShowResult(const QString& text);
    // Takes the room `size` lacks from the duplicates band.
    void GiveWayTo(const QSize& size);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

    std::unique_ptr<Ui::TFormPD> m_ui;
    StatusPanel* m_panel0 = nullptr;
    StatusPanel* m_panel1 = nullptr;
    std::unique_ptr<PeriodicTimer> Timer;
    ::dupsweep::Countdown Countdown;
    FolderPins m_timedPins; // the timed mode's folders, since its Start
    TFormDir* m_chooser = nullptr;
    ChooserRun m_runChooser;
    FileDialogRun m_runFileDialog;
    FileOpener m_openFile;
    QFileDialog* OpenTextFileDialog = nullptr;
    QFileDialog* SaveTextFileDialog = nullptr;
    std::optional<SettingsFiles> m_settings;
    // What passes learned of files' contents, across the passes of the timed
    // mode and, with settings, between runs.
    std::unique_ptr<ContentIndex> m_index;
    // The mask text as last read, bytes and shown text: saved as those bytes
    // while the box still shows it, so bytes that are not UTF-8 survive.
    std::string m_readMaskBytes;
    // The action line of Options.txt as read, if there was one.
    std::optional<std::string> m_readAction;
    // Whether Del All asks first, and the line of Options.txt that said so.
    bool m_confirmDelete = true;
    std::optional<bool> m_readConfirmDelete;
    // "instant": the line of Options.txt as read, or as the box set it since.
    std::optional<bool> m_instantToSave;
    QAction* m_askBeforeDeleteAll = nullptr; // Del All's context menu shows and sets it
    QAction* m_about = nullptr;
    QMenu* m_languageMenu = nullptr; // the status bar's, beside About
    QAction* m_languageChoice = nullptr;
    QAction* m_designedTexts = nullptr; // no language: the texts as designed
    // The language line of Options.txt as read, written back as it was unless
    // another was chosen.
    std::optional<std::string> m_readLanguage;
    std::optional<std::string> m_chosenLanguage;
    bool m_languageChosen = false;
    QString m_readMaskShown;
    SearchResult m_pass; // one record for each entry of the duplicate list
    DuplicateListModel* m_duplicateList = nullptr; // ListBoxDubl's rows, read from m_pass
    FileSystem* m_fs;
    // Stop, a close or a termination signal during a pass or a deletion; the
    // pass asks it from its helper threads too.
    std::atomic<bool> m_stopAsked{false};
    bool m_halted = false;  // the timed mode halted by its minutes, until Stop
    bool m_closing = false; // once closed, no job begins, not even the timed mode's deletion
    // The instant work: what follows the folders and judges what arrives, for
    // as long as the timed mode runs with it; the action it was made for.
    std::unique_ptr<FolderChanges> m_changes;
    std::unique_ptr<InstantRemoval> m_instant;
    std::optional<RemovalAction> m_instantAction;
    std::function<InstantClock::time_point()> m_instantNow = InstantClock::now;
    WakeSignal m_wake;
    std::atomic<bool> m_instantEnd{false}; // the pass is due, or the box went off
    bool m_following = false;              // the instant work is the job under way
    bool m_passWaiting = false;            // the countdown ended while it was
    bool m_instantRefusalShown = false;    // no following to be had, said since Start
    // The latest progress of the job under way, left by the worker.
    struct Progress {
        std::mutex mutex;
        std::string text;
        std::optional<PassAmount> amount;
        bool textNew = false;
        bool posted = false; // a call to take it up is on its way
    } m_progress;
    QTimer* m_progressDue = nullptr; // takes it up once RefreshIntervalMs have passed
    TimeLeft m_timeLeft;
    QString m_deletedText; // "deleted N, kept M" of the last Del All
    // What the last pass could not read, as the lines that list them.
    std::vector<std::string> m_failures;
    QToolButton* m_failuresButton = nullptr; // "N could not be read", when N > 0
    QProgressBar* m_progressBar = nullptr;   // during a pass: how far it has come
    QLabel* m_foldersListed = nullptr;       // beside it while folders are listed
    QLabel* m_timeLeftShown = nullptr;       // beside it once the pace is steady
    QLabel* m_indexUseShown = nullptr;       // "Read= R Known= K" once the index spared a read
    // The buttons off while a job runs, each with the state it returns to.
    std::vector<std::pair<QPushButton*, bool>> m_held;
    QElapsedTimer m_sinceRefresh;
    int m_exitRightGap = 0;
    int m_exitLeftmost = 0;          // clear of the action's box
    QLabel* m_resultsLine = nullptr; // the last outcome, wrapped, once there is one
    // The place and size Options.txt kept, if it kept one.
    std::optional<WindowGeometry> m_keptGeometry;
    QRect m_fitInside; // where PlaceWithin fitted the window, without the title bar
    // Last: it is gone before anything its job may touch.
    std::unique_ptr<WorkerThread> m_worker;
};

} // namespace dupsweep::gui
