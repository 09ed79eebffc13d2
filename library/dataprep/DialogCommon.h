#pragma once
#include <QObject>
#include <QPushButton>
#include <QString>

#include <functional>

class QDialog;
class QLabel;
class QValidator;

namespace foundation {
class HelpControl;
} // namespace foundation

// What the data-preparation dialogs share in their look and their input.
namespace dataprep {

// A fixed dialog: no minimise or maximise box, its own size, Tahoma 8.25.
void SetFixedDialogLook(QDialog* dialog);
// A label that shows a figure, named for its control.
QLabel* FigureLabel(const QString& name);
// Lets through what a positive real number is typed with: digits, the user's
// decimal separator, "+", "E" and "e".
QValidator* PositiveRealValidator(QObject* parent);
// The same, and "-".
QValidator* RealValidator(QObject* parent);

// The help button asks `context` for the dialog's help context each time
// the user asks for help.
void ConnectHelp(foundation::HelpControl* help, QObject* owner, std::function<QString()> context);

// Cancel closes the dialog as cancelled: OKPressed false, CancelPressed true.
template <typename Dialog>
void ConnectCancel(QPushButton* cancel, Dialog* dialog)
{
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] {
        dialog->OKPressed = false;
        dialog->CancelPressed = true;
        dialog->reject();
    });
}

} // namespace dataprep
