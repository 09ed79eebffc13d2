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
// Above this many variables (the response included) the data statistics
// pane draws one variable's category at a time.
inline constexpr int kLargeModeEntries = 1000;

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
// for not computed, else the number in the general form.
QString FormatStatistic(double value, const QString& notComputed);

// The active model's figures on a view; kNotAvailable marks a figure not
// known. Accuracy is in percent.
struct ModelFigures {
    double Fitness = kNotAvailable;
    double RSquare = kNotAvailable;
    double Accuracy = kNotAvailable;
    double CalculationErrors = kNotAvailable;
    long Id = 0;
    double RoundingThreshold = 0;
};

// What the model makes of the variables of the "Model Variables" view: how
// often each input column occurs in the model and its importance, by column
// index, and the importance of each user function, by function index. The
// view holds the model's variables first (VariableColumns of them), then
// the user functions' columns, the model's output and the response.
struct ModelVariableFigures {
    std::map<int, long> Usages;
    std::map<int, double> Importances;
    std::map<int, double> UdfImportances;
    int VariableColumns = 0;
};

// Whether work over every value of the data set (its statistics, the
// models' outputs on it, a copy of it) runs behind the panel's progress
// form, off the window's thread: for as many values as hold the window
// over a tenth of a second, or as configured for the data progress form.
inline constexpr long long kValuesBehindForm = 100000;
bool WorksBehindForm(const IDataSet* data);

// The data statistics pane of one view: size and class balance, the active
// model's figures, and per variable (the response last) its descriptive
// statistics and its regression against the response. Keeps what it
// computed until the data set changes.
class DataStatsPane final : public IDataStatsItems {
public:
    explicit DataStatsPane(IRun* run) : m_run(run) {}

    // Computes the column statistics of data (again only when data is
    // another object than last time, or force). Large data sets show their
    // progress in a window owned by owner, off the window's thread. False
    // when the user cancelled it: the pane keeps what it had.
    bool Calculate(const std::shared_ptr<IDataSet>& data, bool force, QWidget* owner);
    // The model's figures on the view; without them the pane shows no
    // "Active Model" category.
    void SetModelFigures(const ModelFigures& figures);
    void ClearModelFigures() { m_hasModelStats = false; }
    // Usages and importances of the "Model Variables" view; null for the
    // other views.
    void SetVariableFigures(std::shared_ptr<const ModelVariableFigures> figures) { m_variables = std::move(figures); }
    void SetExcludeModel(bool exclude) { m_excludeModel = exclude; }
    // The series of a time-series run: no variable count, no regression
    // against a response.
    void SetTimeSeriesView(bool series) { m_timeSeriesView = series; }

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
    bool HasImportances() const { return m_variables && !m_variables->Importances.empty(); }
    double Value(long column, long statistic) const;

    IRun* m_run;
    std::shared_ptr<IDataSet> m_data;
    std::shared_ptr<const datasets::ColumnStatisticsCollection> m_statistics;
    ModelFigures m_figures; // never invented zeros
    bool m_hasModelStats = false;
    bool m_excludeModel = false;
    bool m_timeSeriesView = false;
    std::shared_ptr<const ModelVariableFigures> m_variables;
};

// A pane as text: per category its caption, then a line "caption TAB
// value" per item, then an empty line; the text ends after the last item's
// line break. Empty for no categories.
QString PaneText(const StatsPaneContent& content);

// part x 100 / whole as a percentage text ("25%", "12.5%"); "--" for no whole.
QString PercentOf(double part, double whole);

// The "General" and "Active Model" categories that open both panes.
// rows: the records of the data the figures are about. timeSeriesView: the
// series of a time-series run, whose variable count is not shown.
StatsCategory GeneralCategory(const IDataSet& d, long problemCategory, bool timeSeriesView = false);
StatsCategory ActiveModelCategory(const ModelFigures& figures, long problemCategory, long rows);

struct RecordStatsInput {
    const IDataSet* Original = nullptr; // the viewed data set: size and prototypes
    const IDataSet* Shown = nullptr;    // the records as shown (filtered)
    long Row = 0;                       // 0-based row of Shown
    long ProblemCategory = 0;
    const ModelFigures* Model = nullptr; // null: no "Active Model" category
    bool IncludeResponse = true;         // false: the inputs only
    bool TimeSeriesView = false;         // the series of a time-series run
};

// The record statistics pane: one record of the shown data set (inputs and
// response) against the viewed data set's prototypes: the global centroid,
// medoid, minima and maxima, and for classification-like runs the class
// centroids and medoids. Each prototype category holds its own statistics
// and its correlation with the global centroid; without prototypes the
// record's own statistics only.
StatsPaneContent RecordStatsContent(const RecordStatsInput& input);

} // namespace datapanel
