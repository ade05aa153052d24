// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

#include "DuplicateListModel.h"
#include "ErrorBox.h"
#include "FormLook.h"
#include "GetNameDir.h"
#include "MessageBox.h"
#include "PathText.h"
#include "PeriodicTimer.h"
#include "StatusPanel.h"
#include "TextFileDialog.h"
#include "Version.h"
#include "WorkerThread.h"
#include "actions/DeletionLog.h"
#include "actions/ListActions.h"
#include "pass/PassTexts.h"
#include "platform/ContentIndex.h"
#include "platform/TerminationSignals.h"
#include "ui_Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace dupsweep::gui {

namespace {

// Showing progress costs far more than a file of a pass; doing it at this
// pace keeps the window current without taking from the pass.
constexpr qint64 RefreshIntervalMs = 30;

// The screen the window is on: the one holding its kept place, else the
// one it opens on.
QScreen* ScreenOf(const QWidget& window) {
    if (QScreen* at = QGuiApplication::screenAt(window.geometry().center()))
        return at;
    return window.screen();
}

int RunChooserModally(TFormDir& chooser) {
    return chooser.exec();
}

std::optional<QString> RunFileDialogModally(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

// False when the desktop knows no program for the file.
bool OpenWithAssociatedProgram(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

// A size as a reader takes it in at a glance: "812 bytes", "3.4 MiB".
QString SizeText(std::uint64_t bytes) {
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    const char* units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1StringView(units[unit]));
}

} // namespace

TFormPD::TFormPD(std::optional<std::string> settingsFolder, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TFormPD>()), m_runChooser(RunChooserModally),
      m_runFileDialog(RunFileDialogModally), m_openFile(OpenWithAssociatedProgram),
      m_fs(&SystemFileSystem()), m_worker(std::make_unique<WorkerThread>(nullptr)) {
    m_ui->setupUi(this);
    setFont(FormFont(8));
    setStyleSheet(GroupBoxStyleSheet());
    m_ui->EditTime->setFont(FormFont(11));
    setWindowIcon(AppIcon());
    SetUpStatusBar();
    SetTimer(std::make_unique<QtPeriodicTimer>());
    OpenTextFileDialog =
        MakeTextFileDialog(this, QFileDialog::AcceptOpen, QStringLiteral("OpenTextFileDialog"));
    SaveTextFileDialog =
        MakeTextFileDialog(this, QFileDialog::AcceptSave, QStringLiteral("SaveTextFileDialog"));
    if (settingsFolder)
        m_settings.emplace(std::move(*settingsFolder));
    // A portable window keeps its index beside its settings, an installed
    // one in the user's cache; one without settings for the run only.
    std::string indexPath;
    if (m_settings)
        indexPath = DefaultIndexPath(
            m_settings->Folder() == ExecutableFolder() ? m_settings->Folder() : std::string());
    m_index = OpenContentIndex(indexPath,
                               [this](const std::string& line) { m_failures.push_back(line); });
    // The design places Exit this far from the right edge; it keeps the gap.
    m_exitRightGap = width() - m_ui->Button1->geometry().right() - 1;
    // No narrower than keeps Exit clear of the action's box, with the gap
    // the buttons have between them.
    const int buttonGap = m_ui->ButtonSOne->x() - m_ui->ButtonStop->geometry().right() - 1;
    m_exitLeftmost = m_ui->ComboAction->geometry().right() + 1 + buttonGap;
    setMinimumWidth(std::max(minimumSizeHint().width(),
                             m_exitLeftmost + m_ui->Button1->width() + m_exitRightGap));
    m_ui->GBoxKontrol->installEventFilter(this);
    SetUpActionChoice();
    SetUpDuplicateList();
    m_progressDue = new QTimer(this);
    m_progressDue->setSingleShot(true);
    connect(m_progressDue, &QTimer::timeout, this, &TFormPD::TakeProgress);
    ConnectHandlers();
    m_ui->ButtonDAdd->setFocus();
    RunHandler([this] { FormCreate(); });
    if (QScreen* on = ScreenOf(*this))
        PlaceWithin(on->availableGeometry());
}

void TFormPD::PlaceWithin(const QRect& area) {
    if (area.isEmpty())
        return;
    // The desktop's title bar goes above the inside; its height is the
    // style's guess until the window is shown.
    const QRect inside = area.adjusted(0, style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    const QSize size = this->size().boundedTo(inside.size());
    m_fitInside = inside;
    GiveWayTo(size);
    if (!m_keptGeometry) {
        resize(size); // placed by the desktop, as it always was
        return;
    }
    // Not move(): that places the frame, and the place kept is the inside's.
    const int x = std::clamp(m_keptGeometry->x, inside.left(), inside.right() + 1 - size.width());
    const int y = std::clamp(m_keptGeometry->y, inside.top(), inside.bottom() + 1 - size.height());
    setGeometry(x, y, size.width(), size.height());
}

// On a small or scaled screen the duplicates band gives way, its list
// scrolling: the folder band, the buttons' band and the status bar keep
// their heights, and no band is drawn over another.
void TFormPD::GiveWayTo(const QSize& size) {
    if (const int deficit = layout()->totalMinimumSize().height() - size.height(); deficit > 0) {
        auto* dubl = m_ui->GBoxDubl;
        dubl->setMinimumHeight(std::max(0, dubl->minimumHeight() - deficit));
        layout()->invalidate();
    }
    // Set in both directions, or the layout would raise the height again.
    const QSize least = minimumSize().expandedTo(layout()->totalMinimumSize());
    if (least.width() > size.width() || least.height() > size.height())
        setMinimumSize(least.boundedTo(size));
}

// A job under way is stopped and waited for: it works on members of ours.
// The list's model reads m_pass, which goes before the child widgets do: the
// model goes first, and the list is left with none.
TFormPD::~TFormPD() {
    m_stopAsked = true;
    m_worker.reset();
    delete m_duplicateList;
}

bool TFormPD::Working() const {
    return m_worker->Busy();
}

void TFormPD::SetListedPass(SearchResult pass) {
    m_pass = std::move(pass);
    FillDuplicateList();
}

void TFormPD::SetTimer(std::unique_ptr<PeriodicTimer> timer) {
    Timer = std::move(timer);
    Timer->OnTick([this] { RunHandler([this] { TimerTimer(); }); });
}

void TFormPD::Shutdown(EndedBy endedBy) {
    hide();
    // A pass ends within half a second of the stop, a deletion after the
    // file under way: the settings are written once it has.
    m_closing = true;
    if (Working()) {
        m_stopAsked = true;
        m_worker->Finish();
    }
    if (endedBy == EndedBy::User) {
        RunHandler([this] { FormDestroy(); });
    } else {
        try {
            FormDestroy();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(ApplicationTitle()), e.what());
        }
    }
    emit shutDown();
}

void TFormPD::FormCreate() {
    m_ui->ListBoxDir->clear();
    if (!m_settings)
        return;
    if (const auto folders = m_settings->LoadFolders()) {
        for (const std::string& folder : *folders)
            AddPathItem(*m_ui->ListBoxDir, folder);
    }
    if (const auto maskText = m_settings->LoadMaskText())
        SetMaskText(*maskText);
    if (const auto options = m_settings->LoadOptions()) {
        if (options->subdirs)
            m_ui->CBoxSubDir->setChecked(*options->subdirs);
        if (options->minutes)
            m_ui->EditTime->setText(QString::fromStdString(*options->minutes));
        m_readAction = options->action;
        if (options->action)
            ChooseSavedAction(*options->action);
        m_readConfirmDelete = options->confirmDelete;
        if (options->confirmDelete)
            SetConfirmDelete(*options->confirmDelete);
        m_keptGeometry = options->geometry;
        m_readInstant = options->instant;
        if (const auto& g = options->geometry)
            setGeometry(g->x, g->y, g->width, g->height);
    }
}

void TFormPD::FormDestroy() {
    if (m_settings)
        m_settings->Save(
            PathsOf(*m_ui->ListBoxDir), MaskText(),
            {m_ui->CBoxSubDir->isChecked(), MinutesText(), ActionToSave(), ConfirmDeleteToSave(),
             WindowGeometry{geometry().x(), geometry().y(), width(), height()}, m_readInstant});
}

void TFormPD::AttachFolderChooser(TFormDir* chooser) {
    m_chooser = chooser;
    const auto listed = PathsOf(*m_ui->ListBoxDir);
    if (m_chooser && !listed.empty())
        m_chooser->StartIn(listed.back());
}

// A folder listed twice would only be searched twice; the one there is
// selected, so it is seen.
void TFormPD::ButtonDAddClick() {
    if (!m_chooser || m_runChooser(*m_chooser) != QDialog::Accepted)
        return;
    auto* list = m_ui->ListBoxDir;
    const std::string& folder = m_chooser->OpenFolder();
    const auto listed = PathsOf(*list);
    const auto found = std::find(listed.begin(), listed.end(), folder);
    if (found == listed.end()) {
        AddPathItem(*list, folder);
        return;
    }
    list->setCurrentRow(static_cast<int>(found - listed.begin()));
    m_panel1->setText(DisplayText("already listed: " + folder));
}

void TFormPD::ButtonDDelClick() {
    auto* list = m_ui->ListBoxDir;
    const int row = SelectedRow(*list);
    if (row >= 0)
        delete list->takeItem(row);
}

void TFormPD::ButtonDDelAllClick() {
    m_ui->ListBoxDir->clear();
}

void TFormPD::Button1Click() {
    close();
}

void TFormPD::ButtonSOneClick() {
    SearchDuplicates();
}

void TFormPD::ButtonDuStatClick() {
    ShowMessage(DuplicateStatisticsText(m_pass.duplicates, *m_fs));
}

// Asked once, with what is at stake: one click must not remove thousands of
// files for good unseen. The timed mode, unattended, never asks.
void TFormPD::ButtonDuDelAllClick() {
    const auto showDeleted = [this] { ShowResult(m_deletedText); };
    if (m_confirmDelete && !m_pass.duplicates.empty()) {
        const std::optional<RemovalAction> action = ChosenAction();
        if (!action) {
            showDeleted();
            return;
        }
        const BoxAnswer answer = AskQuestion(DeleteAllQuestion(*action));
        if (!answer.yes)
            return;
        if (answer.dontAskAgain)
            SetConfirmDelete(false);
    }
    DeleteAllDuplicates(showDeleted);
}

QString TFormPD::DeleteAllQuestion(RemovalAction action) const {
    const DuplicateList& list = m_pass.duplicates;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        bytes += list.Stamp(i).size;
    const QString files = (list.size() == 1 ? QStringLiteral("1 file")
                                            : QStringLiteral("%1 files").arg(list.size())) +
                          QStringLiteral(" (%1)").arg(SizeText(bytes));
    switch (action) {
    case RemovalAction::Delete:
        return QStringLiteral("Delete %1 permanently?").arg(files);
    case RemovalAction::Trash:
        return QStringLiteral("Move %1 to the trash?").arg(files);
    case RemovalAction::HardLink:
        return QStringLiteral("Replace %1 by hard links to the files they duplicate?").arg(files);
    case RemovalAction::Reflink:
        return QStringLiteral("Replace %1 by clones of the files they duplicate?").arg(files);
    }
    return {};
}

// A file that was not deleted keeps its entry, and the box says why. The
// entry leaves the list, or takes its reason, as RemoveOneListed does, once
// the worker has decided it.
void TFormPD::ButtonDuDelClick() {
    auto* list = m_ui->ListBoxDubl;
    const int row = SelectedRow(*list);
    if (row < 0)
        return;
    const std::optional<RemovalAction> action = ChosenAction();
    if (!action)
        return;
    struct Job {
        ListedDuplicate listed;
        DeletionOutcome outcome;
        std::string logFailure;
    };
    auto job = std::make_shared<Job>();
    job->listed = m_pass.duplicates.at(static_cast<std::size_t>(row));
    RunOnWorker(
        [this, job, action = *action] {
            job->outcome = DeleteListedDuplicate(job->listed, *m_fs, action);
            RecordDeletion(job->outcome, job->logFailure);
        },
        [this, job, row, action = *action] {
            const DeletionOutcome& outcome = job->outcome;
            if (const QString failure = LogFailureText(job->logFailure); !failure.isEmpty())
                m_panel1->setText(failure.mid(2)); // without the leading "; "
            if (outcome.deleted) {
                // The summary counts what is listed, as Statistika does.
                SearchTotals& totals = m_pass.totals;
                totals.duplicateCount = std::max(0, totals.duplicateCount - 1);
                totals.duplicateSize -= std::min(totals.duplicateSize, job->listed.stamp.size);
                m_pass.summary = SummaryText(totals);
                if (job->logFailure.empty())
                    ShowResult(DisplayText(m_pass.summary));
                m_pass.duplicates.Erase(static_cast<std::size_t>(row));
                m_duplicateList->RowRemoved(row);
                // Nothing selected after: the next Del must be aimed anew,
                // not land on the row that moved up.
                m_ui->ListBoxDubl->selectionModel()->clear();
                return;
            }
            m_pass.duplicates.SetKeptReason(static_cast<std::size_t>(row), outcome.reason);
            m_duplicateList->RowChanged(row); // its tooltip now gives the reason
            ShowKeptReason(row);
            ShowMessage("Not " + std::string(ActionDone(action)) + ": " + outcome.path + "\r\n" +
                        outcome.reason);
        });
}

void TFormPD::ListBoxDublDblClick() {
    const int row = SelectedRow(*m_ui->ListBoxDubl);
    if (row < 0 || static_cast<std::size_t>(row) >= m_pass.duplicates.size())
        return;
    const std::string path = m_pass.duplicates.Path(static_cast<std::size_t>(row));
    if (!m_openFile(FileUrl(path)))
        ShowMessage("Cannot open " + path + ": no program is set to open it.");
}

// The list keeps exactly the entries whose files were kept, each with its
// reason, and those a Stop left unreached. The worker deletes from a copy of
// the list, which replaces it at the end: the list shown meanwhile stays as
// it was, and the status bar says how far it got.
void TFormPD::DeleteAllDuplicates(std::function<void()> then) {
    const std::optional<RemovalAction> action = ChosenAction();
    if (!action) {
        then();
        return;
    }
    m_stopAsked = false;
    struct Job {
        DuplicateList list;
        DeletionCounts counts;
        std::string logFailure;
    };
    auto job = std::make_shared<Job>();
    job->list = m_pass.duplicates;
    RunOnWorker(
        [this, job, action = *action] {
            const std::size_t total = job->list.size();
            std::size_t decided = 0;
            job->counts = dupsweep::RemoveAllListed(
                job->list,
                [&](const DeletionOutcome& outcome) {
                    RecordDeletion(outcome, job->logFailure);
                    const std::string text =
                        "deleting " + std::to_string(++decided) + " of " + std::to_string(total);
                    PostProgress(&text, nullptr);
                    return true; // deleted.log is a courtesy: a failure to write it is said after
                },
                *m_fs, [this] { return StopWanted(); }, action);
        },
        [this, job, action = *action, then = std::move(then)] {
            // The deleted entries leave the list only now, all at once.
            m_pass.duplicates = std::move(job->list);
            FillDuplicateList();
            const DeletionCounts& counts = job->counts;
            m_deletedText = QStringLiteral("%1 %2, kept %3")
                                .arg(QLatin1StringView(ActionDone(action)))
                                .arg(counts.deleted)
                                .arg(counts.kept);
            // A run that ended early says so, and how much it left.
            if (counts.notReached > 0 || !counts.failure.empty())
                m_deletedText =
                    QStringLiteral("stopped: %1, not reached %2")
                        .arg(m_deletedText)
                        .arg(counts.notReached) +
                    (counts.failure.empty() ? QString() : DisplayText("; " + counts.failure));
            m_deletedText += LogFailureText(job->logFailure);
            then();
        });
}

// Every file the window deletes goes into deleted.log beside the settings.
// The deletion itself has happened either way: a log that cannot be written
// is said after the run, not in the middle of it.
void TFormPD::RecordDeletion(const DeletionOutcome& outcome, std::string& logFailure) const {
    if (!m_settings || !outcome.deleted)
        return;
    try {
        DeletionLog(m_settings->DeletionLogPath()).Record(outcome);
    } catch (const std::exception& e) {
        if (logFailure.empty())
            logFailure = e.what();
    }
}

QString TFormPD::LogFailureText(const std::string& logFailure) {
    if (logFailure.empty())
        return {};
    return DisplayText("; deleted.log not written: " + logFailure);
}

// The rows are read from the pass as they are shown: refilling costs the
// same for a million entries as for one.
void TFormPD::FillDuplicateList() {
    m_duplicateList->Refill();
}

void TFormPD::ShowFailureCount() {
    m_failuresButton->setVisible(!m_failures.empty());
    m_failuresButton->setText(QStringLiteral("%1 could not be read").arg(m_failures.size()));
}

// The first of them, lest the box outgrow the screen, and how many more.
namespace {

// What the status bar's context menu shows: the version the build was made
// from and the licence.
std::string AboutText() {
    return "dupsweep " + std::string(kVersion) +
           "\r\n"
           "Finds files with identical content in folders and removes the surplus "
           "copies.\r\n\r\n"
           "Licence: GPL-3.0-or-later (GNU General Public License, version 3 or any "
           "later version). There is no warranty.";
}

} // namespace

void TFormPD::ShowAbout() {
    ShowMessage(AboutText());
}

void TFormPD::ListFailures() {
    constexpr std::size_t kShown = 40;
    std::string text;
    for (std::size_t i = 0; i < m_failures.size() && i < kShown; ++i)
        text += (i == 0 ? "" : "\r\n") + m_failures[i];
    if (m_failures.size() > kShown)
        text += "\r\n... and " + std::to_string(m_failures.size() - kShown) + " more";
    if (!text.empty())
        ShowMessage(text);
}

// The reason a selected entry was kept, in the status bar.
void TFormPD::ShowKeptReason(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_pass.duplicates.size())
        return;
    const std::string& reason = m_pass.duplicates.KeptReason(static_cast<std::size_t>(row));
    if (!reason.empty())
        m_panel1->setText(DisplayText("kept: " + reason));
}

void TFormPD::ButtonStartClick() {
    Countdown.Start(MinutesText());
    m_timedPins = {};
    Timer->SwitchOn();
    EnableModeButtons(false);
}

// The count and "halted" are over once stopped, so the panels are cleared;
// the results line keeps the last outcome, not the halt.
void TFormPD::ButtonStopClick() {
    if (Working())
        m_stopAsked = true;
    Timer->SwitchOff();
    Countdown.Stop();
    EnableModeButtons(true);
    m_panel0->setText({});
    m_panel1->setText({});
    if (std::exchange(m_halted, false))
        ShowResult({});
}

// The timer stays off from a tick that starts a pass until its deletion has
// ended: the next tick counts from then.
void TFormPD::TimerTimer() {
    Timer->SwitchOff();
    if (Countdown.Tick()) {
        SearchDuplicates(&m_timedPins, [this] { AfterTimedPass(); });
        return;
    }
    m_panel0->setText(QString::number(Countdown.Value()));
    Timer->SwitchOn();
}

// Stop pressed during the pass: whoever pressed it must not see files
// deleted after, nor the mode going on.
void TFormPD::AfterTimedPass() {
    if (!Countdown.Running() || m_closing)
        return;
    DeleteAllDuplicates([this] { AfterTimedDeletion(); });
}

void TFormPD::AfterTimedDeletion() {
    ShowResult(DisplayText(m_pass.summary) + QStringLiteral("  ") + m_deletedText);
    if (!Countdown.Running())
        return;
    try {
        Countdown.Restart(MinutesText());
    } catch (const std::exception& e) {
        // Halted: the timer stays off until Stop; the window says so.
        m_panel0->setText(QStringLiteral("halted"));
        m_halted = true;
        ShowResult(
            DisplayText(std::string("halted: ") + e.what() + ". Press Stop to return to idle."));
        throw;
    }
    m_panel0->setText(QString::number(Countdown.Value()));
    if (!m_closing)
        Timer->SwitchOn();
}

void TFormPD::ButtonMLoadClick() {
    if (const auto path = ChooseMaskFile(*OpenTextFileDialog))
        SetMaskText(ReadMaskFile(*path));
}

void TFormPD::ButtonMSaveClick() {
    if (const auto path = ChooseMaskFile(*SaveTextFileDialog))
        WriteMaskFile(*path, MaskText());
}

std::optional<std::string> TFormPD::ChooseMaskFile(QFileDialog& dialog) {
    const std::optional<QString> name = m_runFileDialog(dialog);
    if (!name)
        return std::nullopt;
    dialog.selectFile(*name); // offered again next time
    return QFile::encodeName(*name).toStdString();
}

std::string TFormPD::MinutesText() const {
    return m_ui->EditTime->text().toStdString();
}

std::string TFormPD::MaskText() const {
    const QString shown = TypedText(*m_ui->MemoMask);
    return shown == m_readMaskShown ? m_readMaskBytes : MaskBoxBytes(shown);
}

void TFormPD::SetMaskText(const std::string& boxText) {
    m_readMaskBytes = boxText;
    m_readMaskShown = MaskBoxDisplay(boxText);
    m_ui->MemoMask->setPlainText(m_readMaskShown);
}

// The buttons the periodic mode holds off, in the order it disables them.
void TFormPD::EnableModeButtons(bool enabled) {
    for (QPushButton* button :
         {m_ui->ButtonStart, m_ui->ButtonSOne, m_ui->ButtonDAdd, m_ui->ButtonDDel,
          m_ui->ButtonDDelAll, m_ui->ButtonDuStat, m_ui->ButtonDuDel, m_ui->ButtonDuDelAll})
        SetButtonEnabled(button, enabled);
}

void TFormPD::SetButtonEnabled(QPushButton* button, bool enabled) {
    for (auto& [held, after] : m_held) {
        if (held == button) {
            after = enabled;
            return;
        }
    }
    button->setEnabled(enabled);
}

// The five buttons that would start another job, or read the list a job
// replaces, go off; each returns to its state once the job has ended.
void TFormPD::HoldButtons() {
    for (QPushButton* button : {m_ui->ButtonSOne, m_ui->ButtonStart, m_ui->ButtonDuStat,
                                m_ui->ButtonDuDel, m_ui->ButtonDuDelAll}) {
        m_held.emplace_back(button, button->isEnabled());
        button->setEnabled(false);
    }
}

void TFormPD::ReleaseButtons() {
    for (const auto& [button, after] : std::exchange(m_held, {}))
        button->setEnabled(after);
}

void TFormPD::RunOnWorker(std::function<void()> job, std::function<void()> then) {
    HoldButtons();
    m_sinceRefresh.invalidate();
    m_worker->Run(std::move(job), [this, then = std::move(then)](std::exception_ptr failure) {
        DropProgress();
        ReleaseButtons();
        RunHandler([&] {
            if (failure)
                std::rethrow_exception(failure);
            then();
        });
        emit workDone();
    });
}

void TFormPD::SearchDuplicates(FolderPins* pins, std::function<void()> then) {
    m_pass = SearchResult{};
    FillDuplicateList();
    m_stopAsked = false;
    m_failures.clear();
    ShowFailureCount();
    m_progressBar->setRange(0, 0);
    m_progressBar->show();
    m_timeLeft = {};
    struct Job {
        SearchInputs inputs;
        SearchResult result;
        std::vector<std::string> failures;
        bool stopped = false;
    };
    auto job = std::make_shared<Job>();
    job->inputs = TakeInputs();
    RunOnWorker(
        [this, job, pins] {
            // Pinned on the worker: a given folder on a mount that hangs holds
            // up the pass, not the window.
            if (pins)
                job->inputs = pins->Pin(job->inputs, *m_fs);
            PassHost host;
            host.ShowProgress = [this](const std::string& text) { PostProgress(&text, nullptr); };
            host.ShowAmount = [this](const PassAmount& amount) { PostProgress(nullptr, &amount); };
            host.ReportFailure = [job](const ReadFailure& failure) {
                job->failures.push_back(FailureText(failure));
            };
            host.StopRequested = [this] { return StopWanted(); };
            try {
                job->result = RunSearchPass(job->inputs, host, *m_fs);
            } catch (const PassStopped&) {
                job->stopped = true;
            }
        },
        [this, job, then = std::move(then)] {
            m_failures = std::move(job->failures);
            if (job->stopped) {
                // Nothing of a stopped pass is listed, so nothing of it can be deleted.
                ShowResult(QStringLiteral("Search stopped"));
                return;
            }
            m_pass = std::move(job->result);
            FillDuplicateList();
            // No folders, or an empty mask box that matches no file: say so, or
            // the zeros look like a finding.
            const char* nothing = job->inputs.folders.empty() ? "no folders to search - "
                                  : job->inputs.masks.empty() ? "no masks: nothing to scan - "
                                                              : "";
            ShowResult(DisplayText(nothing + m_pass.summary));
            ShowFailureCount();
            if (then)
                then();
        });
}

SearchInputs TFormPD::TakeInputs() const {
    SearchInputs inputs;
    inputs.index = m_index.get();
    inputs.folders = PathsOf(*m_ui->ListBoxDir);
    inputs.masks = MaskLines(MaskText());
    inputs.subfolders = m_ui->CBoxSubDir->isChecked();
    return inputs;
}

// The worker leaves its latest progress and asks the window once to take
// it up; texts that come meanwhile replace the one waiting.
void TFormPD::PostProgress(const std::string* text, const PassAmount* amount) {
    {
        std::lock_guard lock(m_progress.mutex);
        if (text) {
            m_progress.text.assign(*text);
            m_progress.textNew = true;
        }
        if (amount)
            m_progress.amount = *amount;
        if (std::exchange(m_progress.posted, true))
            return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            const qint64 wait =
                m_sinceRefresh.isValid() ? RefreshIntervalMs - m_sinceRefresh.elapsed() : 0;
            if (wait > 0)
                m_progressDue->start(static_cast<int>(wait));
            else
                TakeProgress();
        },
        Qt::QueuedConnection);
}

void TFormPD::TakeProgress() {
    std::optional<std::string> text;
    std::optional<PassAmount> amount;
    {
        std::lock_guard lock(m_progress.mutex);
        if (!m_progress.posted)
            return; // the job has ended, and what it showed last is its outcome
        if (std::exchange(m_progress.textNew, false))
            text = m_progress.text;
        amount = std::exchange(m_progress.amount, std::nullopt);
        m_progress.posted = false;
    }
    if (amount)
        ShowAmount(*amount);
    if (text)
        m_panel1->setText(DisplayText(*text));
    m_sinceRefresh.start();
}

// At the end of a job: its outcome is shown in place of its last text; the
// bar keeps how far it came.
void TFormPD::DropProgress() {
    m_progressDue->stop();
    std::optional<PassAmount> amount;
    {
        std::lock_guard lock(m_progress.mutex);
        m_progress.textNew = false;
        amount = std::exchange(m_progress.amount, std::nullopt);
        m_progress.posted = false;
    }
    if (amount)
        ShowAmount(*amount);
    m_progressBar->hide();
    m_foldersListed->hide();
    m_timeLeftShown->hide();
}

// A busy bar while folders are listed, then the share of the candidates'
// bytes reached (read or decided), in thousandths, and the time left once
// the pace is steady.
void TFormPD::ShowAmount(const PassAmount& amount) {
    if (amount.phase == PassAmount::Phase::Listing) {
        m_foldersListed->setText(QStringLiteral("%1 folders").arg(amount.foldersListed));
        m_foldersListed->show();
        return;
    }
    m_foldersListed->hide();
    if (m_progressBar->maximum() != 1000)
        m_progressBar->setRange(0, 1000);
    const std::uint64_t reached = amount.BytesReached();
    const int permille =
        amount.bytesTotal == 0
            ? 1000
            : static_cast<int>(static_cast<double>(reached) / amount.bytesTotal * 1000);
    if (m_progressBar->value() != permille)
        m_progressBar->setValue(permille);
    m_timeLeft.Note(TimeLeft::Clock::now(), reached, amount.bytesTotal);
    const std::optional<std::chrono::seconds> left = m_timeLeft.Estimate();
    if (left)
        m_timeLeftShown->setText(QString::fromStdString(TimeLeftText(*left)));
    m_timeLeftShown->setVisible(left.has_value());
}

// Stop, a close, or a termination signal: the signal stops a pass or a
// deletion at once, before the event loop gets to close the window.
bool TFormPD::StopWanted() const {
    return m_stopAsked.load() || TerminationRequested();
}

// What becomes of a removed copy: each choice's data is its name in
// Options.txt.
void TFormPD::SetUpActionChoice() {
    auto* box = m_ui->ComboAction;
    const std::pair<const char*, RemovalAction> choices[] = {
        {"Delete", RemovalAction::Delete},
        {"To the trash", RemovalAction::Trash},
        {"Hard link", RemovalAction::HardLink},
        {"Reflink", RemovalAction::Reflink},
    };
    for (const auto& [shown, action] : choices)
        box->addItem(QString::fromUtf8(shown), QString::fromUtf8(ActionName(action)));
    box->setToolTip(QStringLiteral(
        "What Del, Del All and the timed mode do with a copy: delete it for good, move it to "
        "the trash, or replace it by a hard link to, or a clone of, the file it duplicates"));
}

// A name the program does not know stays chosen, shown as unknown, and is
// written back as it was: no removal runs until another action is chosen.
void TFormPD::ChooseSavedAction(const std::string& name) {
    auto* box = m_ui->ComboAction;
    const QString saved = QString::fromStdString(name);
    int at = box->findData(saved);
    if (at < 0) {
        box->addItem(QStringLiteral("Unknown: %1").arg(DisplayText(name)), saved);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

// Options.txt gains no action line while deletion, the default, stands and
// none was read.
std::optional<std::string> TFormPD::ActionToSave() const {
    const std::string name = m_ui->ComboAction->currentData().toString().toStdString();
    if (!m_readAction && name == ActionName(RemovalAction::Delete))
        return std::nullopt;
    return name;
}

void TFormPD::SetConfirmDelete(bool ask) {
    m_confirmDelete = ask;
    m_askBeforeDeleteAll->setChecked(ask);
}

// Like the action: no line while the default stands and none was read.
std::optional<bool> TFormPD::ConfirmDeleteToSave() const {
    if (!m_readConfirmDelete && m_confirmDelete)
        return std::nullopt;
    return m_confirmDelete;
}

std::optional<RemovalAction> TFormPD::ChosenAction() {
    const std::string name = m_ui->ComboAction->currentData().toString().toStdString();
    const std::optional<RemovalAction> action = ActionNamed(name);
    if (action)
        return action;
    const std::string why =
        "Nothing removed: the action \"" + name + "\" of Options.txt is unknown.";
    m_deletedText = DisplayText(why);
    // The timed mode opens no box by itself: its status bar says it.
    if (!Countdown.Running())
        ShowMessage(why + " Choose what to do with the copies.");
    return std::nullopt;
}

void TFormPD::ConnectHandlers() {
    ConnectHandler(m_ui->ButtonDAdd, &QPushButton::clicked, this, &TFormPD::ButtonDAddClick);
    ConnectHandler(m_ui->ButtonDDel, &QPushButton::clicked, this, &TFormPD::ButtonDDelClick);
    ConnectHandler(m_ui->ButtonDDelAll, &QPushButton::clicked, this, &TFormPD::ButtonDDelAllClick);
    ConnectHandler(m_ui->Button1, &QPushButton::clicked, this, &TFormPD::Button1Click);
    ConnectHandler(m_ui->ButtonSOne, &QPushButton::clicked, this, &TFormPD::ButtonSOneClick);
    ConnectHandler(m_ui->ButtonDuStat, &QPushButton::clicked, this, &TFormPD::ButtonDuStatClick);
    ConnectHandler(m_ui->ButtonDuDelAll, &QPushButton::clicked, this,
                   &TFormPD::ButtonDuDelAllClick);
    ConnectHandler(m_ui->ButtonDuDel, &QPushButton::clicked, this, &TFormPD::ButtonDuDelClick);
    // Whoever once chose not to be asked can choose to be asked again, by a
    // right-click on Del All, without editing Options.txt.
    m_askBeforeDeleteAll = new QAction(QStringLiteral("Ask before Del All"), m_ui->ButtonDuDelAll);
    m_askBeforeDeleteAll->setObjectName(QStringLiteral("ActionAskBeforeDelAll"));
    m_askBeforeDeleteAll->setCheckable(true);
    m_askBeforeDeleteAll->setChecked(m_confirmDelete);
    m_ui->ButtonDuDelAll->addAction(m_askBeforeDeleteAll);
    m_ui->ButtonDuDelAll->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_askBeforeDeleteAll, &QAction::toggled, this,
            [this](bool ask) { m_confirmDelete = ask; });
    ConnectHandler(m_ui->ButtonStart, &QPushButton::clicked, this, &TFormPD::ButtonStartClick);
    ConnectHandler(m_ui->ButtonStop, &QPushButton::clicked, this, &TFormPD::ButtonStopClick);
    ConnectHandler(m_ui->ButtonMLoad, &QPushButton::clicked, this, &TFormPD::ButtonMLoadClick);
    ConnectHandler(m_ui->ButtonMSave, &QPushButton::clicked, this, &TFormPD::ButtonMSaveClick);
    connect(m_ui->ListBoxDubl->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowKeptReason(current.row()); });
}

// The list reads its rows from the pass as they are shown; each copy sits
// beside the file it duplicates, both paths shortened in the middle, where
// two entries of one folder still differ.
void TFormPD::SetUpDuplicateList() {
    auto* list = m_ui->ListBoxDubl;
    m_duplicateList = new DuplicateListModel(m_pass, this);
    list->setModel(m_duplicateList);
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(DuplicateListModel::CopyColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(DuplicateListModel::SizeColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(DuplicateListModel::KeptColumn, QHeaderView::Stretch);
    // Room for any size below a terabyte, whole.
    header->resizeSection(DuplicateListModel::SizeColumn,
                          list->fontMetrics().horizontalAdvance(QStringLiteral("000 000 000 000")) +
                              2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4);
    // A double-click anywhere in the list opens the selected entry; the
    // Delete key does what Del does.
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
}

void TFormPD::SetUpStatusBar() {
    auto* bar = m_ui->StatusBar;
    // Above the status bar, wrapped: a summary longer than the bar is wide,
    // or a timed pass's summary with its deletion, is read there whole.
    m_resultsLine = new QLabel(this);
    m_resultsLine->setObjectName(QStringLiteral("ResultsLine"));
    m_resultsLine->setWordWrap(true);
    m_resultsLine->setTextFormat(Qt::PlainText);
    m_resultsLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resultsLine->setContentsMargins(4, 2, 4, 2);
    m_resultsLine->hide();
    m_ui->FormBands->insertWidget(m_ui->FormBands->indexOf(bar), m_resultsLine);
    bar->setFont(QApplication::font());
    bar->setSizeGripEnabled(true);
    m_panel0 = new StatusPanel(bar);
    m_panel0->setObjectName(QStringLiteral("StatusPanel0"));
    // Fixed, not the panels' ignored width: with that, the layout gave the
    // countdown no room and the text panel ran under it.
    m_panel0->setFixedWidth(70);
    m_panel0->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_panel1 = new StatusPanel(bar);
    m_panel1->setObjectName(QStringLiteral("StatusPanel1"));
    bar->addWidget(m_panel0);
    bar->addWidget(m_panel1, 1);
    // A busy bar draws no text: the count of folders listed stands beside it.
    m_foldersListed = new QLabel(bar);
    m_foldersListed->setObjectName(QStringLiteral("FoldersListed"));
    m_foldersListed->hide();
    bar->addPermanentWidget(m_foldersListed);
    m_timeLeftShown = new QLabel(bar);
    m_timeLeftShown->setObjectName(QStringLiteral("TimeLeft"));
    m_timeLeftShown->hide();
    bar->addPermanentWidget(m_timeLeftShown);
    m_progressBar = new QProgressBar(bar);
    m_progressBar->setObjectName(QStringLiteral("PassProgress"));
    m_progressBar->setMaximumWidth(120);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    bar->addPermanentWidget(m_progressBar);
    // Folders and files the last pass could not read: a count that lists
    // them when clicked, never a box of its own, as the timed mode runs unattended.
    m_failuresButton = new QToolButton(bar);
    m_failuresButton->setObjectName(QStringLiteral("FailuresButton"));
    m_failuresButton->setAutoRaise(true);
    m_failuresButton->hide();
    bar->addPermanentWidget(m_failuresButton);
    ConnectHandler(m_failuresButton, &QToolButton::clicked, this, &TFormPD::ListFailures);
    // The version and the licence: right-click the status bar.
    auto* about = new QAction(QStringLiteral("About dupsweep"), bar);
    about->setObjectName(QStringLiteral("ActionAbout"));
    bar->addAction(about);
    bar->setContextMenuPolicy(Qt::ActionsContextMenu);
    ConnectHandler(about, &QAction::triggered, this, &TFormPD::ShowAbout);
}

// Narrower than designed (a screen too small for it), Exit goes past the
// edge rather than over the action's box: the close box does what it does.
void TFormPD::KeepExitAtRightEdge() {
    auto* exit = m_ui->Button1;
    exit->move(
        std::max(m_exitLeftmost, m_ui->GBoxKontrol->width() - m_exitRightGap - exit->width()),
        exit->y());
}

void TFormPD::ShowResult(const QString& text) {
    m_panel1->setText(text);
    m_resultsLine->setText(text);
    const bool appears = !text.isEmpty() && m_resultsLine->isHidden();
    m_resultsLine->setVisible(!text.isEmpty());
    // Its lines take room from the lists, never the screen's: the window
    // grew past the bottom of a scaled screen.
    if (appears && !m_fitInside.isEmpty()) {
        const QSize size = this->size().boundedTo(m_fitInside.size());
        GiveWayTo(size);
        layout()->activate();
        resize(size);
    }
}

// Closing (Exit, the close box, a termination signal) during a pass or a
// deletion stops it; the program then ends as always, settings written.
void TFormPD::closeEvent(QCloseEvent* event) {
    m_closing = true;
    if (Working())
        m_stopAsked = true;
    QWidget::closeEvent(event);
}

bool TFormPD::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->GBoxKontrol && event->type() == QEvent::Resize)
        KeepExitAtRightEdge();
    if (watched == m_ui->ListBoxDubl->viewport() && event->type() == QEvent::MouseButtonDblClick)
        RunHandler([this] { ListBoxDublDblClick(); });
    if (watched == m_ui->ListBoxDubl && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            // Only while Del could be clicked: not in the timed mode, nor during a job.
            if (m_ui->ButtonDuDel->isEnabled())
                RunHandler([this] { ButtonDuDelClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dupsweep::gui
