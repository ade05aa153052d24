// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace dupsweep::gui {

// Every box the program shows is one of these: a plain message (no icon) or
// the standard error box. Both have one OK button.
enum class BoxKind { Message, Error };

// Shows a modal box; the one seam every box goes through, replaceable so tests
// read what would be shown instead of facing a modal box.
using MessageBoxFn = std::function<void(BoxKind kind, const QString& caption, const QString& text)>;

// Installs `box` and returns the one it replaces.
MessageBoxFn ReplaceMessageBox(MessageBoxFn box);

// The application title from the running executable's name: every box's caption.
QString ApplicationTitle();

// Shows `text` in a box of this kind under the application title.
void ShowBox(BoxKind kind, const QString& text);

// A plain message; `text` is bytes, and its CR LF line breaks show as line breaks.
void ShowMessage(const std::string& text);

} // namespace dupsweep::gui
