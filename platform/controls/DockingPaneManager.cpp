#include "platform/controls/DockingPaneManager.h"

#include "platform/controls/DockingPane.h"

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

DockingPaneManager::DockingPaneManager(QMainWindow* host)
    : QObject(host)
    , m_host(host)
{
}

DockingPane* DockingPaneManager::CreatePane(long id, int cx, int cy, int direction, DockingPane* neighbour)
{
    auto* pane = new DockingPane(id, cx, cy, m_host);
    if (neighbour) {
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

QString DockingPaneManager::SaveStateToString() const
{
    return QString::fromLatin1(m_host->saveState(1).toBase64());
}

bool DockingPaneManager::LoadStateFromString(const QString& state)
{
    const QByteArray bytes = QByteArray::fromBase64(state.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (bytes.isEmpty())
        return false;
    return m_host->restoreState(bytes, 1);
}

void DockingPaneManager::SetAlphaDockingContext(bool on)
{
    m_alphaContext = on;
    m_host->setDockNestingEnabled(on);
}

} // namespace controls
