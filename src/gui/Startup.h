#pragma once

#include <functional>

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
int RunApplication(const StartedFn& started = {});

} // namespace dupsweep::gui
