#pragma once
#include "interfaces/IFeedback.h"
#include "library/foundation/WaitProgress.h"

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace foundation {

// The cancellable progress dialog: a counter label, a bar and a Cancel button.
// Shown modeless while a long loop runs; the loop feeds it counts and polls it
// for the user's wish to stop. Every counter operation lets pending events run
// so the dialog repaints and Cancel can be clicked meanwhile.
class frmWait : public QDialog, public IFeedback {
    Q_OBJECT
public:
    // Display modes of the bar: normal filling, or the running display shown
    // while work goes on beyond the announced maximum.
    enum DisplayMode {
        NormalDisplay = WaitProgress::NormalDisplay,
        FinishingDisplay = WaitProgress::FinishingDisplay
    };

    explicit frmWait(QWidget* owner = nullptr);

    // True once the user asked to stop (Cancel clicked or Esc pressed).
    bool StopSel() const { return m_stopSel; }
    // 1 while the work may go on, 0 after Cancel was clicked; the engine
    // callbacks copy it into the engine's go-on flag.
    long ContinueFlag() const { return m_continue; }

    // The bar's minimum.
    void MinValue(long value);
    // The bar's maximum; 0 is taken as 1. Also chooses the label step of
    // IncrementModed: 1 below 100, 10 below 1000, else 100.
    void MaxValue(long value);
    long MaxValue() const { return m_progress.Max(); }
    long MinValue() const { return m_progress.Min(); }
    long Value() const { return m_progress.Value(); }
    int ModeValue() const { return m_modeValue; }
    int DisplayModeValue() const { return m_progress.Mode(); }

    void SetCanCancel(bool canCancel);
    bool CanCancel() const;
    void SetFormCaption(const QString& caption);
    void SetCaptionText(const QString& text) { m_captionText = text; }
    QString CaptionText() const { return m_captionText; }
    QString LabelText() const { return m_progress.LabelText(); }

    // Bar value 1, whatever the minimum. (The form's own reset; Reset is the
    // progress sink's, which goes back to the minimum.)
    void Init();
    void Increment();
    void IncrementModed();
    void SetCounter(long value);
    // Moves the bar to `value` within its range, back as well as on (work
    // of several steps starts each step from its beginning); the label
    // stays. Lets no events run: for callers inside the event loop.
    void MoveBar(long value);
    void UpdateCounter(long value);
    void SetMessage(const QString& text);

    // Progress sink. SetMaxValue, unlike MaxValue, keeps the label step and
    // takes 0 as it is.
    bool Continue(long pRecord, const QString& pMessage) override;
    // Moves the bar to `value` and reads `prefix` (the caption text when
    // empty) followed by `shown`; a value past the maximum shows
    // "Finishing...". False once the user asked to stop.
    bool ContinueAt(long value, long shown, const QString& prefix = QString());
    bool Completed() const override { return !m_stopSel; }
    void Finished() override;
    void Reset() override;
    void SetMaxValue(long pMaxValue) override;

signals:
    // Cancel was clicked or Esc pressed.
    void StopRequested();

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnStopClicked();

    QLabel* m_lblValue = nullptr;
    QProgressBar* m_xpBar = nullptr;
    QPushButton* m_cmdStop = nullptr;
    bool m_stopSel = false;
    long m_continue = 1;
    int m_modeValue = 1;
    QString m_captionText;
    WaitProgress m_progress;
};

} // namespace foundation
