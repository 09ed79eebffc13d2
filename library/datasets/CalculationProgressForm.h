#pragma once
#include "interfaces/IFeedback.h"
#include "interfaces/MrvnError.h"

#include <QDialog>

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
class CalculationProgressForm : public QDialog, public IFeedback {
    Q_OBJECT
public:
    // The work of the form. Errors are raised to the caller.
    virtual void Run() = 0;

    // IFeedback
    bool Completed() const override { return m_completed; }
    void Finished() override { hide(); }
    void Reset() override { SetBarValue(m_barMinimum); }
    void SetMaxValue(long pMaxValue) override { SetBarRange(m_barMinimum, pMaxValue); }

    // Puts the text into the label and repaints it at once.
    void ShowStatus(const QString& text);
    QString StatusText() const;
    bool StopRequested() const { return m_stopRequested; }

    long BarMinimum() const { return m_barMinimum; }
    long BarMaximum() const { return m_barMaximum; }
    long BarValue() const { return m_barValue; }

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
    void SetCompleted(bool completed) { m_completed = completed; }
    // Lets pending window messages run, so the bar repaints and Cancel can be
    // pressed.
    static void LetEventsRun();
    // The Cancel button: sets the stop request. Forms that keep more state on
    // a click extend it.
    virtual void OnCancelClicked() { m_stopRequested = true; }

    void showEvent(QShowEvent* event) override;

private:
    void StartFromActivation();

    long m_barMinimum = 1;
    long m_barMaximum = 2;
    long m_barValue = 1;
    bool m_completed = false;
    bool m_stopRequested = false;
    bool m_running = false;
    std::optional<MrvnError> m_runError;
};

} // namespace datasets
