/*
 * Runs a piece of work on a second thread while a modal progress dialog and a local event loop
 * keep the calling thread's windows alive. The two sides share two atomics: the worker writes the
 * share done, which a 50 ms timer shows, and reads the cancel flag at each progress call. When the
 * work ends, the worker queues a quit for the loop.
 */
#include "platform/wizard/WorkOffThread.h"

#include "interfaces/MrvnError.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace wizard {

QString RunOffThread(QWidget* owner, const QString& text, bool cancellable, const ProgressWork& work, long* errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    constexpr int kSteps = 1000;
    std::atomic<bool> cancel{false};
    std::atomic<int> done{0};
    QString error;
    QProgressDialog dialog(text, QString(), 0, kSteps, owner);
    dialog.setObjectName(QStringLiteral("frmReadProgress"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(250);
    if (cancellable)
        dialog.setCancelButton(new QPushButton(QObject::tr("Cancel"), &dialog));
    else
        dialog.setCancelButton(nullptr);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        cancel = true;
        dialog.setLabelText(QObject::tr("Cancelling..."));
    });
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        if (dialog.wasCanceled())
            cancel = true;
        // A share of 0.25 shows as 250; a full share of 1000 is held at 999, below the dialog's
        // maximum. After Cancel the bar is no longer moved.
        if (!cancel)
            dialog.setValue(std::clamp(done.load(), 0, kSteps - 1));
    });
    // Copied before the thread starts, so the worker does not read the shared hook itself.
    const std::function<void(double)> probe = WorkProbe();
    std::thread worker([&] {
        try {
            work([&](double fraction) {
                if (probe)
                    probe(fraction);
                done = static_cast<int>(fraction * kSteps);
                return !cancel.load();
            });
        } catch (const MrvnError& e) {
            error = QString::fromStdString(e.Description());
            if (errorNumber)
                *errorNumber = e.Number();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Queued, because the loop belongs to the calling thread; if the work ends before exec
        // starts, the quit waits in the queue and still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    tick.start();
    loop.exec();
    // Only after the join may error and errorNumber be read: the worker writes them without a
    // lock.
    worker.join();
    return error;
}

std::function<void(double)>& WorkProbe()
{
    static std::function<void(double)> probe;
    return probe;
}

} // namespace wizard
