#pragma once
#include "interfaces/IClipboard.h"
#include "interfaces/IContextHelp.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"
#include "library/data/DataPanelPresenter.h"
#include "platform/controls/DataGridHelper.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpacerItem;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QVBoxLayout;

namespace chartsui {
class ChartWrapper;
class ModelSelector;
} // namespace chartsui
namespace controls {
class MRVNFlexGrid;
} // namespace controls

namespace datapanel {

// Events the panel raises to its host, numbered from 1.
namespace dataevent {
inline constexpr int kActiveModelChanged = 1;
} // namespace dataevent

// The Data panel: the run's data sets in a virtual grid, the eight chart
// kinds, the statistics panes, highlighting and record filters. The widget
// shows the presenter's state and forwards the user's actions to it.
class ctlData final : public QWidget,
                      public IPanel,
                      public IClipboard,
                      public IContextHelp,
                      public IDisposable,
                      public controls::IMouseWheelOwner,
                      public IDataView {
    Q_OBJECT
public:
    explicit ctlData(QWidget* parent = nullptr);
    ~ctlData() override;

    // IPanel
    QString Status() const override { return QStringLiteral("Ready"); }
    QString FeatureName() const override { return QStringLiteral("Data"); }
    bool SuspendEvents() const override { return m_presenter->EventsSuspended(); }
    void SetSuspendEvents(bool value) override { m_presenter->SetSuspendEvents(value); }
    void Clear() override;
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // The chart hosts, one a call: each holds a chart scene of its own.
    QWidget* ReleasePart() override;

    // IClipboard
    void Cut() override {}
    void Copy() override;
    void Paste() override {}
    bool Supports(long operation) override;
    QString GetCaption(long operation) override;

    // IContextHelp
    QString Context() const override;

    // IDisposable
    void Dispose(bool isDisposing) override;

    // IMouseWheelOwner: the wheel over the data grid moves it by one record.
    void MouseWheel(long keys, long rotation, long x, long y) override;

    // Notifications of the run document, called by name.
    Q_INVOKABLE void UdfsChanged();
    Q_INVOKABLE void ConsistencyBroken();
    Q_INVOKABLE void RunFinished();
    Q_INVOKABLE void ReloadModelIndexes();
    Q_INVOKABLE void CurrentModelChanged();
    Q_INVOKABLE void ReloadDataSet(bool immediately);
    Q_INVOKABLE void ClearDerivedVariablesCache();
    Q_INVOKABLE void LockAll();
    Q_INVOKABLE void UnlockAll();
    Q_INVOKABLE long HighlightRecordNumber() const;

    DataPanelPresenter& Presenter() { return *m_presenter; }
    controls::MRVNFlexGrid* Grid() const { return m_grid; }
    chartsui::ChartWrapper* ChartHost(int slot) const;
    // IDataView
    QObject* ChartHostOf(int slot) override;
    QWidget* DialogOwner() override { return this; }
    bool CalculateRecordStatistics(IDataSet& data) override;
    bool PrepareChart(IDataSet& data, IChartPreparation& preparation) override;
    // A data set that works behind a form (WorksBehindForm) copies behind
    // the application-modal wait form, off the window's thread.
    bool FormCopy(const IDataSet& data, const CopyWork& work) override;
    // "Delete Records...": asks the run document, through the hub.
    void RequestDeleteRecords();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Build();
    void FillCombo(QComboBox* combo, const ChoiceList& list, long selected);
    void Sync();
    void SyncControls();
    void After(const char* source);
    void RaiseActiveModelChanged();
    void ShowGridMenu(const QPoint& at);
    // After every draw of the grid: column widths and the scroll bar's tip.
    void GridDrawn();
    void ShowChartMenu(const QPoint& at);
    void ShowStatsMenu(QTreeWidget* clicked, const QPoint& at);
    void ReadRanges();
    // The bands for the view: the grid over the charts, or the grid alone
    // for the original data.
    void LayOut(bool originalData);
    void GoToRecord();
    // Moves the active model when "Sync Active Model" asks for it.
    void SyncActiveModel(const Range& changed);

    std::unique_ptr<DataPanelPresenter> m_presenter;
    bool m_syncing = false;
    QMap<QWidget*, bool> m_locked;
    int m_lockDepth = 0;

public:
    // Child controls, named as the panel's design names them.
    QComboBox* cmbData = nullptr;
    QComboBox* cmbDataNoValidation = nullptr;
    QLabel* lblVariables = nullptr;
    QComboBox* cmbVariables = nullptr;
    QLabel* lblOutputType = nullptr;
    QComboBox* cmbOutputType = nullptr;
    chartsui::ModelSelector* ctlModelSelector = nullptr;
    QLineEdit* txtGoToRecord = nullptr;
    QWidget* picChartControls = nullptr;
    QRadioButton* optVariables = nullptr;
    QRadioButton* optRecords = nullptr;
    QComboBox* cmbCharts = nullptr;
    QComboBox* cmbChartsRecords = nullptr;
    QWidget* picChartType = nullptr;
    QStackedWidget* chartStack = nullptr;
    QScrollBar* hsChart = nullptr;
    QScrollBar* hsStatsChart = nullptr;
    QWidget* picVariableSeq = nullptr;
    QSpinBox* udVariableSequence = nullptr;
    QWidget* picRecordSeq = nullptr;
    QSpinBox* udRecordSequence = nullptr;
    QWidget* picBins = nullptr;
    QSpinBox* udBins = nullptr;
    QWidget* picXY = nullptr;
    QSpinBox* udX = nullptr;
    QSpinBox* udY = nullptr;
    QWidget* picBivariateLine = nullptr;
    QSpinBox* udLine1 = nullptr;
    QSpinBox* udLine2 = nullptr;
    QWidget* picXYRecordScatters = nullptr;
    QComboBox* cmbScatterRecType = nullptr;
    QComboBox* cmbScattRecOptions = nullptr;
    QSpinBox* udXScattRec = nullptr;
    QSpinBox* udYScattRec = nullptr;
    QCheckBox* chkRecordsResponse = nullptr;
    QWidget* picStats = nullptr;
    QSpinBox* udStats = nullptr;
    QWidget* picHighLight = nullptr;
    QCheckBox* chkHighlight = nullptr;
    QComboBox* cmbHighlightOptions = nullptr;
    QSpinBox* udHighlight = nullptr;
    QLineEdit* txtHighlightPrecision = nullptr;
    QLineEdit* txtHighlightPrecisionAbsolute = nullptr;
    QLineEdit* txtHighlightCount = nullptr;
    QWidget* picRecordsFilter = nullptr;
    QComboBox* cmbRecordsFilter = nullptr;
    QLineEdit* txtFilterCount = nullptr;
    QLineEdit* txtRecordFilterPrecision = nullptr;
    QLineEdit* txtRecordsFilterAbsolute = nullptr;
    QCheckBox* chkSyncWithModel = nullptr;
    QTreeWidget* pgStatsData = nullptr;
    QTreeWidget* pgStatsRecord = nullptr;
    QPushButton* cmdCalculateStats = nullptr;
    std::array<QLabel*, mark::kCount> imgErrors{};
    controls::MRVNFlexGrid* m_grid = nullptr;
    // The chart controls, the charts and the statistics panes, under the
    // grid.
    QWidget* m_chartBand = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QHBoxLayout* m_syncRow = nullptr;
    QSpacerItem* m_syncIndent = nullptr;
    std::array<chartsui::ChartWrapper*, chartslot::kArraySize> m_hosts{};
};

} // namespace datapanel
