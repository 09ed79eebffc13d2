#pragma once
#include <QString>

class QLabel;
class QProgressBar;

namespace foundation {

// The counter label and bar that both wait dialogs show, with the bar's
// range, value and display mode. The dialogs own the widgets; this keeps
// the bar's rules in one place.
class WaitProgress {
public:
    // Normal filling, or the running display shown while work goes on beyond
    // the announced maximum.
    enum DisplayMode {
        NormalDisplay = 1,
        FinishingDisplay = 2
    };

    WaitProgress(QLabel* label, QProgressBar* bar);

    long Min() const { return m_min; }
    long Max() const { return m_max; }
    long Value() const { return m_value; }
    int Mode() const { return m_displayMode; }

    // Moves the minimum, pulling the value up to it.
    void SetMin(long value);
    // Moves the maximum as given, pulling the value down to it.
    void SetMax(long value);
    // Sets the value when it lies within the range; otherwise the bar stays.
    bool TrySetValue(long value);
    // Shows "Finishing..." and the running display.
    void ShowFinishing();
    // Back to the normal display.
    void Finished();
    // Value back to the minimum, normal display.
    void Reset();

    void SetLabel(const QString& text);
    QString LabelText() const;

private:
    void ApplyBar();

    QLabel* m_label;
    QProgressBar* m_bar;
    long m_min = 0;
    long m_max = 100;
    long m_value = 0;
    int m_displayMode = NormalDisplay;
};

} // namespace foundation
