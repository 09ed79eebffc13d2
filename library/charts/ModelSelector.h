#pragma once
#include <QColor>
#include <QWidget>
#include <memory>

class IRun;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace chartsui {

// The model selector on a panel's header: which model of the run's history
// is active, a number box with an up-down to step to another model, and the
// training R-square (regression-like runs) or training accuracy of the
// active model. A change made through the control makes that model the
// run's current one at once and raises ModelChanged; the control keeps no
// copy of the models, every read goes to the run's model history.
class ModelSelector : public QWidget {
    Q_OBJECT
public:
    explicit ModelSelector(QWidget* parent = nullptr);
    ~ModelSelector() override;

    QColor BackColor() const;
    // Also the label's background.
    void SetBackColor(const QColor& colour);
    bool Enabled() const;
    // The label, the read-out, the up-down and the number box alike.
    void SetEnabled(bool enabled);
    long RSquareNumDigits() const { return m_digits; }
    void SetRSquareNumDigits(long digits) { m_digits = digits; }

    // Binds the control to the run and shows its current model. A run
    // without models shows "--" and disables the control; the enabled state
    // is otherwise left to the host.
    void Init(std::shared_ptr<IRun> run);
    // These change the current model and show it, without ModelChanged.
    void GotoModel(long modelId);
    void GotoModelByIndex(long position);
    // Shows the history's current model after someone else changed it.
    void GotoCurrent();
    // One model on or back, applied as a user change (ModelChanged).
    void GotoNext();
    void GotoPrevious();
    // As Enter in the number box: applies the typed number when it is one.
    void Refresh();

    QLabel* Label() const { return m_label; }
    QLineEdit* NumberBox() const { return m_number; }
    QSpinBox* UpDown() const { return m_upDown; }
    QLineEdit* ReadOut() const { return m_readOut; }

    // The label, the number box, the up-down and a read-out wide enough for
    // the figure it shows.
    QSize sizeHint() const override;
    // The label, the number box and the up-down: the model can be seen and
    // stepped. A host that gives no more room has no read-out.
    QSize minimumSizeHint() const override;

signals:
    // The run's current model was changed through the control.
    void ModelChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ValidateNumberBox();
    void OnUpDownChanged(int value);
    // Makes the number box's model current; errors reach the caller.
    void ApplyNumber();
    void UpdateReadOut();
    void SetReadOut(const QString& text, const QString& tip);
    // The read-out's width that shows its figure whole.
    int ReadOutNeeded() const;
    // The read-out takes the room right of the up-down, and shows only
    // where that room holds its figure whole.
    void PlaceReadOut();
    long ModelCount() const;

    QLabel* m_label;
    QLineEdit* m_number;
    QSpinBox* m_upDown;
    QLineEdit* m_readOut;
    // How much wider than its designed width the label is in the font in use.
    int m_shift = 0;
    std::shared_ptr<IRun> m_run;
    bool m_busy = false;
    bool m_loading = false;
    long m_digits = 0;
};

} // namespace chartsui
