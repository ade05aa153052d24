#pragma once

#include <QString>

#include <string>

class QListWidget;
class QListWidgetItem;

namespace dupsweep::gui {

// Paths are bytes. A list entry shows them decoded and keeps the original
// bytes, so that a name that is not valid UTF-8 is still used exactly.
QString DisplayText(const std::string& bytes);

void AddPathItem(QListWidget& list, const std::string& path);

// The bytes an entry stands for: those it was added with, else its text.
std::string PathOf(const QListWidgetItem& item);

} // namespace dupsweep::gui
