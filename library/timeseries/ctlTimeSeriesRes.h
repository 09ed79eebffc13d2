#pragma once
#include "interfaces/IClipboard.h"
#include "interfaces/IConstructor.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"
#include "interfaces/IPrintable.h"
#include "library/timeseries/TimeSeriesPresenter.h"
#include "platform/controls/DataGridHelper.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;

namespace chartsui {
class ModelSelector;
} // namespace chartsui
namespace charts {
class ChartControl;
} // namespace charts
namespace controls {
class MRVNFlexGrid;
} // namespace controls
namespace foundation {
class frmWait;
} // namespace foundation

namespace timeseries {

// The Predictions panel of a time-series run: the statistics strip, the
// predictions grid and the chart of the model against the series with its
// predictions. TimeSeriesPresenter drives it; this widget shows what the
// presenter holds and hands it the user's clicks.
class ctlTimeSeriesRes final : public QWidget,
                               public IPanel,
                               public IConstructor,
                               public IClipboard,
                               public IPrintable,
                               public IDisposable,
                               public ITimeSeriesView,
                               public controls::IMouseWheelOwner {
    Q_OBJECT
public:
    explicit ctlTimeSeriesRes(QWidget* parent = nullptr);
    ~ctlTimeSeriesRes() override;

    TimeSeriesPresenter& Presenter() { return *m_presenter; }
    // The control of a name ("cmdPredict", "lblStats(16)", "dgGrid", ...).
    QWidget* Control(const QString& name) const;
    controls::MRVNFlexGrid* Grid() const { return m_grid; }
    charts::ChartControl* Chart() const { return m_chart; }
    QScrollBar* ChartScroll() const { return m_chartScroll; }
    // The chart's menu, rebuilt at every opening (with its "Show ... Points").
    QMenu* ChartMenu();
    QMenu* GridMenu() const { return m_gridMenu; }
    QMenu* StatsMenu() const { return m_statsMenu; }
    // Where "Save..." writes; the default asks with the Save As dialog.
    std::function<QString()> AskSavePath;

    // IPanel
    bool ModelRequired() const override { return true; }
    QString FeatureName() const override { return QStringLiteral("Predictions"); }
    bool SuspendEvents() const override { return m_presenter->SuspendEvents(); }
    void SetSuspendEvents(bool value) override { m_presenter->SetSuspendEvents(value); }
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // IConstructor
    bool Init(QVariantList& arguments) override;
    // IClipboard
    void Cut() override {}
    void Copy() override;
    void Paste() override {}
    bool Supports(long operation) override;
    QString GetCaption(long operation) override;
    // IPrintable
    // The shell's print command stays off for this panel; PrintContents
    // still prints the chart when it is called.
    bool CanPrint() const override { return false; }
    QString PrintCaption() const override { return QStringLiteral("&Print"); }
    void PrintContents(QPrinter* printer) override;
    // IDisposable
    void Dispose(bool isDisposing) override;
    // IMouseWheelOwner
    void MouseWheel(long keys, long rotation, long x, long y) override;

    // ITimeSeriesView
    void BeginWait(long maximum, const QString& caption, const QString& counterText) override;
    void UpdateWait(long count) override;
    bool WaitContinue() override;
    void EndWait() override;
    bool RunFilling(const FillWork& work, bool wait, long count, const QString& caption,
                    const QString& counterText) override;
    void Raise(int event, QVariantList& arguments) override;
    void StateChanged() override;
    void SetClipboardText(const QString& text) override;
    void ReportError(const QString& source, const std::exception& error) override;
    void PromptWarning(const QString& message) override;

    Q_INVOKABLE void PredictionModeChanged() { m_presenter->PredictionModeChanged(); }
    Q_INVOKABLE void LockAll() {}
    Q_INVOKABLE void UnlockAll() {}
    Q_INVOKABLE void CurrentModelChanged();

    // The commands of the panel, as its buttons and menus run them.
    void SaveClicked();
    void CopyChart(bool image);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The top bar on one row while the panel has room for it; in a narrow
    // window the buttons and the model selector go under the predictions
    // and the chart lists.
    void PlaceTopBar();
    // The statistics' captions and figures in columns of that many rows.
    void LayStatistics(int rows);
    // The statistics pane's table whole while the room allows, else folded
    // to half its width.
    void SetStatisticsPane(const QString& markup);
    void FitStatisticsPane();
    void FitGridColumns();
    // The widths of the widest heading or figure of the grid's three value
    // columns, in pixels; worked out once for each table.
    std::array<int, 3> WidestGridTexts();
    void Build();
    void ShowState();
    void InitPanel(const std::shared_ptr<IRun>& run, const QString& status);
    QLabel* AddLabel(const QString& name, QWidget* parent, const QString& text = {});

    std::unique_ptr<TimeSeriesPresenter> m_presenter;
    std::map<QString, QWidget*> m_controls;
    QBoxLayout* m_topBar = nullptr;
    QWidget* m_bodyView = nullptr;
    QGridLayout* m_stats = nullptr;
    std::vector<std::pair<QLabel*, QLabel*>> m_statPairs;
    int m_statRows = 0;
    QLineEdit* m_prediction = nullptr;
    QPushButton* m_predict = nullptr;
    QComboBox* m_resultsToShow = nullptr;
    QComboBox* m_which = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_save = nullptr;
    chartsui::ModelSelector* m_selector = nullptr;
    QLabel* m_statsPanel = nullptr;
    QLabel* m_stoppedNote = nullptr;
    controls::MRVNFlexGrid* m_grid = nullptr;
    charts::ChartControl* m_chart = nullptr;
    QScrollBar* m_chartScroll = nullptr;
    QMenu* m_gridMenu = nullptr;
    QMenu* m_chartMenu = nullptr;
    QMenu* m_statsMenu = nullptr;
    foundation::frmWait* m_wait = nullptr;
    bool m_updating = false;
    // The statistics pane's table, whole and folded, and the width it takes whole.
    QString m_statsWide;
    QString m_statsFolded;
    int m_statsWideWidth = 0;
    // The grid's texts measured last: of which values, records and font.
    struct MeasuredTexts {
        SharedSeriesValues Series;
        long Records = -1;
        QFont Font;
        std::array<int, 3> Widest{};
    } m_measured;
};

} // namespace timeseries
