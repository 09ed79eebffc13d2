/*
 * Gives the data-preparation dialogs their common window look, help wiring and input filters. The
 * two public validators differ just in whether Characters lets a minus sign through.
 */
#include "library/dataprep/DialogCommon.h"

#include "library/foundation/HelpControl.h"
#include "platform/automation/NumberText.h"

#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace dataprep {

void SetFixedDialogLook(QDialog* dialog)
{
    // Qt hides a visible window when its flags change, so this belongs before the dialog is shown.
    dialog->setWindowFlags(
        (dialog->windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
        & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    dialog->setFont(font);
    dialog->setModal(true);
}

void ConnectHelp(foundation::HelpControl* help, QObject* owner, std::function<QString()> context)
{
    // With owner as the context object, the connection ends when owner is destroyed, and context
    // is not called after that.
    QObject::connect(help, &foundation::HelpControl::SetContext, owner,
                     [help, context = std::move(context)] { help->SetContextText(context()); });
}

QLabel* FigureLabel(const QString& name)
{
    auto* label = new QLabel(QStringLiteral("_"));
    label->setObjectName(name);
    return label;
}

namespace {
QValidator* Characters(QObject* parent, bool negative)
{
    // The filter judges characters, not form: "1e+e" passes, as does an empty text. The minus is
    // escaped because a bare one would make a range of its neighbours.
    const QString separator = QRegularExpression::escape(automation::NumberText::UserLocale().decimalPoint());
    const QString pattern =
        QStringLiteral("[0-9+eE") + (negative ? QStringLiteral("\\-") : QString()) + separator + QStringLiteral("]*");
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}
} // namespace

QValidator* PositiveRealValidator(QObject* parent) { return Characters(parent, false); }
QValidator* RealValidator(QObject* parent) { return Characters(parent, true); }

} // namespace dataprep
