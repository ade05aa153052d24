// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace dupsweep {

// The periodic mode's count of ticks left until the next timed pass. The
// window owns the timer and the buttons; this holds the numbers and whether a
// Stop has been asked for since the last Start.
class Countdown {
  public:
    // Reads the minutes and counts from minutes x 60. An invalid text, or
    // fewer minutes than 1, throws before anything changes, so the mode does
    // not start.
    void Start(std::string_view minutesText);
    // Leaves the value as it is: it is shown until the next Start's first tick.
    void Stop() { m_running = false; }
    // Lowers the count by one; true when it has just reached 0 and a timed
    // pass is due.
    bool Tick();
    // After a timed pass: counts again from the minutes as they read now. An
    // invalid text, or fewer minutes than 1, throws and leaves the count at 0.
    void Restart(std::string_view minutesText);

    std::int32_t Value() const { return m_value; }
    // False once Stop was pressed: a timed pass under way then deletes nothing.
    bool Running() const { return m_running; }

  private:
    std::int32_t m_value = 0;
    bool m_running = false;
};

} // namespace dupsweep
