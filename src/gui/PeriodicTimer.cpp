// SPDX-License-Identifier: GPL-3.0-or-later
#include "PeriodicTimer.h"

#include <stdexcept>

namespace dupsweep::gui {

void PeriodicTimer::Tick() const {
    if (m_tick)
        m_tick();
}

QtPeriodicTimer::QtPeriodicTimer() {
    m_timer.setObjectName(QStringLiteral("Timer"));
    m_timer.setInterval(1000);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Tick(); });
}

void QtPeriodicTimer::SwitchOn() {
    if (m_timer.isActive())
        return;
    m_timer.start();
    // Qt refuses a timer only where no event dispatcher can register one; it
    // then gives the timer no number (0) but still calls it active.
    if (m_timer.timerId() <= 0) {
        m_timer.stop();
        throw std::runtime_error("Not enough timers available");
    }
}

} // namespace dupsweep::gui
