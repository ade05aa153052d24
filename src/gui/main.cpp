#include "FormLook.h"
#include "Settings.h"
#include "Startup.h"
#include "platform/OpenFileLimit.h"

#include <QApplication>

int main(int argc, char** argv) {
    dupsweep::RaiseOpenFileLimit(); // a pass holds a handle on each folder it reads from
    QApplication app(argc, argv);
    QApplication::setWindowIcon(dupsweep::gui::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("dupsweep"));
    return dupsweep::gui::RunApplication(dupsweep::SettingsFolder());
}
