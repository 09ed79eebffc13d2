#include "library/foundation/WaitHelpers.h"

#include "library/foundation/frmWait.h"

#include "interfaces/IRunPersist.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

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

long RunOffWindow(frmWait* form, const ProgressWork& work)
{
    // The bar's share in thousandths; the form shows it on its own scale.
    constexpr int kScale = 1000;
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    long result = 0;
    std::exception_ptr error;
    QPointer<frmWait> shown(form);
    QEventLoop loop;
    QTimer frame;
    frame.setInterval(30);
    QObject::connect(&frame, &QTimer::timeout, &loop, [&] {
        if (!shown)
            return;
        if (shown->StopSel())
            stop = true;
        const long low = shown->MinValue(), high = shown->MaxValue();
        shown->SetCounter(low + (high - low) * done.load() / kScale);
    });
    // A stop asked for before the work starts stops it at its first step.
    QCoreApplication::processEvents();
    if (shown) {
        if (shown->StopSel())
            stop = true;
        QObject::connect(shown.data(), &frmWait::StopRequested, &loop, [&] { stop = true; });
    }
    std::thread worker([&] {
        try {
            result = work([&](double fraction) { done = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kScale); },
                          [&] { return !stop.load(); });
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    frame.start();
    loop.exec();
    worker.join();
    if (error)
        std::rethrow_exception(error);
    return result;
}

bool SaveRunOffWindow(IRunPersist* run, const QString& path, long kind)
{
    if (!run)
        return false;
    std::unique_ptr<IRunSaveWrite> save = run->BeginSave(kind);
    if (!save)
        return run->Save(path, kind);
    RunOffWindow(nullptr, [&](const std::function<void(double)>&, const std::function<bool()>&) {
        save->Write();
        return 0L;
    });
    save->Finish();
    return true;
}

} // namespace foundation::WaitHelpers
