#pragma once
#include "library/data/IDataPanelChartAdapter.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class IDataSet;
class IRun;

namespace datapanel {

// Sentinels of the statistics sources.
inline constexpr double kNotAvailable = -11111;
inline constexpr double kNotComputed = -9999;

// What a statistics pane shows: categories of captioned items.
struct StatsItem {
    QString Caption;
    QString Value;
};
struct StatsCategory {
    QString Caption;
    std::vector<StatsItem> Items;
    bool Expanded = false;
};
using StatsPaneContent = std::vector<StatsCategory>;

// Statistic of a pane cell as text: "--" for not available, the given word
// for not computed, else the number.
QString FormatStatistic(double value, const QString& notComputed);

// The data statistics pane of one view: size and class balance, the active
// model's figures, and per variable its descriptive statistics and its
// regression against the response. Keeps what it computed until the data
// set changes.
class DataStatsPane final : public IDataStatsItems {
public:
    explicit DataStatsPane(IRun* run) : m_run(run) {}

    // Computes the column statistics of data (again only when data is
    // another object than last time, or force). Large data sets show their
    // progress in a window owned by owner.
    void Calculate(const std::shared_ptr<IDataSet>& data, bool force, QWidget* owner);
    // Model figures; kNotAvailable marks a figure not known.
    void SetModelStats(double fitness, double rsquare, double accuracy);
    void SetCalculationErrors(long errors) { m_calculationErrors = errors; }
    void SetVariableImportances(std::map<int, double> importances) { m_importances = std::move(importances); }
    void SetExcludeModel(bool exclude) { m_excludeModel = exclude; }

    StatsPaneContent Content(long expandColumn) const;
    QString Text(long expandColumn) const;
    DataChartStatistics Statistics() const { return m_statistics; }
    const IDataSet* DataSet() const { return m_data.get(); }

    // IDataStatsItems
    long StatsItemCount() const override;
    QString ItemName(long item) const override;
    double ItemValue(long item, long statistic) const override;
    QString ItemTitle(long statistic) const override;

private:
    bool HasImportances() const { return !m_importances.empty(); }
    double Value(long column, long statistic) const;

    IRun* m_run;
    std::shared_ptr<IDataSet> m_data;
    std::shared_ptr<const datasets::ColumnStatisticsCollection> m_statistics;
    double m_fitness = kNotAvailable; // never invented zeros
    double m_rsquare = kNotAvailable;
    double m_accuracy = kNotAvailable;
    long m_calculationErrors = static_cast<long>(kNotAvailable);
    bool m_hasModelStats = false;
    bool m_excludeModel = false;
    std::map<int, double> m_importances;
};

// The active model's figures on a view; kNotAvailable marks a figure not
// known.
struct ModelFigures {
    double Fitness = kNotAvailable;
    double RSquare = kNotAvailable;
    double Accuracy = kNotAvailable;
    double CalculationErrors = kNotAvailable;
};

// The "General" and "Active Model" categories that open both panes.
StatsCategory GeneralCategory(const IDataSet& d, long problemCategory);
StatsCategory ActiveModelCategory(const ModelFigures& figures, long problemCategory);

struct RecordStatsInput {
    const IDataSet* Original = nullptr; // the viewed data set: size and prototypes
    const IDataSet* Shown = nullptr;    // the records as shown (filtered)
    long Row = 0;                       // 0-based row of Shown
    long ProblemCategory = 0;
    const ModelFigures* Model = nullptr; // null: no "Active Model" category
    bool IncludeResponse = true;         // false: the inputs only
};

// The record statistics pane: one record of the shown data set (inputs and
// response) against the viewed data set's prototypes: the global centroid,
// medoid, minima and maxima, and for classification-like runs the class
// centroids and medoids. Each prototype category holds its own statistics
// and its correlation with the global centroid; without prototypes the
// record's own statistics only.
StatsPaneContent RecordStatsContent(const RecordStatsInput& input);

} // namespace datapanel
