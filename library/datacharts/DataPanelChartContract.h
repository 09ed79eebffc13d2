#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

class IDataSet;
class IDataSetStats;
class IRun;
class QAction;

// What passes between the data panel and its charts.

// Positions in the settings list handed to ShowData.
enum DataChartSettings : int {
    s_Start = 0,
    dcsStartAt = 1,
    dcsVariableSequence = 2,
    dcsRecordSequence = 3,
    dcsX = 4,
    dcsY = 5,
    dcsBins = 6,
    dcsLine1 = 7,
    dcsLine2 = 8,
    s_End = 9,
};

// The two views of the panel, sent as the property "ChartType".
enum DataChartDataTypes : int { dcdVariables = 0, dcdRecords = 1 };

// The panel as its charts see it.
class IPropertyTarget {
public:
    virtual ~IPropertyTarget() = default;
    virtual void SetProperty(const QString& name, const QVariant& value) = 0;
    virtual QVariant GetProperty(const QString& name) = 0;
};

// The statistics pane of the panel as the statistics chart reads it: items
// (variables) and statistics both counted from 1.
class IDataStatsSource {
public:
    virtual ~IDataStatsSource() = default;
    virtual int StatsItemCount() const = 0;
    virtual QString ItemName(int item) const = 0;
    // 0 when the pane's cell holds no number.
    virtual double ItemValue(int item, int statistic) const = 0;
    virtual QString ItemTitle(int statistic) const = 0;
};

// One chart of the data panel. The panel binds it (IChartAdapter::Init with
// the chart host, SetRun, Init with itself), then for every show: Clear, the
// properties, BeforeShowChart, ShowData, SetStatistics.
class IDataPanelChartAdapter {
public:
    virtual ~IDataPanelChartAdapter() = default;

    virtual void Init(IPropertyTarget* parent) = 0;
    virtual void SetRun(std::shared_ptr<IRun> run) = 0;
    virtual void BeforeShowChart() = 0;
    virtual void ClearRecordToPlot() = 0;
    // settings: indexed by DataChartSettings, s_End + 1 elements.
    virtual void ShowData(IDataSet& data, const QVariantList& settings) = 0;
    virtual void Scroll(int direction) = 0;
    // The chart's context menu: its actions in order, separators included.
    virtual void BeforePopupContextMenu(const QList<QAction*>& menu) = 0;
    virtual void ContextMenu(int index, const QList<QAction*>& menu) = 0;
    // One statistics record per column, column 0 first.
    virtual void SetStatistics(const std::vector<std::shared_ptr<IDataSetStats>>& statistics) = 0;
    // The record numbers (1-based rows of the shown data set) to highlight,
    // in the panel's order: the "HighlightRecordNumbers" of the charts.
    virtual void SetHighlightRecords(const std::vector<long>& recordNumbers) = 0;
    // The statistics pane read by the statistics chart ("Stats").
    virtual void SetStatsSource(IDataStatsSource* source) = 0;
};
