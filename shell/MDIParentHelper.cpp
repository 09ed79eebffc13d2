/*
 * Searches loaded forms for a run window and centres one window over another. Null entries and
 * forms of other classes fail the cast and are passed over.
 */
#include "shell/MDIParentHelper.h"

#include "shell/BaseChild.h"

#include <QWidget>

namespace shell::MDIParentHelper {

BaseChild* ChildByHandle(long handle, const QList<QWidget*>& forms)
{
    for (QWidget* form : forms)
        if (auto* child = qobject_cast<BaseChild*>(form))
            if (child->hWnd() == handle)
                return child;
    return nullptr;
}

BaseChild* ChildByCaption(const QString& caption, const QList<QWidget*>& forms)
{
    for (QWidget* form : forms)
        if (auto* child = qobject_cast<BaseChild*>(form))
            if (child->Caption() == caption)
                return child;
    return nullptr;
}

void CenterOver(QWidget* window, const QWidget* owner)
{
    if (!window || !owner)
        return;
    // An 800 by 600 owner with its top at 100 puts a 400 by 200 window at (200, 300).
    const QRect o = owner->geometry();
    window->move((o.width() - window->width()) / 2, o.top() + (o.height() - window->height()) / 2);
}

} // namespace shell::MDIParentHelper
