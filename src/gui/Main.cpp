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
#include "actions/DeletionLog.h"
#include "actions/ListActions.h"
#include "platform/ContentIndex.h"
#include "platform/TerminationSignals.h"
#include "ui_Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QToolButton>

#include <cstdio>

namespace dupsweep::gui {

namespace {

// Repainting and handling input costs far more than a file of a pass; doing it
// at this pace keeps the window live without slowing the pass.
constexpr qint64 RefreshIntervalMs = 30;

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

} // namespace

TFormPD::TFormPD(std::optional<std::string> settingsFolder, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TFormPD>()), m_runChooser(RunChooserModally),
      m_runFileDialog(RunFileDialogModally), m_openFile(OpenWithAssociatedProgram) {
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
    setMinimumWidth(std::max(minimumSizeHint().width(), m_ui->ComboAction->geometry().right() + 1 +
                                                            buttonGap + m_ui->Button1->width() +
                                                            m_exitRightGap));
    m_ui->GBoxKontrol->installEventFilter(this);
    SetUpActionChoice();
    // The list reads its rows from the pass as they are shown.
    m_duplicateList = new DuplicateListModel(m_pass, this);
    m_ui->ListBoxDubl->setModel(m_duplicateList);
    // Rows of one height: a million are laid out without asking each for its size.
    m_ui->ListBoxDubl->setUniformItemSizes(true);
    // A double-click anywhere in the list opens the selected entry.
    m_ui->ListBoxDubl->viewport()->installEventFilter(this);
    ConnectHandlers();
    m_ui->ButtonDAdd->setFocus();
    RunHandler([this] { FormCreate(); });
}

// The list's model reads m_pass, which goes before the child widgets do: the
// model goes first, and the list is left with none.
TFormPD::~TFormPD() {
    delete m_duplicateList;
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
    }
}

void TFormPD::FormDestroy() {
    if (m_settings)
        m_settings->Save(PathsOf(*m_ui->ListBoxDir), MaskText(),
                         {m_ui->CBoxSubDir->isChecked(), MinutesText(), ActionToSave()});
}

void TFormPD::ButtonDAddClick() {
    if (!m_chooser)
        return;
    if (m_runChooser(*m_chooser) == QDialog::Accepted)
        AddPathItem(*m_ui->ListBoxDir, m_chooser->OpenFolder());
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
    if (!Busy())
        SearchDuplicates();
}

void TFormPD::ButtonDuStatClick() {
    ShowMessage(DuplicateStatisticsText(m_pass.duplicates));
}

void TFormPD::ButtonDuDelAllClick() {
    if (Busy())
        return;
    DeleteAllDuplicates();
    m_panel1->setText(m_deletedText);
}

// A file that was not deleted keeps its entry, and the box says why.
void TFormPD::ButtonDuDelClick() {
    auto* list = m_ui->ListBoxDubl;
    const int row = SelectedRow(*list);
    if (row < 0 || Busy())
        return;
    const std::optional<RemovalAction> action = ChosenAction();
    if (!action)
        return;
    const DeletionOutcome outcome = RemoveOneListed(
        m_pass.duplicates, static_cast<std::size_t>(row), SystemFileSystem(), *action);
    RecordDeletion(outcome);
    if (const QString failure = TakeLogFailure(); !failure.isEmpty())
        m_panel1->setText(failure.mid(2)); // without the leading "; "
    if (outcome.deleted) {
        m_duplicateList->RowRemoved(row);
        return;
    }
    m_duplicateList->RowChanged(row); // its tooltip now gives the reason
    ShowKeptReason(row);
    ShowMessage("Not " + std::string(ActionDone(*action)) + ": " + outcome.path + "\r\n" +
                outcome.reason);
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
// reason, and those a Stop left unreached. The window stays live meanwhile,
// and says how far it got.
void TFormPD::DeleteAllDuplicates() {
    const std::optional<RemovalAction> action = ChosenAction();
    if (!action)
        return;
    m_deleting = true;
    m_stopAsked = false;
    const auto done = qScopeGuard([this] { m_deleting = false; });
    const std::size_t total = m_pass.duplicates.size();
    std::size_t decided = 0;
    m_sinceRefresh.invalidate();
    const DeletionCounts counts = dupsweep::RemoveAllListed(
        m_pass.duplicates,
        [&](const DeletionOutcome& outcome) {
            RecordDeletion(outcome);
            m_panel1->setText(QStringLiteral("deleting %1 of %2").arg(++decided).arg(total));
            RefreshIfDue();
            return true; // deleted.log is a courtesy: a failure to write it is said after
        },
        SystemFileSystem(), [this] { return StopWanted(); }, *action);
    // The deleted entries leave the list only now, all at once.
    FillDuplicateList();
    m_deletedText = QStringLiteral("%1 %2, kept %3")
                        .arg(QLatin1StringView(ActionDone(*action)))
                        .arg(counts.deleted)
                        .arg(counts.kept) +
                    TakeLogFailure();
}

// Every file the window deletes goes into deleted.log beside the settings.
// The deletion itself has happened either way: a log that cannot be written
// is said after the run, not in the middle of it.
void TFormPD::RecordDeletion(const DeletionOutcome& outcome) {
    if (!m_settings || !outcome.deleted)
        return;
    try {
        DeletionLog(m_settings->DeletionLogPath()).Record(outcome);
    } catch (const std::exception& e) {
        if (m_logFailure.empty())
            m_logFailure = e.what();
    }
}

QString TFormPD::TakeLogFailure() {
    if (m_logFailure.empty())
        return {};
    const QString text = DisplayText("; deleted.log not written: " + m_logFailure);
    m_logFailure.clear();
    return text;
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

void TFormPD::ButtonStopClick() {
    if (Busy())
        m_stopAsked = true;
    Timer->SwitchOff();
    Countdown.Stop();
    EnableModeButtons(true);
}

void TFormPD::TimerTimer() {
    Timer->SwitchOff();
    if (Countdown.Tick()) {
        SearchDuplicates(&m_timedPins);
        // Stop pressed during the pass: whoever pressed it must not see files
        // deleted after, nor the mode going on.
        if (!Countdown.Running())
            return;
        DeleteAllDuplicates();
        m_panel1->setText(DisplayText(m_pass.summary) + QStringLiteral("  ") + m_deletedText);
        if (!Countdown.Running())
            return;
        try {
            Countdown.Restart(MinutesText());
        } catch (const std::exception& e) {
            // Halted: the timer stays off until Stop; the window says so.
            m_panel0->setText(QStringLiteral("halted"));
            m_panel1->setText(DisplayText(std::string("halted: ") + e.what() +
                                          ". Press Stop to return to idle."));
            throw;
        }
    }
    m_panel0->setText(QString::number(Countdown.Value()));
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
    if (m_passRunning && button == m_ui->ButtonStart)
        m_startAfterPass = enabled;
    else if (m_passRunning && button == m_ui->ButtonSOne)
        m_startOneAfterPass = enabled;
    else
        button->setEnabled(enabled);
}

void TFormPD::SearchDuplicates(FolderPins* pins) {
    if (m_passRunning)
        return; // one pass at a time
    auto* startOne = m_ui->ButtonSOne;
    auto* start = m_ui->ButtonStart;
    m_startOneAfterPass = startOne->isEnabled();
    m_startAfterPass = start->isEnabled();
    startOne->setEnabled(false);
    start->setEnabled(false);
    m_passRunning = true;
    const auto restore = qScopeGuard([&] {
        m_passRunning = false;
        startOne->setEnabled(m_startOneAfterPass);
        start->setEnabled(m_startAfterPass);
    });

    m_pass = SearchResult{};
    FillDuplicateList();
    m_stopAsked = false;
    m_failures.clear();
    ShowFailureCount();
    const SearchInputs inputs = pins ? pins->Pin(TakeInputs(), SystemFileSystem()) : TakeInputs();
    m_sinceRefresh.invalidate();
    PassHost host;
    host.ShowProgress = [this](const std::string& text) { ShowProgress(text); };
    host.ShowAmount = [this](const PassAmount& amount) { ShowAmount(amount); };
    m_progressBar->setRange(0, 0);
    m_progressBar->show();
    const auto hideBar = qScopeGuard([this] {
        m_progressBar->hide();
        m_foldersListed->hide();
    });
    host.WhileWaiting = [this] { RefreshDuringPass(); };
    host.ReportFailure = [this](const ReadFailure& failure) {
        m_failures.push_back(FailureText(failure));
    };
    host.StopRequested = [this] { return StopWanted(); };
    try {
        m_pass = RunSearchPass(inputs, host);
    } catch (const PassStopped&) {
        // Nothing of a stopped pass is listed, so nothing of it can be deleted.
        m_panel1->setText(QStringLiteral("Search stopped"));
        RefreshDuringPass();
        return;
    }
    FillDuplicateList();
    // An empty mask box matches no file: say so, or the zeros look like a finding.
    m_panel1->setText(inputs.masks.empty()
                          ? DisplayText("no masks: nothing to scan - " + m_pass.summary)
                          : DisplayText(m_pass.summary));
    ShowFailureCount();
    RefreshDuringPass();
}

SearchInputs TFormPD::TakeInputs() const {
    SearchInputs inputs;
    inputs.index = m_index.get();
    inputs.folders = PathsOf(*m_ui->ListBoxDir);
    inputs.masks = MaskLines(MaskText());
    inputs.subfolders = m_ui->CBoxSubDir->isChecked();
    return inputs;
}

void TFormPD::ShowProgress(const std::string& text) {
    m_panel1->setText(DisplayText(text));
    RefreshIfDue();
}

// A busy bar while folders are listed, then the share of the candidates'
// bytes decided, in thousandths.
void TFormPD::ShowAmount(const PassAmount& amount) {
    if (amount.phase == PassAmount::Phase::Listing) {
        m_foldersListed->setText(QStringLiteral("%1 folders").arg(amount.foldersListed));
        m_foldersListed->show();
        return;
    }
    m_foldersListed->hide();
    if (m_progressBar->maximum() != 1000)
        m_progressBar->setRange(0, 1000);
    const int permille =
        amount.bytesTotal == 0
            ? 1000
            : static_cast<int>(static_cast<double>(amount.bytesDone) / amount.bytesTotal * 1000);
    if (m_progressBar->value() != permille)
        m_progressBar->setValue(permille);
    // The decisions may run on with no progress text between them.
    RefreshIfDue();
}

// Stop, a close, or a termination signal: the signal stops a pass or a
// deletion at once, before the event loop gets to close the window.
bool TFormPD::StopWanted() const {
    return m_stopAsked.load() || TerminationRequested();
}

// At most every RefreshIntervalMs, and at once the first time.
void TFormPD::RefreshIfDue() {
    if (!m_sinceRefresh.isValid() || m_sinceRefresh.elapsed() >= RefreshIntervalMs)
        RefreshDuringPass();
}

void TFormPD::RefreshDuringPass() {
    m_panel1->repaint();
    QCoreApplication::processEvents();
    m_sinceRefresh.start();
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
    ConnectHandler(m_ui->ButtonStart, &QPushButton::clicked, this, &TFormPD::ButtonStartClick);
    ConnectHandler(m_ui->ButtonStop, &QPushButton::clicked, this, &TFormPD::ButtonStopClick);
    ConnectHandler(m_ui->ButtonMLoad, &QPushButton::clicked, this, &TFormPD::ButtonMLoadClick);
    ConnectHandler(m_ui->ButtonMSave, &QPushButton::clicked, this, &TFormPD::ButtonMSaveClick);
    connect(m_ui->ListBoxDubl->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowKeptReason(current.row()); });
}

void TFormPD::SetUpStatusBar() {
    auto* bar = m_ui->StatusBar;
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

void TFormPD::KeepExitAtRightEdge() {
    auto* exit = m_ui->Button1;
    exit->move(m_ui->GBoxKontrol->width() - m_exitRightGap - exit->width(), exit->y());
}

// Closing (Exit, the close box, a termination signal) during a pass or a
// deletion stops it; the program then ends as always, settings written.
void TFormPD::closeEvent(QCloseEvent* event) {
    if (Busy())
        m_stopAsked = true;
    QWidget::closeEvent(event);
}

bool TFormPD::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->GBoxKontrol && event->type() == QEvent::Resize)
        KeepExitAtRightEdge();
    if (watched == m_ui->ListBoxDubl->viewport() && event->type() == QEvent::MouseButtonDblClick)
        RunHandler([this] { ListBoxDublDblClick(); });
    return QWidget::eventFilter(watched, event);
}

} // namespace dupsweep::gui
