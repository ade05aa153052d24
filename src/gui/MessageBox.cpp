// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageBox.h"

#include "PathText.h"
#include "text/AppTitle.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

namespace dupsweep::gui {

namespace {

void ShowModalBox(BoxKind kind, const QString& caption, const QString& text) {
    // Over the window it answers, centred on it.
    const auto icon = kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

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

void ShowBox(BoxKind kind, const QString& text) {
    CurrentMessageBox()(kind, ApplicationTitle(), text);
}

void ShowMessage(const std::string& text) {
    QString shown = DisplayText(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ShowBox(BoxKind::Message, shown);
}

} // namespace dupsweep::gui
