#include "library/foundation/TreeViewHelper.h"

#include <QAbstractScrollArea>

namespace foundation {

TreeViewHelper::TreeViewHelper(QObject* parent) : QObject(parent) {}

void TreeViewHelper::Subclass(QAbstractScrollArea* view)
{
    m_view = view;
    SetEraseBackground(true);
}

void TreeViewHelper::SetEraseBackground(bool erase)
{
    m_erase = erase;
    if (!m_view)
        return;
    QWidget* viewport = m_view->viewport();
    // Without background filling and with opaque painting Qt paints the
    // viewport straight over what is on screen, which is all the view needs
    // while its items are being replaced.
    viewport->setAutoFillBackground(erase);
    viewport->setAttribute(Qt::WA_OpaquePaintEvent, !erase);
}

} // namespace foundation
