// SPDX-License-Identifier: GPL-3.0-or-later
#include "Startup.h"

#include "ErrorBox.h"
#include "GetNameDir.h"
#include "Main.h"
#include "platform/Environment.h"
#include "platform/TerminationSignals.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QSocketNotifier>

#include <memory>

namespace dupsweep::gui {

namespace {

// A termination signal ends the program as closing the window does. Quitting
// also ends a modal box's or chooser's loop; a pass under way runs to its end
// first. Where the system has no such signals for a window, the end of the
// session reaches it as the window closing.
void EndOnTerminationSignals(TFormPD& form, QObject& context, bool& ended) {
    const int fd = TerminationSignalPipe();
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &context);
    QObject::connect(notifier, &QSocketNotifier::activated, &context, [fd, &form, &ended] {
        if (!DrainTerminationSignals(fd))
            return;
        ended = true;
        form.close();
        QCoreApplication::quit();
    });
}

int Run(std::optional<std::string> settingsFolder, const StartedFn& started) {
    auto form = std::make_unique<TFormPD>(std::move(settingsFolder));
    auto chooser = std::make_unique<TFormDir>(form.get());
    form->AttachFolderChooser(chooser.get());
    QObject signalContext;
    bool endedBySignal = false;
    EndOnTerminationSignals(*form, signalContext, endedBySignal);
    // The session manager's quit closes the windows and ends the loop; what
    // follows the loop is the same shutdown in every case.
    form->show();
    if (started)
        started(*form, *chooser);
    const int status = QApplication::exec();
    form->AttachFolderChooser(nullptr);
    chooser.reset();
    form->Shutdown(endedBySignal ? TFormPD::EndedBy::Signal : TFormPD::EndedBy::User);
    return status;
}

} // namespace

int RunApplication(const StartedFn& started) {
    return Run(std::nullopt, started);
}

int RunApplication(const std::string& settingsFolder, const StartedFn& started) {
    return Run(settingsFolder, started);
}

std::string ConfigHomeSettingsFolder() {
    return SettingsFolderFor({}, EnvironmentValue("XDG_CONFIG_HOME"), EnvironmentValue("HOME"));
}

} // namespace dupsweep::gui
