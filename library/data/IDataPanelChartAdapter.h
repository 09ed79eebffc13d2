#pragma once
#include "interfaces/IDataSet.h"
#include "interfaces/WorkProgress.h"
#include "library/datasets/ColumnStatisticsCollection.h"
#include "platform/core/ColumnSelection.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

class IRun;
class QWidget;

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The Data panel's contract with the chart kinds it shows beside its grid.
//
// The panel holds one adapter per chart slot (1 to 8) for its whole life. Each
// adapter implements IChartAdapter (interfaces/IChartAdapter.h: Init with its
// chartsui::ChartWrapper, named settings and queries, Clear, copies, print),
// IDataPanelChartAdapter (below) and IDisposable; the panel reaches the other
// two faces with dynamic_cast. Adapters are created by class name through
// DataPanelChartRegistry; a slot whose class is not registered stays empty and
// the panel's chart area shows nothing for it.
namespace datapanel {

// Chart slots: the chart kind code of the panel's chart lists, the index of
// the chart host and of the adapter.
namespace chartslot {
inline constexpr int kNone = 0;
inline constexpr int kSequentialDistribution = 1; // Variables
inline constexpr int kBivariateLine = 2;          // Variables
inline constexpr int kRecordSequence = 3;         // Records: sequential distribution
inline constexpr int kHistogram = 4;              // Variables
inline constexpr int kRecordHistogram = 5;        // Records
inline constexpr int kScatterPlot = 6;            // Variables
inline constexpr int kRecordScatterPlot = 7;      // Records
inline constexpr int kStatistics = 8;             // Variables
inline constexpr int kFirst = 1;
inline constexpr int kLast = 8;
inline constexpr int kArraySize = 10; // slots 0 and 9 stay empty
} // namespace chartslot

// Class names of the adapters, by slot.
inline const char* ChartClassName(int slot)
{
    switch (slot) {
    case chartslot::kSequentialDistribution: return "MRVN5Control.DataSeqlDistributionChart";
    case chartslot::kBivariateLine: return "MRVN5Control.DataBivariateLineChart";
    case chartslot::kRecordSequence: return "MRVN5Control.DataSeqlDistriRowChart";
    case chartslot::kHistogram: return "MRVN5Control.DataHistogramCHartAdapter";
    case chartslot::kRecordHistogram: return "MRVN5Control.DataHistogramRecAdapter";
    case chartslot::kScatterPlot: return "MRVN5Control.DataScatterPlotChart";
    case chartslot::kRecordScatterPlot: return "MRVN5Control.DataScatterPlotRecChart";
    case chartslot::kStatistics: return "MRVN5Control.DataStatsChart";
    default: return "";
    }
}

// Index of the settings array handed to ShowData. Elements 1 to 8 and 10
// hold a long (as a QVariant), 9 a bool; 0 and 11 stay empty, as does any
// element the panel cannot fill (an invalid QVariant).
enum DataChartSettingsEnum : int {
    s_Start = 0,
    dcsStartAt = 1,          // first record (Variables) / first variable (Records) / first stats item (slot 8)
    dcsVariableSequence = 2, // 0-based column of the per-variable charts (-1 asks for the time series)
    dcsRecordSequence = 3,   // 1-based record of the per-record charts
    dcsX = 4,                // x column (Variables) or first record (Records)
    dcsY = 5,                // y column or second record
    dcsBins = 6,             // histogram bins
    dcsLine1 = 7,            // first column of the bivariate line
    dcsLine2 = 8,            // second column of the bivariate line
    dcsWindowMoved = 9,      // true when only the window moved (a scroll): the data and the other settings are
                             // those of the last ShowData, so a chart may draw from what it read then
    dcsDataStamp = 10,       // the shown data's stamp: the panel changes it at every redraw of the data and at
                             // every change of the data it hears of, so that while it stays the same the shown
                             // data set and its values do too, and a chart may draw from what it read for it
    s_End = 11,
};
using DataChartSettings = std::array<QVariant, s_End + 1>;

// The chart type ("ChartType"): variables across records, or one record
// across variables.
enum DataChartDataTypesEnum : int {
    dcdVariables = 0,
    dcdRecords = 1
};

// One entry of a chart's context menu, in index order; the points entries
// ("Show 500 Points", Tag = the count) follow the chart's own entries. A
// caption "-" is a separator. BeforePopupContextMenu shows, hides, enables
// and checks entries; ContextMenu carries one out and flips its check.
struct DataChartMenuEntry {
    QString Caption;
    long Tag = 0;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
};
using DataChartMenu = std::vector<DataChartMenuEntry>;

// What the panel shows its adapters; the panel accepts any setting and
// answers an empty variant for every name.
class IPropertyTarget {
public:
    virtual ~IPropertyTarget() = default;
    virtual void SetProperty(const QString& name, const QVariant& value) = 0;
    virtual QVariant GetProperty(const QString& name) = 0;
    // The panel's widget: the owner of windows an adapter opens (progress,
    // copied images). May be null.
    virtual QWidget* Owner() const { return nullptr; }
};

// The column statistics of the current view: keyed "d" + column number
// ("d0", "d1", ...) and "y" for the response, as the statistics calculator
// makes them. May be null (no statistics yet).
using DataChartStatistics = std::shared_ptr<const datasets::ColumnStatisticsCollection>;

// The face of the data statistics pane that the statistics chart reads
// (property "Stats"). Items (variables) and statistics are counted from 1.
// The statistics are listed per variable in this order: "Importance",
// "Minimum", "Maximum", "Average", "Median", "Standard Deviation",
// "Slope (vs Response)", "Intercept (vs Response)", "Correl (vs Response)",
// "R-square (vs Response)".
class IDataStatsItems {
public:
    virtual ~IDataStatsItems() = default;
    virtual long StatsItemCount() const = 0;
    virtual QString ItemName(long item) const = 0;
    // 0 when the pane's cell holds no number ("UNDEFINED", "ERROR", "--").
    virtual double ItemValue(long item, long statistic) const = 0;
    virtual QString ItemTitle(long statistic) const = 0;
};

// The two columns (or records) of the scatter plots ("Variables").
using ColumnPair = core::ColumnPair;

// "HighlightRecordNumbers": the point numbers (IDataSet::GetRowNumber) of the
// highlighted records with their response values. A copy is handed over.
using HighlightNumbers = std::map<long, double>;

// The record statistics of a data set (IDataSet::HasGlobalRecordStatistics,
// HasClassRecordStatistics) that a chart draws from.
enum class RecordStatisticsNeed : int {
    None = 0,
    Global = 1,         // centroids, medoids, extremes and deviations of the columns
    GlobalAndClass = 2, // and the centroids and medoids of the two response classes
};

// The reading of the whole shown data set that a chart draws from (the
// bivariate line reads two columns of every record and sorts them). A chart
// makes it; the panel runs it, a large data set off the window's thread
// behind its progress form with Cancel, and hands it back to the chart.
class IChartPreparation {
public:
    virtual ~IChartPreparation() = default;
    // Reads the data set it was made for, which stays as it is meanwhile,
    // and touches nothing else: it may run on a thread of its own. Tells the
    // share done and asks goOn between steps; false when goOn said no.
    virtual bool Run(const work::ProgressCallback& progress, const work::ContinueCallback& goOn) = 0;
};

class IDataPanelChartAdapter {
public:
    virtual ~IDataPanelChartAdapter() = default;

    // The panel gives itself; kept as the owner of copied images.
    virtual void Init(IPropertyTarget* parent) = 0;
    // Called right before each ShowData.
    virtual void BeforeShowChart() = 0;
    // Forget the window size ("RecordsToPlot") so that the next ShowData
    // takes its default again.
    virtual void ClearRecordToPlot() = 0;
    // Draw data with the settings; the adapter sets its own "StartAt",
    // "EndAt" and (where it has one) "VariableIndex" from them. data may be
    // null: nothing is drawn.
    virtual void ShowData(IDataSet* data, const DataChartSettings& settings) = 0;
    // Reserved; the panel never calls it.
    virtual void Scroll(long direction) = 0;
    virtual void BeforePopupContextMenu(DataChartMenu& menu) = 0;
    virtual void ContextMenu(long index, DataChartMenu& menu) = 0;
    // The column statistics of the current view; slots 1 to 3 keep them.
    virtual void SetStatistics(const DataChartStatistics& statistics) = 0;
    // The record statistics the next ShowData draws from with the options
    // the chart holds now. The panel has a data set that lacks them compute
    // them before ShowData (behind its progress form, off the window's
    // thread); a chart never computes them itself, and draws without them
    // when they are still missing (the user cancelled).
    virtual RecordStatisticsNeed RecordStatisticsNeeded() const { return RecordStatisticsNeed::None; }
    // The reading of the whole data set that ShowData with these settings
    // draws from, when the chart does not hold it already (null: it does,
    // or it draws from what it reads of its window alone). The panel runs
    // it while the data set stays as it is and, once it ran to its end,
    // hands it back through TakePreparation before ShowData. A chart never
    // reads the whole data set in ShowData: without its preparation (the
    // user cancelled) it draws nothing and says why.
    virtual std::shared_ptr<IChartPreparation> PreparationNeeded(IDataSet& data, const DataChartSettings& settings)
    {
        (void)data;
        (void)settings;
        return nullptr;
    }
    // A preparation of this chart's that ran to its end, for the ShowData
    // with the same settings that follows (and the later ones while the
    // data's stamp stays the same).
    virtual void TakePreparation(const std::shared_ptr<IChartPreparation>& prepared) { (void)prepared; }
};

// Creates the adapters by class name. Header-only so that the adapter folder
// and the panel register and look up without linking each other.
class DataPanelChartRegistry final {
public:
    using Factory = std::function<std::unique_ptr<IDataPanelChartAdapter>()>;

    static DataPanelChartRegistry& Instance()
    {
        static DataPanelChartRegistry registry;
        return registry;
    }
    void Register(const QString& className, Factory factory)
    {
        std::lock_guard lock(m_mutex);
        m_factories[className] = std::move(factory);
    }
    bool Contains(const QString& className) const
    {
        std::lock_guard lock(m_mutex);
        return m_factories.count(className) != 0;
    }
    // The factory registered for a class; empty when none.
    Factory FactoryOf(const QString& className) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_factories.find(className);
        return it == m_factories.end() ? Factory{} : it->second;
    }
    // nullptr when the class is not registered.
    std::unique_ptr<IDataPanelChartAdapter> Create(const QString& className) const
    {
        Factory factory;
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_factories.find(className);
            if (it == m_factories.end())
                return nullptr;
            factory = it->second;
        }
        return factory ? factory() : nullptr;
    }

private:
    DataPanelChartRegistry() = default;
    mutable std::mutex m_mutex;
    std::map<QString, Factory> m_factories;
};

} // namespace datapanel

// Values of the settings the panel sends through IChartAdapter::SetProperty:
// "Run" an IRun*, "DataSet" / "CurrentDataSet" an IDataSet*, "Stats" an
// IDataStatsItems* (null: no pane), "Variables" a ColumnPair,
// "HighlightRecordNumbers" a HighlightNumbers. Read them with
// value.value<T>().
Q_DECLARE_OPAQUE_POINTER(IRun*)
Q_DECLARE_METATYPE(IRun*)
Q_DECLARE_METATYPE(IDataSet*)
Q_DECLARE_METATYPE(datapanel::IDataStatsItems*)
Q_DECLARE_METATYPE(core::ColumnPair)
Q_DECLARE_METATYPE(datapanel::HighlightNumbers)
