#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>

namespace dupsweep::gui {

// Shows the standard error box; replaceable so tests see what would be shown
// without a modal box.
using ErrorBoxFn = std::function<void(const QString& caption, const QString& text)>;

// Installs `box` and returns the one it replaces.
ErrorBoxFn ReplaceErrorBox(ErrorBoxFn box);

// The application title from the running executable's name.
QString ApplicationTitle();

// The text of the standard error box for a failure's message: a full stop is
// appended when the last character sorts after ".".
std::string ErrorBoxText(std::string message);

// The failure's message, with the application title as caption.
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
