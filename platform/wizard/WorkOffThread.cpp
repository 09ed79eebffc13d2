#include "platform/wizard/WorkOffThread.h"

#include "interfaces/MrvnError.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace wizard {

namespace {

// Esc while the work runs is the progress dialog's Cancel, wherever the
// focus is: before the dialog shows (it waits until the work has lasted)
// the keys go to the window the work is for, which Esc would close with
// everything entered. Without a Cancel, Esc does nothing meanwhile.
class EscapeStopsTheWork final : public QObject {
public:
    EscapeStopsTheWork(QWidget* owner, QProgressDialog& dialog, bool cancellable)
        : m_owner(owner ? owner->window() : nullptr)
        , m_dialog(dialog)
        , m_cancellable(cancellable)
    {
        qApp->installEventFilter(this);
    }
    ~EscapeStopsTheWork() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* window = widget ? widget->window() : nullptr;
        if (!window || (window != m_owner && window != &m_dialog))
            return false;
        // As its Cancel button does.
        if (type == QEvent::KeyPress && m_cancellable && !m_dialog.wasCanceled())
            emit m_dialog.canceled();
        event->accept();
        return true;
    }

private:
    QPointer<QWidget> m_owner;
    QProgressDialog& m_dialog;
    bool m_cancellable;
};

} // namespace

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
    const EscapeStopsTheWork escape(owner, dialog, cancellable);
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        if (dialog.wasCanceled())
            cancel = true;
        if (!cancel)
            dialog.setValue(std::clamp(done.load(), 0, kSteps - 1));
    });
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
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    tick.start();
    loop.exec();
    worker.join();
    return error;
}

std::function<void(double)>& WorkProbe()
{
    static std::function<void(double)> probe;
    return probe;
}

} // namespace wizard
