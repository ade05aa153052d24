// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace dupsweep::gui {

class TFormPD;
class TFormDir;

// Called once both windows exist and the main one is shown, before the
// message loop starts: where tests and benchmarks take over.
using StartedFn = std::function<void(TFormPD& form, TFormDir& chooser)>;

// The program's life: the main window (its FormCreate last), the hidden
// folder chooser, the message loop until the window closes or a termination
// signal arrives, then the chooser's and the main window's end (FormDestroy).
// Needs a QApplication. Returns the loop's exit status.
// This one keeps no settings between runs.
int RunApplication(const StartedFn& started = {});

// The same, with the folder list and the masks kept in `settingsFolder`.
int RunApplication(const std::string& settingsFolder, const StartedFn& started = {});

// The settings folder of an installed window: $XDG_CONFIG_HOME/dupsweep, or
// ~/.config/dupsweep without it, never the executable's folder.
std::string ConfigHomeSettingsFolder();

} // namespace dupsweep::gui
