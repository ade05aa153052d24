#pragma once

#include <QString>
#include <QUrl>

#include <string>
#include <string_view>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;

namespace dupsweep::gui {

// Paths are bytes. A list entry shows them decoded and keeps the original
// bytes, so that a name that is not valid UTF-8 is still used exactly.
QString DisplayText(const std::string& bytes);

void AddPathItem(QListWidget& list, const std::string& path);

// The bytes an entry stands for: those it was added with, else its text.
std::string PathOf(const QListWidgetItem& item);

// The bytes of every entry, in list order.
std::vector<std::string> PathsOf(const QListWidget& list);

// The row of the selected entry, or -1 when none is selected.
int SelectedRow(const QListWidget& list);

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
