#pragma once
// The Cancel buttons of the program's progress forms, as a user finds them
// on screen.
#include "library/foundation/frmWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>

namespace testsupport {

// The Stop of the wait form shown anywhere; null while none shows.
inline QAbstractButton* WaitFormCancel()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<foundation::frmWait*>(top); form && form->isVisible())
            return form->findChild<QPushButton*>(QStringLiteral("cmdStop"));
    return nullptr;
}

// The Cancel of the wizards' progress dialog (wizard::RunOffThread's) shown
// anywhere; null while none shows.
inline QAbstractButton* ProgressDialogCancel()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(top);
            dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("frmReadProgress"))
            return dialog->findChild<QPushButton*>();
    return nullptr;
}

} // namespace testsupport
