// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormLook.h"

#include <QFontDatabase>

namespace dupsweep::gui {

QFont FormFont(int pointSize) {
    // Asked first because QFont accepts a missing family without complaint and substitutes
    // another.
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        return QFont(QStringLiteral("Tahoma"), pointSize);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

QString GroupBoxStyleSheet() {
    return QStringLiteral("QGroupBox { border: 1px solid palette(mid); margin-top: 6px; }"
                          "QGroupBox::title { subcontrol-origin: margin; left: 7px;"
                          " padding: 0 2px; }");
}

QIcon AppIcon() {
    QIcon icon;
    // Each file is added under its own size, such as dupsweep-16.png for 16 by 16, so that the
    // icon can choose a fitting one instead of scaling one picture for all uses.
    for (const int size : {16, 24, 32, 48, 64, 72, 96, 128})
        icon.addFile(QStringLiteral(":/icons/dupsweep-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace dupsweep::gui
