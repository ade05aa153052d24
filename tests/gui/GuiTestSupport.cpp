#include "GuiTestSupport.h"

#include "PathText.h"

#include <stdexcept>

namespace dupsweep::test {

ErrorBoxCatcher::ErrorBoxCatcher()
    : m_previous(gui::ReplaceErrorBox([this](const QString& caption, const QString& text) {
          m_boxes.push_back({caption, text});
      })) {}

ErrorBoxCatcher::~ErrorBoxCatcher() {
    gui::ReplaceErrorBox(std::move(m_previous));
}

MessageBoxCatcher::MessageBoxCatcher()
    : m_previous(gui::ReplaceMessageBox([this](const QString& caption, const QString& text) {
          m_boxes.push_back({caption, text});
      })) {}

MessageBoxCatcher::~MessageBoxCatcher() {
    gui::ReplaceMessageBox(std::move(m_previous));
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
