#include "FormLook.h"
#include "Settings.h"
#include "Startup.h"
#include "platform/Environment.h"

#include <QApplication>

namespace {

// An installed window never writes beside itself (root running it would
// write into the programs' folder): its settings live in
// $XDG_CONFIG_HOME/dupsweep only. A build run from its build tree or a
// portable copy keeps the executable's-folder rule.
std::string WindowSettingsFolder() {
#ifdef DUPSWEEP_CONFIG_HOME_ONLY
    return dupsweep::SettingsFolderFor({}, dupsweep::EnvironmentValue("XDG_CONFIG_HOME"),
                                       dupsweep::EnvironmentValue("HOME"));
#else
    return dupsweep::SettingsFolder();
#endif
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(dupsweep::gui::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("dupsweep"));
    return dupsweep::gui::RunApplication(WindowSettingsFolder());
}
