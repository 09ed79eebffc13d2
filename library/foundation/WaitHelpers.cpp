#include "library/foundation/WaitHelpers.h"

#include "library/foundation/frmWait.h"

#include <QCoreApplication>
#include <QPointer>

namespace foundation::WaitHelpers {

namespace {
QPointer<frmWait>& ModuleForm()
{
    static QPointer<frmWait> form;
    return form;
}
} // namespace

void ShowWait(frmWait*& form, long minimum, long maximum, const QString& formCaption, const QString& captionText,
              QWidget* owner)
{
    form = new frmWait(owner);
    form->MinValue(minimum);
    form->MaxValue(maximum);
    form->SetFormCaption(formCaption);
    form->SetCaptionText(captionText);
    form->show();
    QCoreApplication::processEvents();
}

void HideWait(frmWait*& form)
{
    if (!form)
        return;
    form->hide();
    delete form;
    form = nullptr;
    QCoreApplication::processEvents();
}

void SetWaitForm(frmWait* form) { ModuleForm() = form; }

frmWait* WaitForm() { return ModuleForm().data(); }

void OnDataPrepProgress(std::int32_t count, std::int32_t phase)
{
    frmWait* form = ModuleForm().data();
    // The callback runs inside the data library: nothing may be thrown back
    // through it, and without a form there is nothing to show.
    if (!form)
        return;
    IFeedback& feedback = *form;
    feedback.SetMaxValue(count);
    const char* caption = nullptr;
    switch (phase) {
    case 10: caption = "Recalculating missing counts..."; break;
    case 12325: caption = "Transforming the dataset..."; break;
    case 98425: caption = "Recalculating statistics..."; break;
    default: return;
    }
    form->SetFormCaption(QString::fromLatin1(caption));
    form->SetCaptionText(QStringLiteral("Processing column d"));
}

void OnDataPrepContinue(std::int32_t position, std::int32_t* stop)
{
    frmWait* form = ModuleForm().data();
    // Without a form the user has no way to ask for a stop, so the work goes on.
    const bool goOn = form ? static_cast<IFeedback*>(form)->Continue(position, QString()) : true;
    if (stop)
        *stop = goOn ? 0 : 1;
}

} // namespace foundation::WaitHelpers
