#pragma once
#include "interfaces/IFeedback.h"
#include "library/foundation/WaitProgress.h"

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

namespace foundation {

// The progress dialog that cannot be cancelled, shown while a run file is
// opened or converted. Shows the wait pointer while it lives.
class frmWaitNoStop : public QDialog, public IFeedback {
    Q_OBJECT
public:
    enum DisplayMode {
        NormalDisplay = WaitProgress::NormalDisplay,
        FinishingDisplay = WaitProgress::FinishingDisplay
    };

    explicit frmWaitNoStop(QWidget* owner = nullptr);
    ~frmWaitNoStop() override;

    void SetMessage(const QString& text);
    QString MessageText() const;
    QString LabelText() const { return m_progress.LabelText(); }
    long MinValue() const { return m_progress.Min(); }
    long MaxValue() const { return m_progress.Max(); }
    long Value() const { return m_progress.Value(); }
    int DisplayModeValue() const { return m_progress.Mode(); }
    void SetMinValue(long value);

    // Progress sink members.
    bool Continue(long pRecord, const QString& pMessage) override;
    bool Completed() const override { return true; }
    void Finished() override;
    void Reset() override;
    void SetMaxValue(long pMaxValue) override;

protected:
    void reject() override {}

private:
    QLabel* m_lblMessage = nullptr;
    QLabel* m_lblValue = nullptr;
    QProgressBar* m_xpBar = nullptr;
    WaitProgress m_progress;
};

} // namespace foundation
