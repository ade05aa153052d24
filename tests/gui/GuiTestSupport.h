#pragma once

#include "ErrorBox.h"

#include <QListWidget>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace dupsweep::test {

// Catches what the standard error box would show while it lives.
class ErrorBoxCatcher {
  public:
    struct Shown {
        QString caption;
        QString text;
    };
    ErrorBoxCatcher();
    ~ErrorBoxCatcher();
    const std::vector<Shown>& Boxes() const { return m_boxes; }

  private:
    std::vector<Shown> m_boxes;
    gui::ErrorBoxFn m_previous;
};

template <typename T> T* Child(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

// The bytes each entry of a list stands for.
std::vector<std::string> Paths(const QListWidget& list);

} // namespace dupsweep::test
