#include "PathText.h"

#include <QListWidget>

namespace dupsweep::gui {

namespace {
constexpr int PathRole = Qt::UserRole;
}

QString DisplayText(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void AddPathItem(QListWidget& list, const std::string& path) {
    auto* item = new QListWidgetItem(DisplayText(path), &list);
    item->setData(PathRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathOf(const QListWidgetItem& item) {
    const QVariant bytes = item.data(PathRole);
    if (bytes.isValid())
        return bytes.toByteArray().toStdString();
    return item.text().toStdString();
}

} // namespace dupsweep::gui
