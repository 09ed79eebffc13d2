#include "library/data/DataPanelStats.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "library/data/DataPanelRules.h"
#include "library/datasets/frmCalculateStats.h"
#include "library/results/ResultsControlHelper.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace datapanel {
namespace {

// Statistic titles per variable, after "Importance" when the view has them.
const QStringList& Titles()
{
    static const QStringList titles{QStringLiteral("Minimum"),
                                    QStringLiteral("Maximum"),
                                    QStringLiteral("Average"),
                                    QStringLiteral("Median"),
                                    QStringLiteral("Standard Deviation"),
                                    QStringLiteral("Slope (vs Response)"),
                                    QStringLiteral("Intercept (vs Response)"),
                                    QStringLiteral("Correl (vs Response)"),
                                    QStringLiteral("R-square (vs Response)")};
    return titles;
}

double StatOf(const IDataSetStats& s, int index)
{
    switch (index) {
    case 0: return s.Min();
    case 1: return s.Max();
    case 2: return s.Average();
    case 3: return s.Median();
    case 4: return s.StandardDeviation();
    case 5: return s.SlopeVsResponse();
    case 6: return s.InterceptVsResponse();
    case 7: return s.Correl();
    default: return s.RSquare();
    }
}

QString Number(double value) { return QLocale().toString(value, 'g', 10); }

} // namespace

QString FormatStatistic(double value, const QString& notComputed)
{
    if (value == kNotAvailable || std::isnan(value))
        return QStringLiteral("--");
    if (value == kNotComputed)
        return notComputed;
    return Number(value);
}

void DataStatsPane::Calculate(const std::shared_ptr<IDataSet>& data, bool force, QWidget* owner)
{
    if (!data) {
        m_data.reset();
        m_statistics.reset();
        return;
    }
    if (!force && data == m_data && m_statistics)
        return;
    datasets::frmCalculateStats form(owner);
    form.Init(data, std::max(2, data->TerminalCount()), QStringLiteral("Statistics"));
    if (results::ResultsControlHelper::NeedsDataProgress(data.get()) && owner)
        form.exec();
    else
        form.Run();
    if (form.RunError())
        throw *form.RunError();
    m_statistics = form.Statistics();
    m_data = data;
}

void DataStatsPane::SetModelStats(double fitness, double rsquare, double accuracy)
{
    m_fitness = fitness;
    m_rsquare = rsquare;
    m_accuracy = accuracy;
    m_hasModelStats = true;
}

long DataStatsPane::StatsItemCount() const { return m_data ? m_data->TerminalCount() : 0; }

QString DataStatsPane::ItemName(long item) const
{
    if (!m_data || item < 1 || item > StatsItemCount())
        return {};
    return m_data->GetLongLabel(static_cast<int>(item - 1));
}

double DataStatsPane::Value(long column, long statistic) const
{
    if (HasImportances()) {
        if (statistic == 1) {
            const auto it = m_importances.find(static_cast<int>(m_data->GetColumnIndex(static_cast<int>(column))));
            return it == m_importances.end() ? 0.0 : it->second;
        }
        --statistic;
    }
    const QString key = QStringLiteral("d%1").arg(column);
    if (!m_statistics || !m_statistics->Contains(key) || statistic < 1 || statistic > Titles().size())
        return kNotAvailable;
    return StatOf(*m_statistics->Item(key), static_cast<int>(statistic - 1));
}

double DataStatsPane::ItemValue(long item, long statistic) const
{
    if (!m_data || item < 1 || item > StatsItemCount())
        return 0;
    const double v = Value(item - 1, statistic);
    return (v == kNotAvailable || v == kNotComputed || std::isnan(v)) ? 0.0 : v;
}

QString DataStatsPane::ItemTitle(long statistic) const
{
    if (HasImportances()) {
        if (statistic == 1)
            return QStringLiteral("Importance");
        --statistic;
    }
    return statistic >= 1 && statistic <= Titles().size() ? Titles()[static_cast<int>(statistic - 1)] : QString();
}

StatsPaneContent DataStatsPane::Content(long expandColumn) const
{
    StatsPaneContent content;
    if (!m_data)
        return content;
    const IDataSet& d = *m_data;
    const long category = m_run ? m_run->ProblemCategory() : 0;
    StatsCategory general{QStringLiteral("General"), {}, true};
    general.Items.push_back({QStringLiteral("Records"), QString::number(d.Rows())});
    general.Items.push_back({QStringLiteral("Variables"), QString::number(d.TerminalCount())});
    if (!IsRegressionLike(category) && d.Rows() > 0) {
        general.Items.push_back({QStringLiteral("Positive Records"), QString::number(d.GetTargetClassCount(1))});
        general.Items.push_back({QStringLiteral("Negative Records"), QString::number(d.GetTargetClassCount(0))});
    }
    content.push_back(general);
    if (m_run && m_run->HasModels() && !m_excludeModel && m_hasModelStats) {
        StatsCategory model{QStringLiteral("Active Model"), {}, true};
        model.Items.push_back({QStringLiteral("Fitness"), FormatStatistic(m_fitness, QStringLiteral("UNDEFINED"))});
        if (IsRegressionLike(category))
            model.Items.push_back(
                {QStringLiteral("R-square"), FormatStatistic(m_rsquare, QStringLiteral("UNDEFINED"))});
        else
            model.Items.push_back(
                {QStringLiteral("Accuracy"), FormatStatistic(m_accuracy, QStringLiteral("UNDEFINED"))});
        model.Items.push_back({QStringLiteral("Calculation Errors"),
                               FormatStatistic(static_cast<double>(m_calculationErrors), QStringLiteral("UNDEFINED"))});
        content.push_back(model);
    }
    for (int c = 0; c < d.TerminalCount(); ++c) {
        StatsCategory variable{d.GetLongLabel(c), {}, c == expandColumn};
        const long count = (HasImportances() ? 1 : 0) + Titles().size();
        for (long s = 1; s <= count; ++s) {
            const double v = Value(c, s);
            const bool regression = ItemTitle(s).contains(QLatin1String("vs Response"));
            variable.Items.push_back(
                {ItemTitle(s), FormatStatistic(v, regression ? QStringLiteral("UNDEFINED") : QStringLiteral("ERROR"))});
        }
        content.push_back(variable);
    }
    return content;
}

QString DataStatsPane::Text(long expandColumn) const
{
    QStringList lines;
    for (const auto& category : Content(expandColumn)) {
        lines << category.Caption;
        for (const auto& item : category.Items)
            lines << item.Caption + QLatin1Char('\t') + item.Value;
    }
    return lines.join(QStringLiteral("\r\n"));
}

StatsPaneContent RecordStatsContent(const IDataSet* data, long row)
{
    StatsPaneContent content;
    if (!data || row < 0 || row >= data->Rows() || data->Columns() == 0)
        return content;
    const int t = data->TerminalCount();
    StatsCategory point{QStringLiteral("Point %1").arg(data->GetRowNumber(static_cast<int>(row))), {}, true};
    point.Items.push_back(
        {QStringLiteral("Record ID"), QString::number(data->GetRowOriginalIndex(static_cast<int>(row)))});
    point.Items.push_back({QStringLiteral("Response"), data->GetItemString(t, static_cast<int>(row))});
    std::vector<double> values;
    for (int c = 0; c < t; ++c)
        values.push_back(data->GetItem(c, static_cast<int>(row)));
    if (!values.empty()) {
        double sum = 0;
        for (double v : values)
            sum += v;
        const double mean = sum / static_cast<double>(values.size());
        double ss = 0;
        for (double v : values)
            ss += (v - mean) * (v - mean);
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        point.Items.push_back({QStringLiteral("Minimum"), Number(sorted.front())});
        point.Items.push_back({QStringLiteral("Maximum"), Number(sorted.back())});
        point.Items.push_back({QStringLiteral("Average"), Number(mean)});
        point.Items.push_back({QStringLiteral("Median"), Number(median)});
        point.Items.push_back(
            {QStringLiteral("Standard Deviation"),
             n > 1 ? Number(std::sqrt(ss / static_cast<double>(n - 1))) : QStringLiteral("UNDEFINED")});
    }
    content.push_back(point);
    if (data->HasGlobalRecordStatistics() && t > 0) {
        StatsCategory centroid{QStringLiteral("Global Centroid"), {}, false};
        StatsCategory medoid{QStringLiteral("Global Medoid"), {}, false};
        for (int c = 0; c < t; ++c) {
            centroid.Items.push_back({data->GetLongLabel(c), Number(data->GetGlobalCentroid(c))});
            medoid.Items.push_back({data->GetLongLabel(c), Number(data->GetGlobalMedoid(c))});
        }
        content.push_back(centroid);
        content.push_back(medoid);
    }
    return content;
}

} // namespace datapanel
