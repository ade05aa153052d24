#pragma once

#include "ErrorBox.h"
#include "MessageBox.h"
#include "PeriodicTimer.h"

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

// Catches the plain message boxes shown while it lives.
class MessageBoxCatcher {
  public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    const std::vector<ErrorBoxCatcher::Shown>& Boxes() const { return m_boxes; }

  private:
    std::vector<ErrorBoxCatcher::Shown> m_boxes;
    gui::MessageBoxFn m_previous;
};

// A periodic timer whose ticks the test delivers.
class DrivenTimer : public gui::PeriodicTimer {
  public:
    void SwitchOn() override;
    void SwitchOff() override { m_on = false; }
    bool IsOn() const override { return m_on; }

    // No timer to be had from now on.
    void Refuse() { m_refuse = true; }
    // One tick, as the real timer gives it only while on; false when off.
    bool Fire();

  private:
    bool m_on = false;
    bool m_refuse = false;
};

template <typename T> T* Child(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

// The bytes each entry of a list stands for.
std::vector<std::string> Paths(const QListWidget& list);

} // namespace dupsweep::test
