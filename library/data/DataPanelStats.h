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

// The record statistics pane: one record of the shown data set against the
// data set's prototypes.
StatsPaneContent RecordStatsContent(const IDataSet* data, long row);

} // namespace datapanel
