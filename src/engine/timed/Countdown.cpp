// SPDX-License-Identifier: GPL-3.0-or-later
#include "timed/Countdown.h"

#include "text/IntText.h"

#include <limits>
#include <string>

namespace dupsweep {

namespace {

// A countdown from less than a minute never reaches its pass: refused like
// an invalid number.
std::int32_t TicksOfAtLeastAMinute(std::string_view minutesText) {
    if (StrToInt(minutesText) < 1)
        throw ConvertError("'" + std::string(minutesText) +
                           "' minutes is too short a time: the least is 1 minute");
    return CountdownTicks(minutesText);
}

} // namespace

void Countdown::Start(std::string_view minutesText) {
    m_value = TicksOfAtLeastAMinute(minutesText);
    m_running = true;
}

bool Countdown::Tick() {
    // A count that would go below zero (a Tick after a failed Restart)
    // stops at the lowest value rather than wrap round to a positive one.
    if (m_value != std::numeric_limits<std::int32_t>::min())
        --m_value;
    return m_value == 0;
}

void Countdown::Restart(std::string_view minutesText) {
    m_value = 0;
    m_value = TicksOfAtLeastAMinute(minutesText);
}

} // namespace dupsweep
