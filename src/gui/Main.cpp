#include "Main.h"

#include "ErrorBox.h"
#include "FormLook.h"
#include "GetNameDir.h"
#include "ListActions.h"
#include "MessageBox.h"
#include "PathText.h"
#include "PeriodicTimer.h"
#include "StatusPanel.h"
#include "TextFileDialog.h"
#include "ui_Main.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QScopeGuard>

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

// Whether a program was found for the file is not our concern.
void OpenWithAssociatedProgram(const QUrl& url) {
    QDesktopServices::openUrl(url);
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
    // The design places Exit this far from the right edge; it keeps the gap.
    m_exitRightGap = width() - m_ui->Button1->geometry().right() - 1;
    m_ui->GBoxKontrol->installEventFilter(this);
    // A double-click anywhere in the list opens the selected entry.
    m_ui->ListBoxDubl->viewport()->installEventFilter(this);
    ConnectHandlers();
    m_ui->ButtonDAdd->setFocus();
    RunHandler([this] { FormCreate(); });
}

TFormPD::~TFormPD() = default;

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
}

void TFormPD::FormDestroy() {
    if (m_settings)
        m_settings->Save(PathsOf(*m_ui->ListBoxDir), MaskText());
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
    SearchDuplicates();
}

void TFormPD::ButtonDuStatClick() {
    ShowMessage(DuplicateStatisticsText(m_pass.duplicates));
}

void TFormPD::ButtonDuDelAllClick() {
    DeleteAllDuplicates();
}

void TFormPD::ButtonDuDelClick() {
    auto* list = m_ui->ListBoxDubl;
    const int row = SelectedRow(*list);
    if (row < 0)
        return;
    DeleteOneDuplicate(m_pass.duplicates, static_cast<std::size_t>(row));
    delete list->takeItem(row);
}

void TFormPD::ListBoxDublDblClick() {
    const auto* list = m_ui->ListBoxDubl;
    const int row = SelectedRow(*list);
    if (row >= 0)
        m_openFile(FileUrl(PathOf(*list->item(row))));
}

void TFormPD::DeleteAllDuplicates() {
    dupsweep::DeleteAllDuplicates(m_pass.duplicates);
    m_ui->ListBoxDubl->clear();
}

void TFormPD::ButtonStartClick() {
    Countdown.Start(MinutesText());
    Timer->SwitchOn();
    EnableModeButtons(false);
}

void TFormPD::ButtonStopClick() {
    Timer->SwitchOff();
    Countdown.Stop();
    EnableModeButtons(true);
}

void TFormPD::TimerTimer() {
    Timer->SwitchOff();
    if (Countdown.Tick()) {
        SearchDuplicates();
        // Stop pressed during the pass: whoever pressed it must not see files
        // deleted after, nor the mode going on.
        if (!Countdown.Running())
            return;
        DeleteAllDuplicates();
        Countdown.Restart(MinutesText());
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

void TFormPD::SearchDuplicates() {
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

    m_ui->ListBoxDubl->clear();
    m_pass = SearchResult{};
    const SearchInputs inputs = TakeInputs();
    m_sinceRefresh.invalidate();
    SearchResult result = RunSearchPass(
        inputs, [this](const std::string& text) { ShowProgress(text); },
        PosixFileSystem::Instance(), [this] { RefreshDuringPass(); });
    m_pass = std::move(result);
    auto* list = m_ui->ListBoxDubl;
    list->setUpdatesEnabled(false);
    for (const ListedDuplicate& listed : m_pass.duplicates)
        AddPathItem(*list, listed.path);
    list->setUpdatesEnabled(true);
    m_panel1->setText(DisplayText(m_pass.summary));
    RefreshDuringPass();
}

SearchInputs TFormPD::TakeInputs() const {
    SearchInputs inputs;
    inputs.folders = PathsOf(*m_ui->ListBoxDir);
    inputs.masks = MaskLines(MaskText());
    inputs.subfolders = m_ui->CBoxSubDir->isChecked();
    return inputs;
}

void TFormPD::ShowProgress(const std::string& text) {
    m_panel1->setText(DisplayText(text));
    if (!m_sinceRefresh.isValid() || m_sinceRefresh.elapsed() >= RefreshIntervalMs)
        RefreshDuringPass();
}

void TFormPD::RefreshDuringPass() {
    m_panel1->repaint();
    QCoreApplication::processEvents();
    m_sinceRefresh.start();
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
}

void TFormPD::SetUpStatusBar() {
    auto* bar = m_ui->StatusBar;
    bar->setFont(QApplication::font());
    bar->setSizeGripEnabled(true);
    m_panel0 = new StatusPanel(bar);
    m_panel0->setObjectName(QStringLiteral("StatusPanel0"));
    m_panel0->setFixedWidth(70);
    m_panel1 = new StatusPanel(bar);
    m_panel1->setObjectName(QStringLiteral("StatusPanel1"));
    bar->addWidget(m_panel0);
    bar->addWidget(m_panel1, 1);
}

void TFormPD::KeepExitAtRightEdge() {
    auto* exit = m_ui->Button1;
    exit->move(m_ui->GBoxKontrol->width() - m_exitRightGap - exit->width(), exit->y());
}

bool TFormPD::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->GBoxKontrol && event->type() == QEvent::Resize)
        KeepExitAtRightEdge();
    if (watched == m_ui->ListBoxDubl->viewport() && event->type() == QEvent::MouseButtonDblClick)
        RunHandler([this] { ListBoxDublDblClick(); });
    return QWidget::eventFilter(watched, event);
}

} // namespace dupsweep::gui
