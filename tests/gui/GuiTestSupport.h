// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MessageBox.h"
#include "PeriodicTimer.h"

#include <QListView>
#include <QListWidget>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace dupsweep::test {

// Catches every box that would be shown while it lives, in the order shown.
class MessageBoxCatcher {
  public:
    struct Shown {
        gui::BoxKind kind;
        QString caption;
        QString text;
    };
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    const std::vector<Shown>& Boxes() const { return m_boxes; }
    // The kind of each box, in the same order.
    std::vector<gui::BoxKind> Kinds() const;

  private:
    std::vector<Shown> m_boxes;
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

// The same for a list view, as its model gives them.
std::vector<std::string> Paths(const QListView& view);

// A list view's number of rows, and a row's text and tooltip as shown.
int RowCount(const QListView& view);
QString TextAt(const QListView& view, int row);
QString ToolTipAt(const QListView& view, int row);

// Selects a row as a user does: shows the window, scrolls to the row and
// clicks it.
void ClickRow(QListView& view, int row);

} // namespace dupsweep::test
