#pragma once
// A left click with the mouse at the centre of an item of a Qt Quick screen,
// as a user gives it: a press and a release sent to the view that shows it.
#include <QApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWidget>

namespace testsupport {

inline void ClickQuickItem(QQuickWidget* view, QQuickItem* item)
{
    const QPointF at = item->mapToScene({item->width() / 2, item->height() / 2});
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &release);
    QApplication::processEvents();
}

} // namespace testsupport
