#pragma once
#include "library/deploy/DeployModelPresenter.h"

#include <QDialog>

class IRun;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QWidget;

namespace deploy {

// The deploy-model dialog: a thin view of DeployModelPresenter.
class frmDeployModelToExcel : public QDialog {
    Q_OBJECT
public:
    explicit frmDeployModelToExcel(QWidget* owner = nullptr);

    void Init(IRun& run);
    DeployModelPresenter& Presenter() { return m_presenter; }

    bool OKPressed() const { return m_presenter.OKPressed(); }
    int DataSetsToDeployResults() const { return m_presenter.DataSetsToDeployResults(); }
    int OutputType() const { return m_presenter.OutputType(); }
    bool OpenExcel() const { return m_presenter.OpenExcel(); }
    bool UseLabels() const { return m_presenter.UseLabels(); }
    bool EmbedModel() const { return m_presenter.EmbedModel(); }

    // The widgets, for tests.
    QRadioButton* DataSetOption(int i) const { return m_dataSet[i]; }
    QComboBox* OutputList() const { return m_output; }
    QCheckBox* EmbedBox() const { return m_embed; }
    QCheckBox* LabelsBox() const { return m_labels; }
    QCheckBox* OpenBox() const { return m_open; }
    QLabel* ModelNumberLabel() const { return m_modelNumber; }

private:
    void ShowState();

    DeployModelPresenter m_presenter;
    bool m_loading = false;
    QLabel* m_modelNumber = nullptr;
    QLabel* m_fitness = nullptr;
    QLabel* m_thirdCaption = nullptr;
    QLabel* m_thirdValue = nullptr;
    QLabel* m_outputLabel = nullptr;
    QComboBox* m_output = nullptr;
    QCheckBox* m_embed = nullptr;
    QWidget* m_timeSeries = nullptr;
    QLabel* m_tsMode = nullptr;
    QLabel* m_tsPredictions = nullptr;
    QRadioButton* m_dataSet[3] = {};
    QCheckBox* m_labels = nullptr;
    QCheckBox* m_open = nullptr;
};

// Shown when the spreadsheet program refuses access to the workbook's code.
class frmDeployModelToExcelConfigError : public QDialog {
    Q_OBJECT
public:
    explicit frmDeployModelToExcelConfigError(QWidget* owner = nullptr);
    bool OKPressed() const { return m_ok; }

private:
    bool m_ok = false;
};

} // namespace deploy
