// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QString>

namespace dupsweep::gui {

// One panel of the status bar. Setting its text only stores it and marks the
// panel for painting, so a pass can report every file cheaply.
class StatusPanel : public QFrame {
  public:
    explicit StatusPanel(QWidget* parent = nullptr);

    void setText(const QString& text);
    // What the panel is for: its tooltip while it shows no text.
    void SetHint(const QString& hint);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  public:
    static constexpr int TextMargin = 3; // either side of the text

  private:
    void ShowTip();

    QString m_text;
    QString m_hint;
};

} // namespace dupsweep::gui
