#include "Main.h"

#include "ErrorBox.h"
#include "FormLook.h"
#include "GetNameDir.h"
#include "PathText.h"
#include "StatusPanel.h"
#include "ui_Main.h"

#include <QApplication>
#include <QEvent>
#include <QScopeGuard>
#include <QTimer>

namespace dupsweep::gui {

namespace {

// Repainting and handling input costs far more than a file of a pass; doing it
// at this pace keeps the window live without slowing the pass.
constexpr qint64 RefreshIntervalMs = 30;

// The mask lines as typed: a final empty line is not a mask.
std::vector<std::string> MaskLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    std::vector<std::string> masks;
    masks.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines)
        masks.push_back(line.toStdString());
    return masks;
}

int RunChooserModally(TFormDir& chooser) {
    return chooser.exec();
}

} // namespace

TFormPD::TFormPD(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TFormPD>()), m_runChooser(RunChooserModally) {
    m_ui->setupUi(this);
    setFont(FormFont(8));
    setStyleSheet(GroupBoxStyleSheet());
    m_ui->EditTime->setFont(FormFont(11));
    setWindowIcon(AppIcon());
    SetUpStatusBar();
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    // The design places Exit this far from the right edge; it keeps the gap.
    m_exitRightGap = width() - m_ui->Button1->geometry().right() - 1;
    m_ui->GBoxKontrol->installEventFilter(this);
    ConnectHandlers();
    m_ui->ButtonDAdd->setFocus();
    RunHandler([this] { FormCreate(); });
}

TFormPD::~TFormPD() = default;

void TFormPD::Shutdown() {
    hide();
    RunHandler([this] { FormDestroy(); });
    emit shutDown();
}

void TFormPD::FormCreate() {}

void TFormPD::FormDestroy() {}

void TFormPD::ButtonDAddClick() {
    if (!m_chooser)
        return;
    if (m_runChooser(*m_chooser) == QDialog::Accepted)
        AddPathItem(*m_ui->ListBoxDir, m_chooser->OpenFolder());
}

void TFormPD::ButtonDDelClick() {
    auto* list = m_ui->ListBoxDir;
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    if (selected.isEmpty() || list->count() == 0)
        return;
    delete list->takeItem(selected.front().row());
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

void TFormPD::SearchDuplicates() {
    if (m_passRunning)
        return; // one pass at a time
    auto* startOne = m_ui->ButtonSOne;
    auto* start = m_ui->ButtonStart;
    const bool startOneWasEnabled = startOne->isEnabled();
    const bool startWasEnabled = start->isEnabled();
    m_passRunning = true;
    startOne->setEnabled(false);
    start->setEnabled(false);
    const auto restore = qScopeGuard([&] {
        startOne->setEnabled(startOneWasEnabled);
        start->setEnabled(startWasEnabled);
        m_passRunning = false;
    });

    m_ui->ListBoxDubl->clear();
    m_pass = SearchResult{};
    const SearchInputs inputs = TakeInputs();
    m_sinceRefresh.invalidate();
    SearchResult result =
        RunSearchPass(inputs, [this](const std::string& text) { ShowProgress(text); });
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
    const auto* folders = m_ui->ListBoxDir;
    for (int i = 0; i < folders->count(); ++i)
        inputs.folders.push_back(PathOf(*folders->item(i)));
    inputs.masks = MaskLines(m_ui->MemoMask->toPlainText());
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
    return QWidget::eventFilter(watched, event);
}

} // namespace dupsweep::gui
