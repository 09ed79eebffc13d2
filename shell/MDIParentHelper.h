#pragma once
#include <QList>
#include <QString>

class QWidget;

namespace shell {

class BaseChild;

// Finding run windows among the main window's loaded forms, and centring a
// form over its owner.
namespace MDIParentHelper {

// The first run window, in the order of the forms, with that handle / that
// exact caption (letter case counts); nullptr when none.
BaseChild* ChildByHandle(long handle, const QList<QWidget*>& forms);
BaseChild* ChildByCaption(const QString& caption, const QList<QWidget*>& forms);
// left = (owner width - window width) / 2 (the owner's own left is not
// added), top = owner top + (owner height - window height) / 2.
void CenterOver(QWidget* window, const QWidget* owner);

} // namespace MDIParentHelper
} // namespace shell
