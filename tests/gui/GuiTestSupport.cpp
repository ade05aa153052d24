// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"

#include "DuplicateListModel.h"
#include "PathText.h"
#include "TempTree.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <stdexcept>

namespace dupsweep::test {

// Puts the catcher's own function in place of the one that shows boxes and keeps the function it
// replaced. The lambda holds `this`, so the object must stay at one address while it is installed.
// The box list and the answer are declared before m_previous, so both are ready before a box can
// arrive.
MessageBoxCatcher::MessageBoxCatcher()
    : m_previous(gui::ReplaceMessageBox(
          [this](gui::BoxKind kind, const QString& caption, const QString& text) {
              m_boxes.push_back({kind, caption, text});
              return m_answer;
          })) {}

// Without this a later box would call into a destroyed catcher. Nested catchers must end in the
// reverse order of their making, or an ended one is put back.
MessageBoxCatcher::~MessageBoxCatcher() {
    gui::ReplaceMessageBox(std::move(m_previous));
}

std::vector<gui::BoxKind> MessageBoxCatcher::Kinds() const {
    std::vector<gui::BoxKind> kinds;
    std::transform(m_boxes.begin(), m_boxes.end(), std::back_inserter(kinds),
                   [](const Shown& box) { return box.kind; });
    return kinds;
}

std::vector<QString> MessageBoxCatcher::Questions() const {
    std::vector<QString> asked;
    for (const Shown& box : m_boxes) {
        if (box.kind == gui::BoxKind::Question)
            asked.push_back(box.text);
    }
    return asked;
}

// A refusal throws before m_on changes, so a timer that was off stays off and Fire() then delivers
// nothing.
void DrivenTimer::SwitchOn() {
    if (m_refuse)
        throw std::runtime_error("Not enough timers available");
    m_on = true;
}

// The state is looked at before the tick: true means that a tick was delivered, even if handling
// it switched the timer off.
bool DrivenTimer::Fire() {
    if (!m_on)
        return false;
    Tick();
    return true;
}

void AwaitWork(gui::TFormPD& form) {
    // The spy listens before Working() is first asked, so a job ending in between is not missed.
    QSignalSpy done(&form, &gui::TFormPD::workDone);
    while (form.Working()) {
        // Working() is asked again after a timeout, so a job that has ended by then is not
        // reported as stuck. The minute counts anew for each wait.
        if (!done.wait(60'000) && form.Working())
            throw std::runtime_error("the window's job did not end within a minute");
    }
}

bool Eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 60'000);
}

void Gate::Hold() {
    std::unique_lock lock(m_mutex);
    m_held = true;
    m_changed.notify_all();
    // The wait lets go of the mutex, so AwaitHeld() and Release() can take it meanwhile. If
    // Release() came first, the predicate already holds and the wait returns at once. Neither flag
    // is ever reset, so each hold needs a new Gate.
    m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_released; });
}

void Gate::AwaitHeld() {
    // Polls instead of waiting on m_changed: a blocked window thread could not handle the events
    // that the job may need to get this far.
    const bool held = Eventually([this] {
        std::lock_guard lock(m_mutex);
        return m_held;
    });
    if (!held)
        throw std::runtime_error("the window's job did not reach the gate within a minute");
}

void Gate::Release() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

std::unique_ptr<HookedFileSystem> HoldingAtRead(Gate& gate, std::string name,
                                                std::uint64_t offset) {
    // Shared, because the function is copyable and each matching file opened gets a fault function
    // of its own: one flag for all of them makes the hold happen once. The gate is held by
    // reference and must outlive the file system.
    auto once = std::make_shared<std::atomic<bool>>(false);
    return std::make_unique<HookedFileSystem>(
        [](HookedFileSystem::Step, std::string_view, std::string_view) {},
        [&gate, name = std::move(name), offset, once](std::string_view opened, ReadOnlyFile& file) {
            if (opened != name)
                return;
            file.SetReadFault(
                [&gate, offset, once](std::uint64_t at) -> std::optional<SystemError> {
                    // The offset is compared first, so earlier reads do not use up the single
                    // hold: with offset 4096, a read at 0 passes and the next at 4096 is held.
                    if (at >= offset && !once->exchange(true))
                        gate.Hold();
                    return std::nullopt;
                });
        });
}

std::unique_ptr<HookedFileSystem> HoldingAtStep(Gate& gate, HookedFileSystem::Step step,
                                                std::string name) {
    auto once = std::make_shared<std::atomic<bool>>(false);
    return std::make_unique<HookedFileSystem>(
        [&gate, step, name = std::move(name),
         once](HookedFileSystem::Step at, std::string_view folder, std::string_view file) {
            if (at == step && (folder == name || file == name) && !once->exchange(true))
                gate.Hold();
        });
}

std::vector<std::string> Paths(const QListWidget& list) {
    return gui::PathsOf(list);
}

std::vector<std::string> Paths(const QAbstractItemView& view) {
    std::vector<std::string> paths;
    for (int row = 0; row < RowCount(view); ++row)
        paths.push_back(gui::PathFromData(view.model()->index(row, 0).data(gui::PathRole)));
    return paths;
}

int RowCount(const QAbstractItemView& view) {
    return view.model()->rowCount();
}

QString TextAt(const QAbstractItemView& view, int row, int column) {
    return view.model()->index(row, column).data(Qt::DisplayRole).toString();
}

QString ToolTipAt(const QAbstractItemView& view, int row, int column) {
    return view.model()->index(row, column).data(Qt::ToolTipRole).toString();
}

QString KeptReasonAt(const QAbstractItemView& view, int row) {
    return view.model()->index(row, 0).data(gui::DuplicateListModel::KeptReasonRole).toString();
}

std::string OptionsWithoutGeometry(const std::string& path) {
    std::string bytes = ReadAll(path);
    const std::size_t at = bytes.find("geometry=");
    // Counts at the start of a line only; the same letters inside another line stay. The erased
    // span runs through the line's '\n', so the lines around it join without a gap.
    if (at != std::string::npos && (at == 0 || bytes[at - 1] == '\n'))
        bytes.erase(at, bytes.find('\n', at) + 1 - at);
    return bytes;
}

void ClickRow(QAbstractItemView& view, int row) {
    // Only a list on screen can be clicked; showing it also lays it out.
    view.window()->show();
    const QModelIndex index = view.model()->index(row, 0);
    view.scrollTo(index);
    const QRect rect = view.visualRect(index);
    // A row scrolled out or without a place in the layout would send the click elsewhere, so it
    // throws instead.
    if (!rect.isValid() || !view.viewport()->rect().contains(rect.center()))
        throw std::runtime_error("row " + std::to_string(row) + " is not in sight to be clicked");
    const QPointF at = rect.center();
    QWidget* viewport = view.viewport();
    // Both events go to the viewport, whose coordinates visualRect() uses. On the release the
    // button is no longer among those held down, hence NoButton.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

} // namespace dupsweep::test
