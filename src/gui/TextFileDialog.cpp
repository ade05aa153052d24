// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextFileDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>

namespace dupsweep::gui {

namespace {

const char* const EncodingSelectorName = "EncodingSelector";
const char* const EncodingLabelName = "EncodingLabel";

// Qt's own dialog lays itself out on a grid; the selector goes below the
// file type row, as the common dialogs place theirs.
void AddEncodingSelector(QFileDialog& dialog) {
    auto* selector = new QComboBox(&dialog);
    selector->setObjectName(QLatin1String(EncodingSelectorName));
    selector->addItems({QStringLiteral("ANSI"), QStringLiteral("ASCII"), QStringLiteral("Unicode"),
                        QStringLiteral("Big Endian Unicode"), QStringLiteral("UTF-8"),
                        QStringLiteral("UTF-7")});
    auto* label = new QLabel(&dialog);
    label->setObjectName(QLatin1String(EncodingLabelName));
    label->setBuddy(selector);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(selector, row, 1);
    }
}

} // namespace

QFileDialog* MakeTextFileDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                const QString& objectName) {
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(objectName);
    // The extra selector needs Qt's own dialog.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(mode);
    // Load takes a name that does not exist as well; reading it then fails
    // with the usual message.
    dialog->setFileMode(QFileDialog::AnyFile);
    // Each entry shows its pattern only; "*.*" stands for every file, also
    // one without a dot, as users know it.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters({QStringLiteral("*.mask (*.mask)"), QStringLiteral("*.* (*)")});
    dialog->setDefaultSuffix(QStringLiteral("mask"));
    AddEncodingSelector(*dialog);
    RetranslateTextFileDialog(*dialog);
    return dialog;
}

void RetranslateTextFileDialog(QFileDialog& dialog) {
    if (auto* label = dialog.findChild<QLabel*>(QLatin1String(EncodingLabelName)))
        label->setText(QCoreApplication::translate("TextFileDialog", "Encoding:"));
    if (auto* selector = EncodingSelector(dialog))
        selector->setToolTip(QCoreApplication::translate(
            "TextFileDialog", "Offered as other programs offer it: masks are read and written "
                              "as the bytes they are"));
}

QComboBox* EncodingSelector(QFileDialog& dialog) {
    return dialog.findChild<QComboBox*>(QLatin1String(EncodingSelectorName));
}

} // namespace dupsweep::gui
