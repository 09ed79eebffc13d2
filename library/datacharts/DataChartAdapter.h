#pragma once
#include "interfaces/IChartAdapter.h"
#include "interfaces/IDisposable.h"
#include "library/data/IDataPanelChartAdapter.h"
#include "platform/charts/ChartModel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class IRun;
namespace charts {
class ChartControl;
} // namespace charts
namespace chartsui {
class ChartWrapper;
} // namespace chartsui

namespace datacharts {

// What the eight charts of the data panel share: the chart they draw into
// (a ChartWrapper or a bare ChartControl, bound by Init), their style and
// palette, the run, the panel, the window size, the view options kept across
// redraws, copying, printing and disposing.
class DataChartAdapter : public IChartAdapter, public datapanel::IDataPanelChartAdapter, public IDisposable {
public:
    ~DataChartAdapter() override;

    // --- IChartAdapter ---------------------------------------------------------
    // Binds the chart, loads the style and the palette, switches tooltips on;
    // MrvnError 13 for any other object.
    void Init(QObject* chart) override;
    void SetProperty(const QString& name, const QVariant& value) override;
    QVariant GetProperty(const QString& name) override;
    void SetData1(std::int32_t, std::span<const double>, std::span<const double>,
                  std::span<const std::int32_t>) override
    {}
    void SetData2(std::int32_t, std::span<const double>, std::span<const double>, std::span<const std::int32_t>,
                  std::span<const QString>) override
    {}
    void SetData3(std::int32_t, std::span<const double>, std::span<const double>, std::span<const std::int32_t>,
                  std::span<const std::int32_t>) override
    {}
    void Refresh() override {}
    void Clear() override;
    QString GetChartDataAsString(std::int32_t) override { return {}; }
    // Puts the chart text of the kind on the clipboard; nothing when empty.
    void CopyData(std::int32_t kind) override;
    void CopyImage(QObject* owner, std::int32_t option) override;
    bool CanPrintPreview() const override { return true; }
    void PrintPreview() override;
    // A null printer asks the user for one; MrvnError 482 when a given
    // printer cannot print.
    void PrintChart(QPrinter* printer) override;

    // --- IDataPanelChartAdapter ----------------------------------------------------
    void Init(datapanel::IPropertyTarget* parent) override { m_parent = parent; }
    void BeforeShowChart() override {}
    void ClearRecordToPlot() override { m_recordsToPlot = 0; }
    // Nothing without a data set.
    void ShowData(IDataSet* data, const datapanel::DataChartSettings& settings) override;
    void Scroll(long) override {}
    void SetStatistics(const datapanel::DataChartStatistics& statistics) override;

    // --- IDisposable --------------------------------------------------------------
    void Dispose(bool isDisposing) override;

    // The chart's content; MrvnError 91 before Init or after Dispose.
    charts::ChartModel& Content() const;
    charts::ChartControl& Control() const;
    bool IsBound() const { return !m_control.isNull(); }
    // The text CopyData puts on the clipboard for the kind (0 data, 1 the
    // regression of the scatter charts).
    virtual QString DataText(std::int32_t kind)
    {
        (void)kind;
        return {};
    }
    // The statistics of a column: its own record ("d" and the column, "y"
    // for the response), else the one at its position, else the last.
    static const IDataSetStats* StatisticsOf(const datapanel::DataChartStatistics& statistics, int column, int columns);

protected:
    DataChartAdapter(const char* source, const char* style, const char* palette);

    // ShowData with a data set.
    virtual void Show(IDataSet& data, const datapanel::DataChartSettings& settings) = 0;

    // Reloads the style (and palette) into the content, then makes sure it
    // holds the series and titles this chart addresses, and places the titles.
    void LoadStyle();
    // After the style is loaded: series count, title docks, colours.
    virtual void Prepare(charts::ChartModel& content) = 0;
    void EnsureLayout(charts::ChartModel& content, int series, std::initializer_list<charts::TitleDock> titles);

    // The value margin of the charts ("Run.CurveFitting.Margin", 0.05 when
    // the setting is missing).
    static double Margin();
    void SetYRange(double min, double max);
    void SetXRange(double min, double max);

    // The window and display switches that the windowed charts share, as
    // pointers to the chart's own fields (null: the chart has no such
    // switch). SetSharedOption applies the one named and answers true, or
    // answers false for any other name.
    struct SharedOptions {
        std::int32_t* StartAt = nullptr;
        std::int32_t* EndAt = nullptr;
        bool* ShowMarkers = nullptr;
        bool* ShowLabels = nullptr;
        bool* ShowGridlines = nullptr;
        bool* ShowLegend = nullptr;
        bool* TimeSeriesRun = nullptr;
        bool* LogicSynthesisRun = nullptr;
    };
    bool SetSharedOption(const QString& name, const QVariant& value, const SharedOptions& options);
    // The answers of the charts with a variable sequence and highlights.
    static std::optional<QVariant> SequenceAnswer(const QString& name, std::int32_t highlightCount,
                                                  std::int32_t variableIndex, std::int32_t chartIndex);

    // View options shared by the charts.
    void ApplyMarkers(bool visible);
    void ApplyLabels(bool visible, bool everySeries);
    void ApplyGridlines(bool visible);
    void ApplyTitles(bool visible, std::initializer_list<int> titles);
    void SetTitle(int index, const QString& text);
    QString TitleText(int index) const;

    long ProblemCategory() const;
    [[noreturn]] void Fail(int number, const char* text) const;

    const char* m_source;
    const char* m_style;
    const char* m_palette;
    QPointer<chartsui::ChartWrapper> m_host;
    QPointer<charts::ChartControl> m_control;
    IRun* m_run = nullptr;
    datapanel::IPropertyTarget* m_parent = nullptr;
    datapanel::IDataStatsItems* m_statsSource = nullptr;
    datapanel::DataChartStatistics m_statistics;
    std::vector<long> m_highlights;
    std::int32_t m_recordsToPlot = 0;
};

// The menu entry at the index; null outside the menu.
datapanel::DataChartMenuEntry* MenuItem(datapanel::DataChartMenu& menu, long index);

// A chart's own menu as its entries stand by place (captions as the panel
// writes them). A panel may lay its menu out otherwise: where it gives
// captions, an entry is known by its caption; without captions, by place.
struct MenuLayout {
    const char* const* Captions;
    int Count;
    // The place in this layout of the entry clicked; -1 when it has none.
    long Canonical(const datapanel::DataChartMenu& menu, long index) const;
    // The entry of the menu at the layout's place; -1 when the menu has none.
    long Entry(const datapanel::DataChartMenu& menu, long canonical) const;
};

// A setting of the panel's array as a whole number; 0 when not filled.
std::int32_t SettingValue(const datapanel::DataChartSettings& settings, int index);

// The chart of a data-panel slot (1 to 8); null for any other slot.
std::unique_ptr<DataChartAdapter> CreateDataPanelChart(int slot);

} // namespace datacharts
