// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <string>

namespace dupsweep::gui {

// The text of the standard error box for a failure's message: a full stop is
// appended when the last character sorts after ".".
std::string ErrorBoxText(std::string message);

// The failure's message in the standard error box (a box of the kind Error,
// MessageBox.h), with the application title as caption.
void ShowErrorBox(const std::string& message);

// Runs an event handler; a failure that leaves it ends up in the error box and
// the program goes on.
void RunHandler(const std::function<void()>& handler);

// Connects a signal to a handler of `form` taking no arguments, through RunHandler.
template <typename Sender, typename Signal, typename Form>
void ConnectHandler(Sender* sender, Signal signal, Form* form, void (Form::*handler)()) {
    QObject::connect(sender, signal, form,
                     [form, handler] { RunHandler([&] { (form->*handler)(); }); });
}

} // namespace dupsweep::gui
