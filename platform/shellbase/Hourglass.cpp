/*
 * Maps the pointer kinds to Qt's application-wide override cursor. Every change goes through
 * SetPointer, and the waiting members then process pending events. Without a GUI application the
 * pointer calls do nothing.
 */
#include "platform/shellbase/Hourglass.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace shellbase {

namespace {

void LetEventsRun()
{
    // Slots and event handlers can run inside this call, and so inside the constructor of a guard.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

void Hourglass::SetPointer(int pointer)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // One level only: whatever was set before is replaced, not stacked.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    // A kind other than these two sets no override, so the normal pointer shows.
    if (pointer == WaitPointer)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else if (pointer == WorkingPointer)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
}

int Hourglass::CurrentPointer()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return DefaultPointer;
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (!cursor)
        return DefaultPointer;
    if (cursor->shape() == Qt::WaitCursor)
        return WaitPointer;
    if (cursor->shape() == Qt::BusyCursor)
        return WorkingPointer;
    // An override cursor of another shape, set elsewhere, also reads as the default.
    return DefaultPointer;
}

Hourglass::Hourglass() { StartWaiting(); }

// No events are processed here, so leaving a scope runs no foreign handlers.
Hourglass::~Hourglass() { SetPointer(DefaultPointer); }

void Hourglass::Default() { SetPointer(DefaultPointer); }

void Hourglass::Wait()
{
    SetPointer(WaitPointer);
    LetEventsRun();
}

void Hourglass::WaitStoppable()
{
    SetPointer(WorkingPointer);
    LetEventsRun();
}

void Hourglass::StartWaiting()
{
    SetPointer(WaitPointer);
    LetEventsRun();
}

} // namespace shellbase
