#pragma once
#include "library/dataprep/PartitionPresenter.h"

#include <QDialog>
#include <memory>

class IRun;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace foundation {
class HelpControl;
} // namespace foundation

namespace dataprep {

// "Dataset Partitioning": the thin dialog over PartitionPresenter. The caller
// calls Init, shows the dialog modally when Init answers true, and reads
// OKPressed and Normalized afterwards.
class frmPartitionDataSets final : public QDialog {
    Q_OBJECT
public:
    explicit frmPartitionDataSets(QWidget* parent = nullptr);
    ~frmPartitionDataSets() override;

    bool Init(IRun* run);
    bool OKPressed = false;
    bool Normalized() const { return m_presenter && m_presenter->Normalized(); }
    PartitionPresenter* Presenter() const { return m_presenter.get(); }

    // Button presses as the user makes them (also for tests).
    void PressOk();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show();
    void SetControlsEnabled(bool enabled);

    std::unique_ptr<PartitionPresenter> m_presenter;
    bool m_updating = false;
    QLabel* m_records;
    QLabel* m_variables;
    QLabel* m_negativeLabel;
    QLabel* m_negative;
    QLabel* m_positiveLabel;
    QLabel* m_positive;
    QRadioButton* m_methods[3];
    QLineEdit* m_training;
    QLineEdit* m_validation;
    QSlider* m_slider;
    QLabel* m_trainingAlternate;
    QLabel* m_validationAlternate;
    QCheckBox* m_percentages;
    QPushButton* m_default;
    QPushButton* m_original;
    foundation::HelpControl* m_help;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace dataprep
