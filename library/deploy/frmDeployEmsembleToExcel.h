#pragma once
#include "library/deploy/DeployEnsemblePresenter.h"
#include "library/deploy/DeployOptionWidgets.h"

#include <QDialog>

class IRun;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace deploy {

// The ensemble dialog: a thin view of DeployEnsemblePresenter (the model
// list, the selection rules and the workbook options).
class frmDeployEmsembleToExcel : public QDialog {
    Q_OBJECT
public:
    explicit frmDeployEmsembleToExcel(QWidget* owner = nullptr);

    bool Init(IRun& run);
    DeployEnsemblePresenter& Presenter() { return m_presenter; }

    bool OKPressed() const { return m_presenter.OKPressed(); }
    std::vector<std::shared_ptr<IModel>> GetSelectedModels() { return m_presenter.GetSelectedModels(); }
    int DataSetsToDeployResults() const { return m_presenter.DataSetsToDeployResults(); }
    int OutputType() const { return m_presenter.OutputType(); }
    bool OpenExcel() const { return m_presenter.OpenExcel(); }
    bool UseLabels() const { return m_presenter.UseLabels(); }
    bool EmbedModels() const { return m_presenter.EmbedModels(); }

    // The widgets, for tests.
    QTreeWidget* ModelList() const { return m_list; }
    QComboBox* Selections() const { return m_rules; }
    QLineEdit* ModelsBox() const { return m_box; }
    QToolButton* UpArrow() const { return m_up; }
    QToolButton* DownArrow() const { return m_down; }
    foundation::HelpControl* Help() const { return m_options.help; }
    QPushButton* SelectButton() const { return m_select; }
    QPushButton* DeployButton() const { return m_deploy; }
    QLabel* MessageLabel() const { return m_message; }
    QLabel* SelectedCountLabel() const { return m_selectedCount; }
    QLabel* TotalModelsLabel() const { return m_totalModels; }
    QRadioButton* DataSetOption(int i) const { return m_options.dataSet[i]; }
    QComboBox* OutputList() const { return m_options.output; }
    QCheckBox* EmbedBox() const { return m_options.embed; }
    QCheckBox* LabelsBox() const { return m_options.labels; }
    QCheckBox* OpenBox() const { return m_options.open; }
    QWidget* TimeSeriesPanel() const { return m_options.timeSeries; }

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Step(int steps);
    void ShowState();
    void ShowRows();
    void TakeSelection();

    DeployEnsemblePresenter m_presenter;
    DeployOptionWidgets m_options;
    bool m_loading = false;
    bool m_fitted = false; // the opening size was fitted to the owner's window
    QTreeWidget* m_list = nullptr;
    QComboBox* m_rules = nullptr;
    QLineEdit* m_box = nullptr;
    QWidget* m_upDown = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_deploy = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_selectedCount = nullptr;
    QLabel* m_totalModels = nullptr;
};

} // namespace deploy
