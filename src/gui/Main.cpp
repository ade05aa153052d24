// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

#include "DuplicateListModel.h"
#include "ErrorBox.h"
#include "FormLook.h"
#include "GetNameDir.h"
#include "Language.h"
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
#include "text/SecondsText.h"
#include "ui_Main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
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
        return bytes == 1 ? TFormPD::tr("1 byte")
                          : TFormPD::tr("%n bytes", nullptr, static_cast<int>(bytes));
    const char* units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1StringView(units[unit]));
}

// A translated text with a path's bytes, as they are, in place of its %1:
// the box shows a name that is not UTF-8 as every other text of ours does.
std::string Filled(const QString& text, const std::string& bytes) {
    const qsizetype at = text.indexOf(QStringLiteral("%1"));
    if (at < 0)
        return text.toStdString();
    return text.left(at).toStdString() + bytes + text.mid(at + 2).toStdString();
}

} // namespace

// "Not deleted: PATH", in the words of each action.
std::string TFormPD::NotDoneText(RemovalAction action, const std::string& path) {
    switch (action) {
    case RemovalAction::Delete:
        return Filled(tr("Not deleted: %1"), path);
    case RemovalAction::Trash:
        return Filled(tr("Not trashed: %1"), path);
    case RemovalAction::HardLink:
        return Filled(tr("Not linked: %1"), path);
    case RemovalAction::Reflink:
        return Filled(tr("Not cloned: %1"), path);
    }
    return path;
}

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
    Retranslate();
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
    AskStop();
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
        AskStop();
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
        m_instantToSave = options->instant;
        if (options->instant)
            m_ui->CBoxInstant->setChecked(*options->instant);
        if (const auto& g = options->geometry)
            setGeometry(g->x, g->y, g->width, g->height);
        m_readLanguage = options->language;
    }
    // No key, or one we do not know: no catalogue, the designed texts.
    UseLanguage(m_readLanguage);
    ShowLanguageInUse();
}

void TFormPD::FormDestroy() {
    if (m_settings)
        m_settings->Save(PathsOf(*m_ui->ListBoxDir), MaskText(),
                         {m_ui->CBoxSubDir->isChecked(), MinutesText(), ActionToSave(),
                          ConfirmDeleteToSave(),
                          WindowGeometry{geometry().x(), geometry().y(), width(), height()},
                          m_languageChosen ? m_chosenLanguage : m_readLanguage, m_instantToSave});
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
    m_panel1->setText(tr("already listed: %1").arg(DisplayText(folder)));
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
    const int count = static_cast<int>(list.size());
    const QString files = (count == 1 ? tr("1 file") : tr("%n files", nullptr, count)) +
                          QStringLiteral(" (%1)").arg(SizeText(bytes));
    switch (action) {
    case RemovalAction::Delete:
        return tr("Delete %1 permanently?").arg(files);
    case RemovalAction::Trash:
        return tr("Move %1 to the trash?").arg(files);
    case RemovalAction::HardLink:
        return tr("Replace %1 by hard links to the files they duplicate?").arg(files);
    case RemovalAction::Reflink:
        return tr("Replace %1 by clones of the files they duplicate?").arg(files);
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
            ShowMessage(NotDoneText(action, outcome.path) + "\r\n" + outcome.reason);
        });
}

void TFormPD::ListBoxDublDblClick() {
    const int row = SelectedRow(*m_ui->ListBoxDubl);
    if (row < 0 || static_cast<std::size_t>(row) >= m_pass.duplicates.size())
        return;
    const std::string path = m_pass.duplicates.Path(static_cast<std::size_t>(row));
    if (!m_openFile(FileUrl(path)))
        ShowMessage(Filled(tr("Cannot open %1: no program is set to open it."), path));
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
    m_failuresButton->setText(tr("%1 could not be read").arg(m_failures.size()));
}

// What the status bar's context menu shows: the version the build was made
// from and the licence.
void TFormPD::ShowAbout() {
    ShowMessage("dupsweep " + std::string(kVersion) + "\r\n" +
                tr("Finds files with identical content in folders and removes the surplus "
                   "copies.")
                    .toStdString() +
                "\r\n\r\n" +
                tr("Licence: GPL-3.0-or-later (GNU General Public License, version 3 or any "
                   "later version). There is no warranty.")
                    .toStdString());
}

// The first of them, lest the box outgrow the screen, and how many more.
void TFormPD::ListFailures() {
    constexpr std::size_t kShown = 40;
    std::string text;
    for (std::size_t i = 0; i < m_failures.size() && i < kShown; ++i)
        text += (i == 0 ? "" : "\r\n") + m_failures[i];
    if (m_failures.size() > kShown)
        text += "\r\n" + tr("... and %1 more").arg(m_failures.size() - kShown).toStdString();
    if (!text.empty())
        ShowMessage(text);
}

// The reason a selected entry was kept, in the status bar.
void TFormPD::ShowKeptReason(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_pass.duplicates.size())
        return;
    const std::string& reason = m_pass.duplicates.KeptReason(static_cast<std::size_t>(row));
    if (!reason.empty())
        m_panel1->setText(tr("kept: %1").arg(DisplayText(reason)));
}

void TFormPD::ButtonStartClick() {
    Countdown.Start(MinutesText());
    m_timedPins = {};
    m_instantRefusalShown = false;
    Timer->SwitchOn();
    EnableModeButtons(false);
    StartInstant();
}

// The count and "halted" are over once stopped, so the panels are cleared;
// the results line keeps the last outcome, not the halt.
void TFormPD::ButtonStopClick() {
    if (Working())
        AskStop();
    Timer->SwitchOff();
    Countdown.Stop();
    DropInstant();
    EnableModeButtons(true);
    ShowCountdown({});
    m_panel1->setText({});
    if (std::exchange(m_halted, false))
        ShowResult({});
}

// The timer stays off from a tick that starts a pass until its deletion has
// ended: the next tick counts from then.
void TFormPD::TimerTimer() {
    Timer->SwitchOff();
    if (Countdown.Tick()) {
        if (m_following) {
            // The instant work lets go of the folders first; the pass follows.
            m_passWaiting = true;
            EndInstant();
            return;
        }
        SearchDuplicates(&m_timedPins, [this] { AfterTimedPass(); });
        return;
    }
    ShowCountdown(CountdownText(Countdown.Value()));
    Timer->SwitchOn();
}

// Wider than designed only when the count needs it, as a count of millions
// of minutes does.
void TFormPD::ShowCountdown(const QString& text) {
    const int needed = m_panel0->fontMetrics().horizontalAdvance(text) +
                       2 * m_panel0->frameWidth() + 2 * StatusPanel::TextMargin + 2;
    m_panel0->setFixedWidth(std::max(70, needed));
    m_panel0->setText(text);
}

// Stop pressed during the pass: whoever pressed it must not see files
// deleted after, nor the mode going on.
void TFormPD::AfterTimedPass() {
    if (!Countdown.Running() || m_closing) {
        DropInstant();
        return;
    }
    DeleteAllDuplicates([this] { AfterTimedDeletion(); });
}

void TFormPD::AfterTimedDeletion() {
    ShowResult(DisplayText(m_pass.summary) + QStringLiteral("  ") + m_deletedText);
    if (!Countdown.Running()) {
        DropInstant();
        return;
    }
    try {
        Countdown.Restart(MinutesText());
    } catch (const std::exception& e) {
        // Halted: the timer stays off until Stop; the window says so.
        ShowCountdown(QStringLiteral("halted"));
        m_halted = true;
        ShowResult(
            DisplayText(std::string("halted: ") + e.what() + ". Press Stop to return to idle."));
        throw;
    }
    ShowCountdown(CountdownText(Countdown.Value()));
    if (!m_closing) {
        Timer->SwitchOn();
        StartInstant();
    }
}

// How long an arriving file must go unchanged before it is judged, as
// watch --instant waits by default.
constexpr std::chrono::milliseconds kInstantSettle{2000};

// From Start and after each timed pass: the countdown goes on, on this
// thread, while the worker follows the folders.
void TFormPD::StartInstant() {
    if (!m_ui->CBoxInstant->isChecked() || !Countdown.Running() || m_closing || Working())
        return;
    const std::optional<RemovalAction> action = ChosenAction();
    if (!action)
        return; // each timed pass says so
    if (!m_changes) {
        std::string whyNot;
        m_changes = OpenFolderChanges(whyNot);
        if (!m_changes) {
            // Once, not over each pass's outcome: the passes go on regardless.
            if (!std::exchange(m_instantRefusalShown, true))
                ShowResult(DisplayText(whyNot));
            return;
        }
    }
    if (!m_instant || m_instantAction != action) {
        m_instant = std::make_unique<InstantRemoval>(*m_changes, *m_fs, MakeInstantHost(),
                                                     kInstantSettle, *action);
        m_instantAction = action;
    }
    m_stopAsked = false;
    m_instantEnd = false;
    m_passWaiting = false;
    m_following = true;
    struct Job {
        SearchInputs inputs;
        bool fullPassDue = false;
        std::string failure;
    };
    auto job = std::make_shared<Job>();
    job->inputs = TakeInputs();
    RunOnWorker(
        [this, job] {
            // A raise left from before is not this job's stop: the flags say so.
            m_wake.Clear();
            const StopCheck stop = [this] { return StopWanted() || m_instantEnd.load(); };
            InstantRemoval& instant = *m_instant;
            try {
                instant.Survey(m_timedPins.Pin(job->inputs, *m_fs), stop);
                while (!StopAsked(stop) && !instant.FullPassDue()) {
                    std::optional<InstantClock::duration> timeout;
                    if (const auto due = instant.NextDue())
                        timeout = std::max(*due - m_instantNow(), InstantClock::duration::zero());
                    const std::vector<FolderChange> changes = AwaitChanges(timeout);
                    if (StopAsked(stop))
                        break;
                    instant.Take(changes);
                    instant.JudgeQuiet(stop);
                }
                job->fullPassDue = instant.FullPassDue();
            } catch (const std::exception& e) {
                // Not followed is not lost: the full pass looks at everything.
                job->failure = e.what();
                job->fullPassDue = true;
            }
            instant.Forget(); // the pass has the memory
        },
        [this, job] { AfterInstant(job->fullPassDue, job->failure); });
}

std::vector<FolderChange> TFormPD::AwaitChanges(std::optional<InstantClock::duration> timeout) {
    // Without a wake descriptor Stop is seen at the next look, a moment away.
    const int wake = m_wake.Descriptor();
    auto longest = std::chrono::milliseconds(wake >= 0 ? 60'000 : 200);
    if (timeout)
        longest = std::min(longest, std::chrono::ceil<std::chrono::milliseconds>(*timeout));
    return m_changes->Wait(longest, wake);
}

void TFormPD::EndInstant() {
    m_instantEnd = true;
    m_wake.Raise();
}

void TFormPD::AskStop() {
    m_stopAsked = true;
    m_wake.Raise();
}

void TFormPD::AfterInstant(bool fullPassDue, const std::string& failure) {
    m_following = false;
    if (!failure.empty())
        ShowResult(DisplayText("instant removal ended: " + failure));
    if (!Countdown.Running() || m_closing) {
        m_passWaiting = false;
        DropInstant();
        return;
    }
    // A change missed, or the countdown at its end: the full pass now. The
    // box gone off: the countdown just goes on, unless it is on again.
    if (std::exchange(m_passWaiting, false) || fullPassDue) {
        Timer->SwitchOff();
        SearchDuplicates(&m_timedPins, [this] { AfterTimedPass(); });
    } else if (!m_ui->CBoxInstant->isChecked()) {
        DropInstant();
    } else if (m_instantEnd) {
        StartInstant(); // off and on again while it ended
    }
}

// Nothing is followed while the mode is stopped: the system would queue
// changes for nobody.
void TFormPD::DropInstant() {
    if (Working())
        return; // the job drops it as it ends
    m_instant.reset();
    m_changes.reset();
}

void TFormPD::PostResult(QString show) {
    QMetaObject::invokeMethod(
        this, [this, show = std::move(show)] { ShowResult(show); }, Qt::QueuedConnection);
}

// Each removal is in deleted.log, as those of the timed passes are, and in
// the status bar with the time since the file last changed.
InstantHost TFormPD::MakeInstantHost() {
    InstantHost host;
    host.Now = [this] { return m_instantNow(); };
    host.Tell = [this](const std::string& line) { PostResult(DisplayText(line)); };
    host.Deleted = [this](const DeletionOutcome& outcome) {
        if (!outcome.deleted) {
            PostResult(tr("Kept on arrival: %1: %2")
                           .arg(DisplayText(outcome.path), DisplayText(outcome.reason)));
            return true;
        }
        std::string logFailure;
        RecordDeletion(outcome, logFailure);
        if (!logFailure.empty())
            PostResult(LogFailureText(logFailure).mid(2));
        return true;
    };
    host.Removed = [this](const DeletionOutcome& outcome, std::chrono::milliseconds quiet) {
        PostResult(tr("Removed on arrival, %1 s after its last change: %2")
                       .arg(QString::fromStdString(SecondsText(quiet)))
                       .arg(DisplayText(outcome.path)));
    };
    // What the window is doing: the last pass's outcome stays in the results line.
    host.Following = [this](std::size_t folders) {
        QMetaObject::invokeMethod(
            this,
            [this, folders] {
                if (Countdown.Running())
                    m_panel1->setText(tr("Folders followed for arrivals: %1").arg(folders));
            },
            Qt::QueuedConnection);
    };
    return host;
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

void TFormPD::SetContentIndex(std::unique_ptr<ContentIndex> index) {
    m_index = std::move(index);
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
    m_indexUseShown->hide();
}

// A busy bar while folders are listed, then the share of the candidates'
// bytes reached (read or decided), in thousandths, and the time left once
// the pace is steady.
void TFormPD::ShowAmount(const PassAmount& amount) {
    if (amount.phase == PassAmount::Phase::Listing) {
        m_foldersListed->setText(tr("%1 folders").arg(amount.foldersListed));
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
    // Only once the index spared a read, as the summary will say it: a pass
    // without one shows what it always did.
    if (amount.filesKnown > 0)
        m_indexUseShown->setText(
            QString::fromStdString(IndexUseText(amount.filesRead, amount.filesKnown).substr(1)));
    m_indexUseShown->setVisible(amount.filesKnown > 0);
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
    for (const RemovalAction action : {RemovalAction::Delete, RemovalAction::Trash,
                                       RemovalAction::HardLink, RemovalAction::Reflink})
        box->addItem(ActionChoiceText(action), QString::fromUtf8(ActionName(action)));
}

QString TFormPD::ActionChoiceText(RemovalAction action) {
    switch (action) {
    case RemovalAction::Delete:
        return tr("Delete");
    case RemovalAction::Trash:
        return tr("To the trash");
    case RemovalAction::HardLink:
        return tr("Hard link");
    case RemovalAction::Reflink:
        return tr("Reflink");
    }
    return {};
}

void TFormPD::ChooseLanguage(const std::optional<std::string>& code) {
    m_languageChosen = true;
    m_chosenLanguage = code;
    UseLanguage(code);
    ShowLanguageInUse();
}

void TFormPD::ShowLanguageInUse() {
    const QString inUse = QString::fromStdString(LanguageInUse().value_or(std::string()));
    for (QAction* choice : m_languageMenu->actions())
        choice->setChecked(choice->data().toString() == inUse);
}

void TFormPD::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        Retranslate();
    }
    QWidget::changeEvent(event);
}

// Every text the form does not hold; the form's own come from retranslateUi.
void TFormPD::Retranslate() {
    auto* box = m_ui->ComboAction;
    for (int i = 0; i < box->count(); ++i) {
        if (const auto action = ActionNamed(box->itemData(i).toString().toStdString()))
            box->setItemText(i, ActionChoiceText(*action));
        else
            box->setItemText(
                i, tr("Unknown: %1").arg(DisplayText(box->itemData(i).toString().toStdString())));
    }
    box->setToolTip(
        tr("What Del, Del All and the timed mode do with a copy: delete it for good, move it to "
           "the trash, or replace it by a hard link to, or a clone of, the file it duplicates"));
    m_askBeforeDeleteAll->setText(tr("Ask before Del All"));
    m_about->setText(tr("About dupsweep"));
    m_languageChoice->setText(tr("Language"));
    m_designedTexts->setText(tr("As designed (English and Russian)"));
    m_panel0->SetHint(tr("Time to the next timed pass, in minutes and seconds"));
    m_panel1->SetHint(tr("What the window is doing, and the outcome of the last pass"));
    m_resultsLine->setToolTip(tr("The outcome of the last pass or removal, whole"));
    m_foldersListed->setToolTip(tr("Folders listed so far"));
    m_timeLeftShown->setToolTip(tr("Time the pass is likely to take yet"));
    m_indexUseShown->setToolTip(
        tr("Candidates read so far, and those the index showed different unread"));
    m_progressBar->setToolTip(tr("How far the pass has come"));
    m_failuresButton->setToolTip(tr("The folders and files the last pass could not read"));
    // A pass may be adding to the failures: its end shows their count anew.
    if (!Working())
        ShowFailureCount();
    RetranslateTextFileDialog(*OpenTextFileDialog);
    RetranslateTextFileDialog(*SaveTextFileDialog);
    m_duplicateList->Retranslate();
}

// A name the program does not know stays chosen, shown as unknown, and is
// written back as it was: no removal runs until another action is chosen.
void TFormPD::ChooseSavedAction(const std::string& name) {
    auto* box = m_ui->ComboAction;
    const QString saved = QString::fromStdString(name);
    int at = box->findData(saved);
    if (at < 0) {
        box->addItem(tr("Unknown: %1").arg(DisplayText(name)), saved);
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
        ShowMessage(Filled(tr("Nothing removed: the action \"%1\" of Options.txt is unknown. "
                              "Choose what to do with the copies."),
                           name));
    return std::nullopt;
}

void TFormPD::ConnectHandlers() {
    ConnectHandler(m_ui->ButtonDAdd, &QPushButton::clicked, this, &TFormPD::ButtonDAddClick);
    // Off, the instant work ends at once; on, it begins at once while the
    // countdown runs.
    connect(m_ui->CBoxInstant, &QCheckBox::toggled, this, [this](bool on) {
        m_instantToSave = on;
        if (!on && m_following)
            EndInstant();
        else if (on)
            RunHandler([this] { StartInstant(); });
    });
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
    m_askBeforeDeleteAll = new QAction(m_ui->ButtonDuDelAll);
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
    m_indexUseShown = new QLabel(bar);
    m_indexUseShown->setObjectName(QStringLiteral("IndexUse"));
    m_indexUseShown->hide();
    bar->addPermanentWidget(m_indexUseShown);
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
    m_about = new QAction(bar);
    m_about->setObjectName(QStringLiteral("ActionAbout"));
    bar->addAction(m_about);
    ConnectHandler(m_about, &QAction::triggered, this, &TFormPD::ShowAbout);
    // Beside it, the language of the window's texts: applied at once, and
    // kept in Options.txt.
    m_languageMenu = new QMenu(this);
    m_languageMenu->setObjectName(QStringLiteral("LanguageMenu"));
    auto* languages = new QActionGroup(m_languageMenu);
    m_designedTexts = new QAction(languages);
    m_designedTexts->setObjectName(QStringLiteral("ActionDesignedTexts"));
    for (const Language& language : Languages()) {
        auto* choice = new QAction(language.name, languages);
        choice->setObjectName(QStringLiteral("ActionLanguage_") +
                              QString::fromStdString(language.code));
        choice->setData(QString::fromStdString(language.code));
    }
    for (QAction* choice : languages->actions())
        choice->setCheckable(true);
    m_languageMenu->addActions(languages->actions());
    connect(languages, &QActionGroup::triggered, this, [this](QAction* choice) {
        const QString code = choice->data().toString();
        ChooseLanguage(code.isEmpty() ? std::nullopt : std::optional(code.toStdString()));
    });
    m_languageChoice = m_languageMenu->menuAction();
    m_languageChoice->setObjectName(QStringLiteral("ActionLanguage"));
    bar->addAction(m_languageChoice);
    bar->setContextMenuPolicy(Qt::ActionsContextMenu);
    ShowLanguageInUse();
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
        AskStop();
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
