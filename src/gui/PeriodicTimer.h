// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include <functional>

namespace dupsweep::gui {

// The periodic mode's one-second timer. Tests put a driven one in its place
// and deliver the ticks themselves.
class PeriodicTimer {
  public:
    virtual ~PeriodicTimer() = default;

    // Switching on starts a full interval anew; on when on, or off when off,
    // changes nothing. Throws "Not enough timers available" when no timer can
    // be had.
    virtual void SwitchOn() = 0;
    virtual void SwitchOff() = 0;
    virtual bool IsOn() const = 0;

    void OnTick(std::function<void()> tick) { m_tick = std::move(tick); }

  protected:
    void Tick() const;

  private:
    std::function<void()> m_tick;
};

// The real one: a QTimer of 1000 ms.
class QtPeriodicTimer : public PeriodicTimer {
  public:
    QtPeriodicTimer();
    void SwitchOn() override;
    void SwitchOff() override { m_timer.stop(); }
    bool IsOn() const override { return m_timer.isActive(); }

  private:
    QTimer m_timer;
};

} // namespace dupsweep::gui
