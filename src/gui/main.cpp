// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormLook.h"
#include "Startup.h"
#include "platform/OpenFileLimit.h"
#include "settings/Settings.h"

#include <QApplication>

int main(int argc, char** argv) {
    dupsweep::RaiseOpenFileLimit(); // a pass holds a handle on each folder it reads from
    QApplication app(argc, argv);
    QApplication::setWindowIcon(dupsweep::gui::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("dupsweep"));
    // An installed window never writes beside itself: root running it would
    // write into the programs' folder. A build run from its build tree or a
    // portable copy keeps the executable's-folder rule.
#ifdef DUPSWEEP_CONFIG_HOME_ONLY
    return dupsweep::gui::RunApplication(dupsweep::gui::ConfigHomeSettingsFolder());
#else
    return dupsweep::gui::RunApplication(dupsweep::SettingsFolder());
#endif
}
