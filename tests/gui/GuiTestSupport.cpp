// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"

#include "PathText.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace dupsweep::test {

MessageBoxCatcher::MessageBoxCatcher()
    : m_previous(gui::ReplaceMessageBox(
          [this](gui::BoxKind kind, const QString& caption, const QString& text) {
              m_boxes.push_back({kind, caption, text});
          })) {}

MessageBoxCatcher::~MessageBoxCatcher() {
    gui::ReplaceMessageBox(std::move(m_previous));
}

std::vector<gui::BoxKind> MessageBoxCatcher::Kinds() const {
    std::vector<gui::BoxKind> kinds;
    std::transform(m_boxes.begin(), m_boxes.end(), std::back_inserter(kinds),
                   [](const Shown& box) { return box.kind; });
    return kinds;
}

void DrivenTimer::SwitchOn() {
    if (m_refuse)
        throw std::runtime_error("Not enough timers available");
    m_on = true;
}

bool DrivenTimer::Fire() {
    if (!m_on)
        return false;
    Tick();
    return true;
}

std::vector<std::string> Paths(const QListWidget& list) {
    return gui::PathsOf(list);
}

} // namespace dupsweep::test
