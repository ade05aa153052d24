#include "ErrorBox.h"

#include "AppTitle.h"
#include "PathText.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <exception>

namespace dupsweep::gui {

namespace {

void ShowModalErrorBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

ErrorBoxFn& CurrentErrorBox() {
    static ErrorBoxFn box = ShowModalErrorBox;
    return box;
}

} // namespace

ErrorBoxFn ReplaceErrorBox(ErrorBoxFn box) {
    return std::exchange(CurrentErrorBox(), std::move(box));
}

QString ApplicationTitle() {
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationFilePath());
    return DisplayText(AppTitle(path.toStdString()));
}

std::string ErrorBoxText(std::string message) {
    // The last byte decides: in UTF-8 every byte of a character beyond ASCII
    // is above ".", as that character itself is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

void ShowErrorBox(const std::string& message) {
    CurrentErrorBox()(ApplicationTitle(), DisplayText(ErrorBoxText(message)));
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
