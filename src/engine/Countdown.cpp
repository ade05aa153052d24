#include "Countdown.h"

#include "IntText.h"

#include <limits>

namespace dupsweep {

void Countdown::Start(std::string_view minutesText) {
    m_value = CountdownTicks(minutesText);
    m_running = true;
}

bool Countdown::Tick() {
    // Minutes 0 or below count on below zero and never bring a pass; the
    // count stops at the lowest value rather than wrap round to a positive one.
    if (m_value != std::numeric_limits<std::int32_t>::min())
        --m_value;
    return m_value == 0;
}

void Countdown::Restart(std::string_view minutesText) {
    m_value = CountdownTicks(minutesText);
}

} // namespace dupsweep
