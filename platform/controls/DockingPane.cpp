/*
 * Turns the configured id, size and option bits of a pane into dock widget settings.
 */
#include "platform/controls/DockingPane.h"

namespace controls {

DockingPane::DockingPane(long id, int cx, int cy, QWidget* parent) : QDockWidget(parent), m_id(id), m_cx(cx), m_cy(cy)
{
    // QMainWindow matches docks to a saved layout by object name, so ids must be unique and stay
    // the same between runs.
    setObjectName(QStringLiteral("DockingPane.%1").arg(id));
}

void DockingPane::SetOptions(int options)
{
    m_options = options;
    // Starts from the full set, so a cleared bit gives its feature back; options 5 leaves only
    // moving.
    DockWidgetFeatures features = DockWidgetMovable | DockWidgetClosable | DockWidgetFloatable;
    if (options & 1)
        features &= ~DockWidgetClosable;
    if (options & 4)
        features &= ~DockWidgetFloatable;
    setFeatures(features);
}

void DockingPane::SetHandle(QWidget* form) { setWidget(form); }

QSize DockingPane::sizeHint() const
{
    QSize hint = QDockWidget::sizeHint();
    if (m_cx > 0)
        hint.setWidth(m_cx);
    if (m_cy > 0)
        hint.setHeight(m_cy);
    return hint;
}

} // namespace controls
