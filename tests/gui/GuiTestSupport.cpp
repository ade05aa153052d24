// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"

#include "PathText.h"

#include <QApplication>
#include <QMouseEvent>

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

std::vector<std::string> Paths(const QListView& view) {
    std::vector<std::string> paths;
    for (int row = 0; row < RowCount(view); ++row)
        paths.push_back(gui::PathFromData(view.model()->index(row, 0).data(gui::PathRole)));
    return paths;
}

int RowCount(const QListView& view) {
    return view.model()->rowCount();
}

QString TextAt(const QListView& view, int row) {
    return view.model()->index(row, 0).data(Qt::DisplayRole).toString();
}

QString ToolTipAt(const QListView& view, int row) {
    return view.model()->index(row, 0).data(Qt::ToolTipRole).toString();
}

void ClickRow(QListView& view, int row) {
    // Only a list on screen can be clicked; showing it also lays it out.
    view.window()->show();
    const QModelIndex index = view.model()->index(row, 0);
    view.scrollTo(index);
    const QRect rect = view.visualRect(index);
    if (!rect.isValid() || !view.viewport()->rect().contains(rect.center()))
        throw std::runtime_error("row " + std::to_string(row) + " is not in sight to be clicked");
    const QPointF at = rect.center();
    QWidget* viewport = view.viewport();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

} // namespace dupsweep::test
