// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageBox.h"

#include "PathText.h"
#include "text/AppTitle.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMessageBox>

namespace dupsweep::gui {

namespace {

// Sends each box through one replaceable function. ShowMessage and AskQuestion both go to ShowBox,
// which adds the application title and calls whatever CurrentMessageBox holds: the modal Qt box
// below until ReplaceMessageBox installs another. The caller waits for the answer, as the Qt boxes
// run their own event loop.
BoxAnswer ShowModalBox(BoxKind kind, const QString& caption, const QString& text) {
    // Over the window it answers, centred on it.
    if (kind == BoxKind::Question) {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::No);
        auto* dontAsk =
            new QCheckBox(QCoreApplication::translate("MessageBox", "Do not ask again"), &box);
        box.setCheckBox(dontAsk);
        const bool yes = box.exec() == QMessageBox::Yes;
        // Read while the box still lives, since it owns the check box; a tick counts with No as
        // well as with Yes.
        return {yes, dontAsk->isChecked()};
    }
    const auto icon = kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
    return {};
}

// Built on first use, so a replacement can be installed before any box has been shown.
MessageBoxFn& CurrentMessageBox() {
    static MessageBoxFn box = ShowModalBox;
    return box;
}

} // namespace

MessageBoxFn ReplaceMessageBox(MessageBoxFn box) {
    return std::exchange(CurrentMessageBox(), std::move(box));
}

QString ApplicationTitle() {
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationFilePath());
    return DisplayText(AppTitle(path.toStdString()));
}

BoxAnswer ShowBox(BoxKind kind, const QString& text) {
    return CurrentMessageBox()(kind, ApplicationTitle(), text);
}

void ShowMessage(const std::string& text) {
    QString shown = DisplayText(text);
    // Only the pair is replaced: a lone CR stays in the text.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ShowBox(BoxKind::Message, shown);
}

BoxAnswer AskQuestion(const QString& text) {
    return ShowBox(BoxKind::Question, text);
}

} // namespace dupsweep::gui
