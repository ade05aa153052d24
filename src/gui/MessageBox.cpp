#include "MessageBox.h"

#include "ErrorBox.h"
#include "PathText.h"

#include <QApplication>
#include <QMessageBox>

namespace dupsweep::gui {

namespace {

void ShowModalMessageBox(const QString& caption, const QString& text) {
    // Over the window it answers, centred on it, as the error box is.
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

MessageBoxFn& CurrentMessageBox() {
    static MessageBoxFn box = ShowModalMessageBox;
    return box;
}

} // namespace

MessageBoxFn ReplaceMessageBox(MessageBoxFn box) {
    return std::exchange(CurrentMessageBox(), std::move(box));
}

void ShowMessage(const std::string& text) {
    QString shown = DisplayText(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    CurrentMessageBox()(ApplicationTitle(), shown);
}

} // namespace dupsweep::gui
