// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HookedFileSystem.h"
#include "Main.h"
#include "MessageBox.h"
#include "PeriodicTimer.h"

#include <QAbstractItemView>
#include <QListWidget>
#include <QString>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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
    // The questions asked, in the order asked.
    std::vector<QString> Questions() const;
    // How every box is answered from now on; Yes, nothing ticked, unless told.
    void Answer(gui::BoxAnswer answer) { m_answer = answer; }

  private:
    std::vector<Shown> m_boxes;
    gui::BoxAnswer m_answer;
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

// Waits, handling the window's events, until the job of its worker (a pass,
// a deletion, the timed mode's pass and deletion) has ended and its outcome
// is shown; throws when none ends within a minute.
void AwaitWork(gui::TFormPD& form);

// Handles the window's events until `condition` holds: false when it has not
// within a minute.
bool Eventually(const std::function<bool()>& condition);

// Holds the window's worker at one step until the test lets it go, so that
// what the test does meanwhile happens at that very step, not by luck.
class Gate {
  public:
    // On the worker: says that it is held there, and waits to be let go (a
    // minute at most, so that a failing test ends).
    void Hold();
    // Handles the window's events until the worker is held; throws when it
    // is not within a minute.
    void AwaitHeld();
    void Release();

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

// A file system that holds a job at `gate` once: at the first read of the
// file `name` that starts at `offset` or after it, ...
std::unique_ptr<HookedFileSystem> HoldingAtRead(Gate& gate, std::string name,
                                                std::uint64_t offset = 0);
// ... or at the first `step` about `name` (a folder text, or a file name for
// a removal's steps).
std::unique_ptr<HookedFileSystem> HoldingAtStep(Gate& gate, HookedFileSystem::Step step,
                                                std::string name);

// Options.txt as the window wrote it, without its "geometry=" line: the
// place and size that the offscreen screen decides.
std::string OptionsWithoutGeometry(const std::string& path);

template <typename T> T* Child(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

// The bytes each entry of a list stands for.
std::vector<std::string> Paths(const QListWidget& list);

// The same for a view of the duplicate list, as its model gives them.
std::vector<std::string> Paths(const QAbstractItemView& view);

// A view's number of rows, and a row's text and tooltip in `column` as
// shown, and the reason a deletion kept a row's copy.
int RowCount(const QAbstractItemView& view);
QString TextAt(const QAbstractItemView& view, int row, int column = 0);
QString ToolTipAt(const QAbstractItemView& view, int row, int column = 0);
QString KeptReasonAt(const QAbstractItemView& view, int row);

// Selects a row as a user does: shows the window, scrolls to the row and
// clicks it.
void ClickRow(QAbstractItemView& view, int row);

} // namespace dupsweep::test
