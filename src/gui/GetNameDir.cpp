// SPDX-License-Identifier: GPL-3.0-or-later
#include "GetNameDir.h"

#include "ErrorBox.h"
#include "FormLook.h"
#include "PathText.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/FolderText.h"
#include "text/CaseBlindOrder.h"
#include "ui_GetNameDir.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <filesystem>

namespace dupsweep::gui {

namespace {

constexpr int DepthRole = Qt::UserRole + 1; // above the path bytes (SetPathOf)
constexpr int IndentPx = 10;

// Draws each folder entry indented by its depth below the root.
class IndentDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented(option);
        indented.rect.adjust(index.data(DepthRole).toInt() * IndentPx, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

// Names of the entries of one kind in `folder`, in the case-blind order.
std::vector<std::string> NamesIn(const std::string& folder, EntryKind kind) {
    std::vector<std::string> names;
    const Wanted wanted{kind == EntryKind::File, kind == EntryKind::Directory};
    for (auto& entry : ListGivenFolder(WithSeparator(folder), "*.*", wanted)) {
        if (entry.kind == kind)
            names.push_back(std::move(entry.name));
    }
    const auto& order = CaseBlindOrder::Instance();
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return order.Compare(a, b) < 0; });
    return names;
}

QListWidgetItem* AddEntry(QListWidget& list, const QIcon& icon, int depth, const std::string& name,
                          const std::string& path) {
    auto* item = new QListWidgetItem(icon, DisplayText(name), &list);
    item->setData(DepthRole, depth);
    SetPathOf(*item, path);
    return item;
}

// Where a newcomer's folders are; the process's current folder is whatever
// the desktop started it in.
std::string StartFolder() {
    const auto home = EnvironmentValue("HOME");
    if (home && RootLength(*home) > 0) {
        try {
            CheckFolderOpens(*home);
            return *home;
        } catch (const std::exception&) {
        }
    }
    return DefaultRoot();
}

// A typed or pasted path as a folder text: blanks around it dropped (a pasted
// line often brings them), taken from `openFolder` when relative, "." and
// ".." resolved and no separator at its end.
std::string TypedFolder(const std::string& openFolder, const QString& typed) {
    std::string text = typed.trimmed().toUtf8().toStdString();
    if (RootLength(text) == 0)
        text = JoinFolder(openFolder, text);
    std::filesystem::path path = std::filesystem::path(text).lexically_normal();
    if (!path.has_filename() && path != path.root_path())
        path = path.parent_path();
    return path.string();
}

} // namespace

TFormDir::TFormDir(QWidget* parent, VolumeSource volumes)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_ui(std::make_unique<Ui::TFormDir>()), m_volumes(std::move(volumes)),
      m_openFolder(StartFolder()) {
    m_ui->setupUi(this);
    setFont(FormFont(8));
    setStyleSheet(GroupBoxStyleSheet());
    setWindowIcon(AppIcon());
    m_ui->DirectoryListBoxMy->setIconSize(QSize(16, 16));
    m_ui->DirectoryListBoxMy->setItemDelegate(new IndentDelegate(m_ui->DirectoryListBoxMy));
    m_ui->DirectoryListBoxMy->installEventFilter(this);
    m_ui->DirectoryListBoxMy->viewport()->installEventFilter(this);
    connect(m_ui->DirectoryListBoxMy, &QListWidget::itemClicked, this,
            [this](const QListWidgetItem* item) { EntryOpened(item); });
    connect(m_ui->EditDir, &QLineEdit::returnPressed, this, [this] { EnterTyped(); });
    connect(m_ui->DriveComboBoxMy, &QComboBox::activated, this,
            [this](int index) { VolumeChosen(index); });
    connect(m_ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    FillVolumes();
    ShowOpenFolder();
    // Neither button is a default one: Enter in the list opens a folder, and
    // never adds the last one again.
    m_ui->Button1->setAutoDefault(false);
    m_ui->Button2->setAutoDefault(false);
}

TFormDir::~TFormDir() = default;

void TFormDir::EnterFolder(const std::string& folder) {
    CheckFolderOpens(folder);
    m_openFolder = folder;
    ShowOpenFolder();
}

void TFormDir::StartIn(const std::string& folder) {
    try {
        EnterFolder(folder);
    } catch (const std::exception&) {
    }
}

void TFormDir::accept() {
    if (m_ui->EditDir->isModified() && !EnterTyped())
        return;
    QDialog::accept();
}

bool TFormDir::EnterTyped() {
    auto* edit = m_ui->EditDir;
    if (edit->text().trimmed().isEmpty()) {
        ShowChosen(); // nothing typed: the open folder stays chosen
        return true;
    }
    const std::string folder = TypedFolder(m_openFolder, edit->text());
    bool entered = false;
    RunHandler([&] {
        EnterFolder(folder);
        entered = true;
    });
    return entered;
}

bool TFormDir::eventFilter(QObject* watched, QEvent* event) {
    // The first click of a double-click has opened the folder already; the
    // second would open whatever the refilled list put under the pointer.
    if (watched == m_ui->DirectoryListBoxMy->viewport() &&
        event->type() == QEvent::MouseButtonDblClick)
        return true;
    if (watched == m_ui->DirectoryListBoxMy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (const auto* item = m_ui->DirectoryListBoxMy->currentItem())
                EntryOpened(item);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormDir::showEvent(QShowEvent* event) {
    ShowOpenFolder(); // the folder may have changed since the last use
    QDialog::showEvent(event);
    // Each opening starts in the folder list, where the arrow keys browse.
    m_ui->DirectoryListBoxMy->setFocus();
}

void TFormDir::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        ShowChosenTip(); // a path being typed stays
    }
    QDialog::changeEvent(event);
}

void TFormDir::FillVolumes() {
    auto* combo = m_ui->DriveComboBoxMy;
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const MountedVolume& volume : m_volumes()) {
        QString text = DisplayText(volume.mountPoint);
        if (!volume.label.empty())
            text += QStringLiteral(" [") + DisplayText(volume.label) + QLatin1Char(']');
        combo->addItem(icon, text, PathData(volume.mountPoint));
    }
}

void TFormDir::VolumeChosen(int index) {
    const std::string mountPoint = PathFromData(m_ui->DriveComboBoxMy->itemData(index));
    RunHandler([&] { EnterFolder(mountPoint); });
}

void TFormDir::EntryOpened(const QListWidgetItem* item) {
    if (!item)
        return;
    const std::string folder = PathOf(*item);
    RunHandler([&] { EnterFolder(folder); });
}

void TFormDir::ShowOpenFolder() {
    FillFolderList();
    FillFileList();
    ShowChosen();
    SelectVolumeOf(m_openFolder);
}

void TFormDir::FillFolderList() {
    auto* list = m_ui->DirectoryListBoxMy;
    list->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const auto chain = FoldersDownTo(m_openFolder);
    int depth = 0;
    QListWidgetItem* current = nullptr;
    for (const std::string& folder : chain)
        current = AddEntry(*list, open, depth++, LastFolderName(folder), folder);
    for (const std::string& name : NamesIn(m_openFolder, EntryKind::Directory))
        AddEntry(*list, closed, depth, name, JoinFolder(m_openFolder, name));
    list->setCurrentItem(current);
}

void TFormDir::FillFileList() {
    auto* list = m_ui->FileListBoxMy;
    list->clear();
    for (const std::string& name : NamesIn(m_openFolder, EntryKind::File))
        list->addItem(DisplayText(name));
}

void TFormDir::ShowChosen() {
    // Decoded for the eye only; OpenFolder() keeps the bytes, and an edit
    // left unmodified chooses them.
    auto* edit = m_ui->EditDir;
    const QString full = DisplayText(m_openFolder);
    edit->setText(full); // the cursor at the end shows the last names
    ShowChosenTip();
}

void TFormDir::ShowChosenTip() {
    m_ui->EditDir->setToolTip(tr("The folder Accept adds: type or paste a path, Enter opens it") +
                              QLatin1Char('\n') + DisplayText(m_openFolder));
}

void TFormDir::SelectVolumeOf(const std::string& folder) {
    auto* combo = m_ui->DriveComboBoxMy;
    int best = -1;
    std::size_t bestLength = 0;
    for (int i = 0; i < combo->count(); ++i) {
        const std::string mountPoint = PathFromData(combo->itemData(i));
        const bool contains = folder == mountPoint || folder.starts_with(WithSeparator(mountPoint));
        if (contains && mountPoint.size() >= bestLength) {
            best = i;
            bestLength = mountPoint.size();
        }
    }
    if (best >= 0)
        combo->setCurrentIndex(best);
}

} // namespace dupsweep::gui
