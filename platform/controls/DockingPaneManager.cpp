/*
 * Creates the docking panes of a main window, gives them their configured sizes and saves or
 * restores the layout. Panes should exist before LoadStateFromString, since Qt restores docks by
 * object name. Sizing waits for the window's first show, which arrives through the event filter.
 */
#include "platform/controls/DockingPaneManager.h"

#include "platform/controls/DockingPane.h"

#include <QEvent>
#include <QMainWindow>

namespace controls {
namespace {

Qt::DockWidgetArea AreaOf(int direction)
{
    switch (direction) {
    case 1: return Qt::RightDockWidgetArea;
    case 2: return Qt::TopDockWidgetArea;
    case 3: return Qt::BottomDockWidgetArea;
    default: return Qt::LeftDockWidgetArea;
    }
}

} // namespace

DockingPaneManager::DockingPaneManager(QMainWindow* host) : QObject(host), m_host(host)
{
    m_host->installEventFilter(this);
}

bool DockingPaneManager::eventFilter(QObject* watched, QEvent* event)
{
    // The main window's layout gives a new dock only its minimum; the panes
    // get their configured size once the window is first shown.
    if (watched == m_host && event->type() == QEvent::Show && !m_fitted) {
        // Runs once only, so hiding and showing the window later keeps the sizes the user has
        // dragged.
        m_fitted = true;
        FitPanes(!m_restored);
    }
    return QObject::eventFilter(watched, event);
}

void DockingPaneManager::FitPanes(bool onlyShrunk)
{
    // resizeDocks pairs docks and sizes by position, so each pane and its size are appended
    // together.
    QList<QDockWidget*> wide, tall;
    QList<int> widths, heights;
    for (DockingPane* pane : m_panes) {
        if (pane->isFloating() || pane->isHidden())
            continue;
        const Qt::DockWidgetArea area = m_host->dockWidgetArea(pane);
        // Panes at the left or right are sized by width, those at the top or bottom by height.
        const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        const int wanted = side ? pane->Cx() : pane->Cy();
        const int now = side ? pane->width() : pane->height();
        // Skips panes without a configured size. With onlyShrunk, a pane that has at least half
        // its size is left alone: for 300 wanted, 150 is kept and 149 is resized.
        if (wanted <= 0 || (onlyShrunk && now * 2 >= wanted))
            continue;
        (side ? wide : tall) << pane;
        (side ? widths : heights) << wanted;
    }
    if (!wide.isEmpty())
        m_host->resizeDocks(wide, widths, Qt::Horizontal);
    if (!tall.isEmpty())
        m_host->resizeDocks(tall, heights, Qt::Vertical);
}

DockingPane* DockingPaneManager::CreatePane(long id, int cx, int cy, int direction, DockingPane* neighbour)
{
    auto* pane = new DockingPane(id, cx, cy, m_host);
    if (neighbour) {
        // Beside a neighbour, direction only picks the axis: 2 and 3 stack the panes, other values
        // put them side by side.
        const Qt::Orientation orientation = (direction == 2 || direction == 3) ? Qt::Vertical : Qt::Horizontal;
        m_host->splitDockWidget(neighbour, pane, orientation);
    } else {
        m_host->addDockWidget(AreaOf(direction), pane);
    }
    m_panes.push_back(pane);
    return pane;
}

DockingPane* DockingPaneManager::FindPane(long id) const
{
    for (auto* pane : m_panes)
        if (pane->Id() == id)
            return pane;
    return nullptr;
}

// The state covers the window's toolbars as well as its docks. The version 1 must match the one
// given to restoreState, which otherwise refuses the state.
QString DockingPaneManager::SaveStateToString() const { return QString::fromLatin1(m_host->saveState(1).toBase64()); }

bool DockingPaneManager::LoadStateFromString(const QString& state)
{
    // Strict decoding yields an empty array for text that is not Base64, so damaged input returns
    // false before the layout is touched.
    const QByteArray bytes = QByteArray::fromBase64(state.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (bytes.isEmpty())
        return false;
    m_restored = m_host->restoreState(bytes, 1);
    return m_restored;
}

void DockingPaneManager::SetAlphaDockingContext(bool on)
{
    m_alphaContext = on;
    m_host->setDockNestingEnabled(on);
}

} // namespace controls
