// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorBox.h"

#include "MessageBox.h"
#include "PathText.h"

#include <exception>

namespace dupsweep::gui {

std::string ErrorBoxText(std::string message) {
    // The last byte decides: in UTF-8 every byte of a character beyond ASCII
    // is above ".", as that character itself is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

void ShowErrorBox(const std::string& message) {
    ShowBox(BoxKind::Error, DisplayText(ErrorBoxText(message)));
}

void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
    } catch (...) {
        ShowErrorBox("Unknown failure");
    }
}

} // namespace dupsweep::gui
