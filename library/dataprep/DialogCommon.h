#pragma once
#include <QString>

class QDialog;
class QLabel;
class QObject;
class QValidator;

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

} // namespace dataprep
