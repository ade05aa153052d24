// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusPanel.h"

#include <QPainter>

namespace dupsweep::gui {

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// A text too long for the panel is cut short on screen; the tooltip holds it whole.
void StatusPanel::setText(const QString& text) {
    m_text = text;
    ShowTip();
    update();
}

void StatusPanel::SetHint(const QString& hint) {
    m_hint = hint;
    ShowTip();
}

void StatusPanel::ShowTip() {
    setToolTip(m_text.isEmpty() ? m_hint : m_text);
}

QSize StatusPanel::sizeHint() const {
    return {50, fontMetrics().height() + 2 * frameWidth() + 2};
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(TextMargin, 0, -TextMargin, 0);
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, area.width()));
}

} // namespace dupsweep::gui
