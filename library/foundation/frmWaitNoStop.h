#pragma once
#include "interfaces/IFeedback.h"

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
    enum DisplayMode { NormalDisplay = 1, FinishingDisplay = 2 };

    explicit frmWaitNoStop(QWidget* owner = nullptr);
    ~frmWaitNoStop() override;

    void SetMessage(const QString& text);
    QString MessageText() const;
    QString LabelText() const;
    long MinValue() const { return m_min; }
    long MaxValue() const { return m_max; }
    long Value() const { return m_value; }
    int DisplayModeValue() const { return m_displayMode; }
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
    void SetLabel(const QString& text);
    void ApplyBar();

    QLabel* m_lblMessage = nullptr;
    QLabel* m_lblValue = nullptr;
    QProgressBar* m_xpBar = nullptr;
    long m_min = 0;
    long m_max = 100;
    long m_value = 0;
    int m_displayMode = NormalDisplay;
};

} // namespace foundation
