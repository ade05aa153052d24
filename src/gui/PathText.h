// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

#include <string>
#include <string_view>
#include <vector>

class QAbstractItemView;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;

namespace dupsweep::gui {

// Paths are bytes. A list entry shows them decoded and keeps the original
// bytes, so that a name that is not valid UTF-8 is still used exactly.
QString DisplayText(const std::string& bytes);

// The role under which an entry (of a list or a model) keeps its path's bytes.
constexpr int PathRole = Qt::UserRole;

// A path's bytes as the data of an entry (of a list or a choice box), and back.
QVariant PathData(const std::string& path);
std::string PathFromData(const QVariant& data);

// An entry showing the path, keeping its bytes.
void AddPathItem(QListWidget& list, const std::string& path);

// Keeps the bytes an entry stands for, whatever text it shows. They take the
// first user role (Qt::UserRole); other data of an entry goes above it.
void SetPathOf(QListWidgetItem& item, const std::string& path);

// The bytes an entry stands for: those it was given, else its text.
std::string PathOf(const QListWidgetItem& item);

// The bytes of every entry, in list order.
std::vector<std::string> PathsOf(const QListWidget& list);

// The row of the selected entry, or -1 when none is selected.
int SelectedRow(const QAbstractItemView& list);

// A file URL carrying the path's bytes exactly; a relative path is taken from
// the current folder.
QUrl FileUrl(const std::string& path);

// The mask box holds text with CR LF line breaks as bytes; the box itself
// shows lines. These convert between the two.
QString MaskBoxDisplay(std::string_view boxText);
std::string MaskBoxBytes(const QString& shown);

// The box's lines exactly as typed (unlike toPlainText, which turns
// non-breaking spaces into blanks).
QString TypedText(const QPlainTextEdit& box);

} // namespace dupsweep::gui
