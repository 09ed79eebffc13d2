#pragma once
#include "library/deploy/DeployModelPresenter.h"
#include "library/deploy/DeployOptionWidgets.h"

#include <QDialog>

class IRun;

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
    QRadioButton* DataSetOption(int i) const { return m_options.dataSet[i]; }
    QComboBox* OutputList() const { return m_options.output; }
    QCheckBox* EmbedBox() const { return m_options.embed; }
    QCheckBox* LabelsBox() const { return m_options.labels; }
    QCheckBox* OpenBox() const { return m_options.open; }
    QLabel* ModelNumberLabel() const { return m_modelNumber; }
    foundation::HelpControl* Help() const { return m_options.help; }

private:
    void ShowState();

    DeployModelPresenter m_presenter;
    DeployOptionWidgets m_options;
    QLabel* m_modelNumber = nullptr;
    QLabel* m_fitness = nullptr;
    QLabel* m_thirdCaption = nullptr;
    QLabel* m_thirdValue = nullptr;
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
