// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace dupsweep::gui {

// Every box the program shows is one of these: a plain message (no icon) or
// the standard error box, both with one OK button; or a question with Yes
// and No and a "Do not ask again" check box.
enum class BoxKind { Message, Error, Question };

// What the user answered a box: Yes (OK, for a box with nothing else to
// answer) or No, and whether the question's check box was ticked.
struct BoxAnswer {
    bool yes = true;
    bool dontAskAgain = false;
};

// Shows a modal box; the one seam every box goes through, replaceable so tests
// read what would be shown, and answer it, instead of facing a modal box.
using MessageBoxFn =
    std::function<BoxAnswer(BoxKind kind, const QString& caption, const QString& text)>;

// Installs `box` and returns the one it replaces.
MessageBoxFn ReplaceMessageBox(MessageBoxFn box);

// The application title from the running executable's name: every box's caption.
QString ApplicationTitle();

// Shows `text` in a box of this kind under the application title.
BoxAnswer ShowBox(BoxKind kind, const QString& text);

// A plain message; `text` is bytes, and its CR LF line breaks show as line breaks.
void ShowMessage(const std::string& text);

// Asks `text`; No is the answer a stray Enter gives.
BoxAnswer AskQuestion(const QString& text);

} // namespace dupsweep::gui
