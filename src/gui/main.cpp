#include "FormLook.h"
#include "Settings.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(dupsweep::gui::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("dupsweep"));
    return dupsweep::gui::RunApplication(dupsweep::SettingsFolder());
}
