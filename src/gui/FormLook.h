// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QIcon>

namespace dupsweep::gui {

// Tahoma where it is installed, else the system's sans at the same size.
QFont FormFont(int pointSize);

// Group boxes drawn as the forms were laid out: the title sits on the frame
// line, so a box's controls start 15 pixels below its top edge.
QString GroupBoxStyleSheet();

// The program's icon in all its sizes, for the application and every window.
QIcon AppIcon();

} // namespace dupsweep::gui
