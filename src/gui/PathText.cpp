// SPDX-License-Identifier: GPL-3.0-or-later
#include "PathText.h"

#include "platform/FolderText.h"
#include "platform/Folders.h"

#include <QAbstractItemView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <exception>

namespace dupsweep::gui {

// Converts between paths or mask text as bytes and what Qt widgets show. Decoding to QString loses
// bytes that are not UTF-8, so list entries carry the original bytes beside their text:
// AddPathItem and SetPathOf store them under PathRole, and PathOf and PathsOf read them back. The
// mask box functions translate line breaks instead.
QString DisplayText(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QVariant PathData(const std::string& path) {
    return QByteArray(path.data(), static_cast<qsizetype>(path.size()));
}

std::string PathFromData(const QVariant& data) {
    return data.toByteArray().toStdString();
}

void AddPathItem(QListWidget& list, const std::string& path) {
    // Giving the list as parent appends the entry and hands its ownership to the list.
    auto* item = new QListWidgetItem(DisplayText(path), &list);
    SetPathOf(*item, path);
}

void SetPathOf(QListWidgetItem& item, const std::string& path) {
    item.setData(PathRole, PathData(path));
}

std::string PathOf(const QListWidgetItem& item) {
    const QVariant bytes = item.data(PathRole);
    // Stored empty bytes are still a valid value, so an entry given an empty path yields that and
    // not its text.
    if (bytes.isValid())
        return PathFromData(bytes);
    return item.text().toStdString();
}

std::vector<std::string> PathsOf(const QListWidget& list) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        paths.push_back(PathOf(*list.item(i)));
    return paths;
}

// The view must have its model set, as it has no selection model before.
int SelectedRow(const QAbstractItemView& list) {
    const QModelIndexList selected = list.selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.front().row();
}

QUrl FileUrl(const std::string& path) {
    // Starts as the path itself, so a failure below leaves a usable value.
    std::string absolute = path;
    if (RootLength(path) == 0) {
        try {
            absolute = JoinFolder(CurrentFolder(), path);
        } catch (const std::exception&) {
            // the current folder was removed under us: the path as it is
        }
    }
    // Percent-encoding keeps bytes that are not UTF-8 as they are.
    const std::string url = "file://" + FileUrlPath(absolute);
    return QUrl::fromEncoded(QByteArray(url.data(), static_cast<qsizetype>(url.size())),
                             QUrl::StrictMode);
}

QString MaskBoxDisplay(std::string_view boxText) {
    QString shown = QString::fromUtf8(boxText.data(), static_cast<qsizetype>(boxText.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

std::string MaskBoxBytes(const QString& shown) {
    QByteArray bytes = shown.toUtf8();
    // Expects bare LF breaks: "a\nb" becomes the four bytes a, CR, LF, b, while a CR already there
    // would be doubled.
    bytes.replace("\n", "\r\n");
    return bytes.toStdString();
}

QString TypedText(const QPlainTextEdit& box) {
    QStringList lines;
    // Each block is one line. An empty box has one empty block and gives an empty string; a final
    // line break gives a last empty block, so join keeps it.
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
        lines.push_back(block.text());
    return lines.join(QLatin1Char('\n'));
}

} // namespace dupsweep::gui
