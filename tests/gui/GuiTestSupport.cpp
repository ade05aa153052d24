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
    std::vector<std::string> paths;
    for (int i = 0; i < list.count(); ++i)
        paths.push_back(gui::PathOf(*list.item(i)));
    return paths;
}

} // namespace dupsweep::test
