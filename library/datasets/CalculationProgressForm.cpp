/*
 * Shows a modal progress window and runs a calculation either on the window's thread or on a
 * worker thread while the window stays responsive. Showing the window queues Run, and the window
 * hides when Run ends. On a worker, the setters only note status, caption and bar values under
 * m_lock, and a timer in RunOffWindow has ShowNoted paint them; on the window's thread they take
 * effect at once. Steps that must touch the window go through OnWindow, which blocks the worker
 * until they are done.
 */
#include "CalculationProgressForm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <thread>

namespace datasets {

namespace {

// Each thread has its own copy: RunOffWindow sets it on the thread it starts, and the window's
// thread keeps false.
thread_local bool tOnWorker = false;

} // namespace

CalculationProgressForm::CalculationProgressForm(const QString& caption, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(caption);
    setModal(true);

    lblValue = new QLabel(this);
    lblValue->setObjectName(QStringLiteral("lblValue"));
    lblValue->setAlignment(Qt::AlignCenter);
    xpBar = new QProgressBar(this);
    xpBar->setObjectName(QStringLiteral("xpBar"));
    xpBar->setTextVisible(false);
    cmdStop = new QPushButton(tr("&Cancel"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    // Keeps Enter from pressing Cancel just because the button is in a dialog.
    cmdStop->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdStop);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblValue);
    layout->addWidget(xpBar);
    layout->addLayout(buttons);
    setFixedSize(5400 / 15, 1800 / 15);

    connect(cmdStop, &QPushButton::clicked, this, [this] { OnCancelClicked(); });
    SetBarRange(1, 2);
    SetBarValue(1);
}

void CalculationProgressForm::ShowStatus(const QString& text)
{
    if (OnWorker()) {
        const std::lock_guard<std::mutex> guard(m_lock);
        // A later text replaces one not yet painted, so short-lived texts may never appear.
        m_notedStatus = text;
        return;
    }
    lblValue->setText(text);
    lblValue->repaint();
}

QString CalculationProgressForm::StatusText() const { return lblValue->text(); }

long CalculationProgressForm::BarMinimum() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_barMinimum;
}

long CalculationProgressForm::BarMaximum() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_barMaximum;
}

long CalculationProgressForm::BarValue() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_barValue;
}

void CalculationProgressForm::SetBarRange(long minimum, long maximum)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_barMinimum = minimum;
        // The maximum is never below the minimum, as clamp requires: a range of 10 to 5 becomes 10
        // to 10 and moves the value to 10.
        m_barMaximum = std::max(minimum, maximum);
        m_barValue = std::clamp(m_barValue, m_barMinimum, m_barMaximum);
        m_barNoted = true;
    }
    // Called after the guard's block has ended, because ShowNoted takes the same mutex and it is
    // not recursive.
    if (!OnWorker())
        ShowNoted();
}

void CalculationProgressForm::SetBarValue(long value)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_barValue = std::clamp(value, m_barMinimum, m_barMaximum);
        m_barNoted = true;
    }
    if (!OnWorker())
        ShowNoted();
}

void CalculationProgressForm::SetCaption(const QString& caption)
{
    if (OnWorker()) {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_notedCaption = caption;
        return;
    }
    setWindowTitle(caption);
}

void CalculationProgressForm::HideForm()
{
    if (!OnWorker())
        hide();
}

// Takes the notes out under the lock and paints after releasing it, so a worker is not held up by
// drawing. Must run on the window's thread. Swapping with empty optionals also clears the notes,
// so each is painted once.
void CalculationProgressForm::ShowNoted()
{
    long minimum = 0;
    long maximum = 0;
    long value = 0;
    bool bar = false;
    std::optional<QString> status;
    std::optional<QString> caption;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        minimum = m_barMinimum;
        maximum = m_barMaximum;
        value = m_barValue;
        bar = m_barNoted;
        m_barNoted = false;
        status.swap(m_notedStatus);
        caption.swap(m_notedCaption);
    }
    if (bar) {
        xpBar->setRange(static_cast<int>(minimum), static_cast<int>(maximum));
        xpBar->setValue(static_cast<int>(value));
    }
    if (status) {
        lblValue->setText(*status);
        lblValue->repaint();
    }
    if (caption)
        setWindowTitle(*caption);
}

void CalculationProgressForm::LetEventsRun()
{
    // A worker has no window events to run; the loop in RunOffWindow handles them meanwhile.
    if (!OnWorker())
        QCoreApplication::processEvents();
}

bool CalculationProgressForm::OnWorker() { return tOnWorker; }

// Returns only when the work has ended, and rethrows on the caller's thread what it threw. The
// worker may capture locals by reference because it is joined before they go.
void CalculationProgressForm::RunOffWindow(const std::function<void()>& work)
{
    std::exception_ptr error;
    QEventLoop loop;
    QTimer frame;
    // Notes are painted about every 30 ms, however often the worker changes them.
    frame.setInterval(30);
    QObject::connect(&frame, &QTimer::timeout, &loop, [this] { ShowNoted(); });
    std::thread worker([&] {
        tOnWorker = true;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        // Queued, so that work ending before loop.exec starts still stops the loop; a direct quit
        // at that point would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    frame.start();
    loop.exec();
    worker.join();
    frame.stop();
    // Paints what was noted after the last timer tick.
    ShowNoted();
    if (error)
        std::rethrow_exception(error);
}

// On the window's thread the step runs directly, since a blocking queued call to one's own thread
// would deadlock. From a worker, it needs the window's event loop running.
void CalculationProgressForm::OnWindow(const std::function<void()>& step)
{
    if (!OnWorker()) {
        step();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [&] {
            try {
                step();
            } catch (...) {
                // The exception is carried back to the worker, as it must not pass through Qt's
                // event handling.
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void CalculationProgressForm::Publish(const std::function<void()>& step)
{
    // On the window's thread Cancel cannot come between the check and the step.
    OnWindow([&] {
        if (StopRequested()) {
            SetCompleted(false);
            return;
        }
        step();
    });
}

void CalculationProgressForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Run starts from the event loop, after the show event has been handled.
    QTimer::singleShot(0, this, [this] { StartFromActivation(); });
}

void CalculationProgressForm::StartFromActivation()
{
    // m_running stops a second start when the window is shown again while Run handles events; a
    // window hidden before the queued call does not start at all.
    if (m_running || !isVisible())
        return;
    m_running = true;
    m_runError.reset();
    try {
        Run();
    } catch (const MrvnError& error) {
        m_runError = error;
    } catch (const std::exception& error) {
        m_runError = MrvnError(5, "CalculationProgressForm::Run", error.what());
    }
    m_running = false;
    hide();
}

// Escape and closing the window act as Cancel, so the dialog is not dismissed under a running
// calculation.
void CalculationProgressForm::reject() { cmdStop->click(); }

} // namespace datasets
