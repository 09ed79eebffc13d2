/*
 * Declares three Qt dialogs that each hold their presenter in a unique_ptr, so a presenter never
 * outlives its dialog. A caller constructs a dialog, hands it a run through Init, and afterwards
 * reads the outcome from the public OKPressed and CancelPressed flags, which both start out false.
 * frmChangeDataSet gives its answer as plain codes, while the other two lend out the presenter
 * itself.
 */
#pragma once
#include "library/dataprep/ClassMergingPresenter.h"
#include "library/dataprep/SmallDialogs.h"

#include <QDialog>
#include <memory>

class IRun;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace foundation {
class HelpControl;
} // namespace foundation

namespace dataprep {

// "Data Normalization": the thin dialog over NormalizationPresenter.
class frmNormalization final : public QDialog {
    Q_OBJECT
public:
    explicit frmNormalization(QWidget* parent = nullptr);
    ~frmNormalization() override;
    bool Init(IRun* run);
    void PressOk();
    bool OKPressed = false;
    bool CancelPressed = false;
    // A borrowed pointer: the dialog keeps ownership, so the caller must not delete it or use it
    // once the dialog is gone.
    NormalizationPresenter* Presenter() const { return m_presenter.get(); }

private:
    void Show();

    std::unique_ptr<NormalizationPresenter> m_presenter;
    QRadioButton* m_types[4];
    QLineEdit* m_min;
    QLineEdit* m_max;
    foundation::HelpControl* m_help;
};

// "Change Dataset" / "Change/Add Dataset": the thin dialog over
// ChangeDataSetPresenter.
class frmChangeDataSet final : public QDialog {
    Q_OBJECT
public:
    explicit frmChangeDataSet(QWidget* parent = nullptr);
    ~frmChangeDataSet() override;
    bool Init(IRun* run);
    bool OKPressed = false;
    bool CancelPressed = false;
    // Answers even while m_presenter is null, with Training as the fallback, so the caller needs
    // no check first.
    long WhatDataSet() const { return m_presenter ? m_presenter->WhatDataSet() : ChangeDataSetPresenter::Training; }
    // The fallback is -1 while there is no presenter.
    long DataSourceType() const { return m_presenter ? m_presenter->DataSourceType() : -1; }

private:
    std::unique_ptr<ChangeDataSetPresenter> m_presenter;
    QRadioButton* m_training;
    QRadioButton* m_validation;
    QRadioButton* m_original;
    QComboBox* m_source;
    foundation::HelpControl* m_help;
};

// "Class Merging & Discretization": the thin dialog over
// ClassMergingPresenter.
class frmClassMerging final : public QDialog {
    Q_OBJECT
public:
    explicit frmClassMerging(QWidget* parent = nullptr);
    ~frmClassMerging() override;
    // False (after the message) when the response has at most two classes.
    bool Init(IRun* run);
    void PressOk();
    void CopyStatistics();
    bool OKPressed = false;
    bool CancelPressed = false;
    // Returns whatever m_presenter holds, null included; unlike frmChangeDataSet's getters it has
    // no fallback value.
    ClassMergingPresenter* Presenter() const { return m_presenter.get(); }

private:
    void Show();

    std::unique_ptr<ClassMergingPresenter> m_presenter;
    bool m_loading = false;
    QLabel* m_records;
    QLabel* m_variables;
    QLabel* m_classes;
    QRadioButton* m_merging;
    QRadioButton* m_discretization;
    QLabel* m_classLabel;
    QComboBox* m_class;
    QLabel* m_countsLabel;
    QLabel* m_counts;
    QLabel* m_thresholdLabel;
    QComboBox* m_kind;
    QLineEdit* m_threshold;
    QTreeWidget* m_statistics;
    QPushButton* m_default;
    foundation::HelpControl* m_help;
};

} // namespace dataprep
