#include "GuiTestSupport.h"

#include "PathText.h"

namespace dupsweep::test {

ErrorBoxCatcher::ErrorBoxCatcher()
    : m_previous(gui::ReplaceErrorBox([this](const QString& caption, const QString& text) {
          m_boxes.push_back({caption, text});
      })) {}

ErrorBoxCatcher::~ErrorBoxCatcher() {
    gui::ReplaceErrorBox(std::move(m_previous));
}

std::vector<std::string> Paths(const QListWidget& list) {
    return gui::PathsOf(list);
}

} // namespace dupsweep::test
