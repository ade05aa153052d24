#pragma once

#include <string>
#include <string_view>

namespace dupsweep {

// The title the program shows in its taskbar entry and message boxes: the
// executable's file name without its folder, cut off at its first dot, with
// every letter after the first in lower case. Bytes that are not UTF-8 are
// kept as they are.
std::string AppTitle(std::string_view executablePath);

// The text of the standard error box for a failure's message: a full stop is
// appended when the last character sorts after ".".
std::string ErrorBoxText(std::string message);

} // namespace dupsweep
