#pragma once

#include <QString>

#include <functional>
#include <string>

namespace dupsweep::gui {

// Shows a plain message (no icon, one OK button) under the application
// title; replaceable so tests read the text instead of facing a modal box.
using MessageBoxFn = std::function<void(const QString& caption, const QString& text)>;

// Installs `box` and returns the one it replaces.
MessageBoxFn ReplaceMessageBox(MessageBoxFn box);

// `text` is bytes; its CR LF line breaks show as line breaks.
void ShowMessage(const std::string& text);

} // namespace dupsweep::gui
