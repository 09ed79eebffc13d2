#pragma once
#include "interfaces/IFeedback.h"
#include "interfaces/MrvnError.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace datasets {

// The small modal progress window of the calculators: a centred status label
// (lblValue), a bar (xpBar) and a Cancel button (cmdStop), which is also what
// Escape and closing the window press. Showing the form starts its work
// (Run); the work reports through the form as its IFeedback and the form
// hides itself when the work ends, which ends a modal show. Callers may also
// call Run without showing the form.
//
// A form may run its work on a worker thread (RunOffWindow) while the
// window's thread turns an event loop of its own: the bar moves, Cancel
// answers, the windows repaint. Called on that worker, the form's progress
// calls (ShowStatus, SetBarRange, SetBarValue, SetCaption, Continue's
// IFeedback) only note what to show, and the window's thread shows it every
// 30 ms; hiding waits for the work's end. The data the work reads must stay
// as it is meanwhile, which the modal form sees to.
class CalculationProgressForm : public QDialog, public IFeedback {
    Q_OBJECT
public:
    // The work of the form. Errors are raised to the caller.
    virtual void Run() = 0;

    // IFeedback
    bool Completed() const override { return m_completed; }
    void Finished() override { HideForm(); }
    void Reset() override { SetBarValue(BarMinimum()); }
    void SetMaxValue(long pMaxValue) override { SetBarRange(BarMinimum(), pMaxValue); }
    // Runs the step on the window's thread (from the worker by handing it
    // over), unless Cancel was pressed before: then the work counts as not
    // completed and the step does not run.
    void Publish(const std::function<void()>& step) override;

    // Puts the text into the label and repaints it at once.
    void ShowStatus(const QString& text);
    QString StatusText() const;
    bool StopRequested() const { return m_stopRequested.load(); }

    long BarMinimum() const;
    long BarMaximum() const;
    long BarValue() const;

    // The error that ended the work when it was started by showing the form
    // (errors must not leave through the window system); empty otherwise.
    const std::optional<MrvnError>& RunError() const { return m_runError; }

    // Escape and the window's close box press Cancel rather than closing:
    // the work decides when the form goes away.
    void reject() override;

    QLabel* lblValue = nullptr;
    QProgressBar* xpBar = nullptr;
    QPushButton* cmdStop = nullptr;

protected:
    CalculationProgressForm(const QString& caption, QWidget* owner);

    void SetBarRange(long minimum, long maximum);
    void SetBarValue(long value);
    void SetCaption(const QString& caption);
    void SetCompleted(bool completed) { m_completed = completed; }
    // Hides the form, or on the worker leaves it to the end of the work.
    void HideForm();
    // Lets pending window messages run, so the bar repaints and Cancel can be
    // pressed; nothing on the worker.
    static void LetEventsRun();
    // True on the thread of RunOffWindow's work.
    static bool OnWorker();
    // Runs work on a thread of its own while the window's thread waits in an
    // event loop of its own, showing the progress the work notes. An error of
    // the work is raised here, after the thread ended.
    void RunOffWindow(const std::function<void()>& work);
    // Runs step on the window's thread: at once there, from the worker by
    // handing it over and waiting. Its error is raised to the caller.
    void OnWindow(const std::function<void()>& step);
    // The Cancel button: sets the stop request. Forms that keep more state on
    // a click extend it.
    virtual void OnCancelClicked() { m_stopRequested = true; }

    void showEvent(QShowEvent* event) override;

private:
    void StartFromActivation();
    // Puts what the worker noted into the widgets.
    void ShowNoted();

    // The bar's figures, and what the worker noted for the window's thread.
    mutable std::mutex m_lock;
    long m_barMinimum = 1;
    long m_barMaximum = 2;
    long m_barValue = 1;
    bool m_barNoted = false;
    std::optional<QString> m_notedStatus;
    std::optional<QString> m_notedCaption;
    bool m_completed = false;
    std::atomic<bool> m_stopRequested{false};
    bool m_running = false;
    std::optional<MrvnError> m_runError;
};

} // namespace datasets
