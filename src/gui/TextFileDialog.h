// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>

class QComboBox;

namespace dupsweep::gui {

// The dialog that Load and Save of the masks show: mask files offered first,
// then every file, and an "Encoding:" selector. The selector is there for
// users who expect it; mask files are bytes and are never converted. The
// dialog lives as long as its window, so it opens with the filter chosen last.
QFileDialog* MakeTextFileDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                const QString& objectName);

// The encoding selector of such a dialog.
QComboBox* EncodingSelector(QFileDialog& dialog);

// Our texts of such a dialog in the language now in use; Qt's own retranslate
// themselves.
void RetranslateTextFileDialog(QFileDialog& dialog);

} // namespace dupsweep::gui
