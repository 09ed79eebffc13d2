/*
 * Calculates the statistics of a data set and lays them out as captioned categories. Calculate
 * comes first: it stores the data set and its statistics as a pair, which the item methods and
 * Content then read. Content puts the general figures first, then the active model if its figures
 * were set, then the variables, and PaneText flattens the result to text. RecordStatsContent uses
 * none of that state; it takes its input whole and compares one record with the global and class
 * prototypes. Both paths share the general and model builders, and both treat kNotAvailable and
 * kNotComputed as markers, not as figures.
 */
#include "library/data/DataPanelStats.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "library/data/DataPanelRules.h"
#include "library/datasets/frmCalculateStats.h"
#include "library/foundation/RunHelper.h"
#include "library/results/ResultsControlHelper.h"
#include "interfaces/ProblemCategory.h"
#include "platform/automation/NumberText.h"
#include "platform/engine/EngineStatistics.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace datapanel {
namespace {

// Statistic titles per variable, after "Importance" when the view has them.
const QStringList& Titles()
{
    // The order is a contract. StatOf uses the same positions, and Content takes 0 to 4 as plain
    // statistics and 5 to 8 as those against the response, so moving an entry means changing all
    // three.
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

// Callers must keep index within Titles, because 8 and any value out of range both read R-square.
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

QString Number(double value) { return automation::NumberText::FormatUser(value); }

} // namespace

// kNotAvailable and NaN show as dashes, while kNotComputed shows the caller's word: Content passes
// ERROR for plain statistics and UNDEFINED for those against the response. The markers are tested
// first so that neither is printed as a figure.
QString FormatStatistic(double value, const QString& notComputed)
{
    if (value == kNotAvailable || std::isnan(value))
        return QStringLiteral("--");
    if (value == kNotComputed)
        return notComputed;
    return Number(value);
}

bool WorksBehindForm(const IDataSet* data)
{
    if (!data)
        return false;
    // The work is estimated as records times terminals plus one, so 10000 records with 9 terminals
    // count as 100000 values. The product is made in long long so that a large set doesn't
    // overflow a narrower type.
    const long long values = static_cast<long long>(data->Rows()) * std::max(1, data->TerminalCount() + 1);
    return values >= kValuesBehindForm || results::ResultsControlHelper::NeedsDataProgress(data);
}

// Returns true when the stored statistics belong to data, and false when the calculation was
// stopped or did not complete. An error of the form is thrown to the caller.
bool DataStatsPane::Calculate(const std::shared_ptr<IDataSet>& data, bool force, QWidget* owner)
{
    if (!data) {
        // Both members are dropped together, so no statistics outlast their data set. Having no
        // data counts as success.
        m_data.reset();
        m_statistics.reset();
        return true;
    }
    // The stored result is matched by pointer, not by content. A data set changed in place needs
    // force, or the old figures stay.
    if (!force && data == m_data && m_statistics)
        return true;
    datasets::frmCalculateStats form(owner);
    form.Init(data, std::max(2, data->TerminalCount()), QStringLiteral("Statistics"));
    // Only a large calculation with an owner is shown as a dialog; without an owner even a large
    // one runs directly.
    if (WorksBehindForm(data.get()) && owner)
        form.exec();
    else
        form.Run();
    if (form.RunError())
        throw *form.RunError();
    // The members are assigned only after this check and the error check above, so a stop or an
    // error leaves the earlier data set and statistics in place, still matching each other.
    if (!form.Completed() || form.StopRequested())
        return false;
    m_statistics = form.Statistics();
    m_data = data;
    return true;
}

// The flag tells figures that were set from default ones; Content adds no Active Model category
// without it.
void DataStatsPane::SetModelFigures(const ModelFigures& figures)
{
    m_figures = figures;
    m_hasModelStats = true;
}

// Items are the terminals only, so the response is not counted.
long DataStatsPane::StatsItemCount() const { return m_data ? m_data->TerminalCount() : 0; }

QString DataStatsPane::ItemName(long item) const
{
    if (!m_data || item < 1 || item > StatsItemCount())
        return {};
    return m_data->GetLongLabel(static_cast<int>(item - 1));
}

// column counts from 0 and statistic from 1. With importances, statistic 1 is the importance and
// the others move up by one: 2 is reduced to 1 and reads Minimum. A missing entry or a statistic
// out of range gives kNotAvailable.
double DataStatsPane::Value(long column, long statistic) const
{
    if (HasImportances()) {
        if (statistic == 1) {
            const auto& importances = m_variables->Importances;
            // Importances are keyed by the data set's column index and not by the position in the
            // view, hence the translation. A variable without an entry counts as 0.
            const auto it = importances.find(static_cast<int>(m_data->GetColumnIndex(static_cast<int>(column))));
            return it == importances.end() ? 0.0 : it->second;
        }
        --statistic;
    }
    const QString key = QStringLiteral("d%1").arg(column);
    if (!m_statistics || !m_statistics->Contains(key) || statistic < 1 || statistic > Titles().size())
        return kNotAvailable;
    return StatOf(*m_statistics->Item(key), static_cast<int>(statistic - 1));
}

// Gives callers a plain number: markers, NaN and items out of range become 0, so a 0 here doesn't
// prove that the statistic itself is zero.
double DataStatsPane::ItemValue(long item, long statistic) const
{
    if (!m_data || item < 1 || item > StatsItemCount())
        return 0;
    const double v = Value(item - 1, statistic);
    return (v == kNotAvailable || v == kNotComputed || std::isnan(v)) ? 0.0 : v;
}

// Has to shift statistic exactly as Value does, or titles and figures would be off by one.
QString DataStatsPane::ItemTitle(long statistic) const
{
    if (HasImportances()) {
        if (statistic == 1)
            return QStringLiteral("Importance");
        --statistic;
    }
    return statistic >= 1 && statistic <= Titles().size() ? Titles()[static_cast<int>(statistic - 1)] : QString();
}

// 25 of 200 passes 12.5 to the formatter. A whole of zero gives dashes instead of a division.
QString PercentOf(double part, double whole)
{
    if (whole == 0)
        return QStringLiteral("--");
    return foundation::RunHelper::FormatPercent(part * 100.0 / whole);
}

StatsCategory GeneralCategory(const IDataSet& d, long problemCategory, bool timeSeriesView)
{
    StatsCategory general{QStringLiteral("General"), {}, true};
    general.Items.push_back({QStringLiteral("Records"), QString::number(d.Rows())});
    general.Items.push_back(
        {QStringLiteral("Variables"), timeSeriesView ? QStringLiteral("--") : QString::number(d.Columns())});
    // Positive and negative records exist only where the target is a class, and an empty data set
    // has none to count, so the category ends after two items.
    if (IsRegressionLike(problemCategory) || d.Rows() == 0)
        return general;
    const auto classCount = [&](int cls) {
        const long n = d.GetTargetClassCount(cls);
        return PercentOf(static_cast<double>(n), d.Rows()) + QStringLiteral(" (%1)").arg(n);
    };
    general.Items.push_back({QStringLiteral("Positive Records"), classCount(1)});
    general.Items.push_back({QStringLiteral("Negative Records"), classCount(0)});
    return general;
}

StatsCategory ActiveModelCategory(const ModelFigures& figures, long problemCategory, long rows)
{
    StatsCategory model{QStringLiteral("Active Model"), {}, true};
    const auto add = [&](const char* caption, const QString& value) {
        model.Items.push_back({QLatin1String(caption), value});
    };
    const QString none = QStringLiteral("--");
    const bool classes = !IsRegressionLike(problemCategory);
    add("ID", QString::number(figures.Id));
    if (figures.Fitness == kNotAvailable || std::isnan(figures.Fitness)) {
        for (const char* caption : {"Fitness", "R-square", "Accuracy", "Error"})
            add(caption, none);
    } else {
        add("Fitness", Number(figures.Fitness));
        const double r = figures.RSquare;
        // A negative R-square reads UNDEFINED, while the marker and NaN read as dashes.
        add("R-square", r == kNotAvailable || std::isnan(r) ? none : r >= 0 ? Number(r) : QStringLiteral("UNDEFINED"));
        if (classes) {
            const double a = figures.Accuracy;
            if (a == kNotAvailable || std::isnan(a) || rows <= 0) {
                add("Accuracy", none);
                add("Error", none);
            } else {
                // The records the accuracy stands for, halves to even.
                const long hits = static_cast<long>(automation::NumberText::RoundHalfEvenToInteger(a / 100.0 * rows));
                // An accuracy of 62.5 over 20 records stands for 12.5, which rounds to 12 hits and
                // leaves 8 errors, or 40 percent. The error comes from the rounded count, so hits
                // and errors add up to rows, but the two percentages need not add up to 100.
                add("Accuracy", foundation::RunHelper::FormatPercent(a) + QStringLiteral(" (%1)").arg(hits));
                add("Error", PercentOf(static_cast<double>(rows - hits), static_cast<double>(rows))
                                 + QStringLiteral(" (%1)").arg(rows - hits));
            }
        }
    }
    if (classes)
        add("Rounding Threshold", Number(figures.RoundingThreshold));
    // Zero errors and the marker add no line at all.
    if (figures.CalculationErrors != kNotAvailable && figures.CalculationErrors > 0)
        add("Calculation Errors", Number(figures.CalculationErrors));
    return model;
}

// expandColumn is the position of an entry from 0, and a negative value asks for none. The content
// is built in stages, so a data set without statistics still shows its general figures.
StatsPaneContent DataStatsPane::Content(long expandColumn) const
{
    StatsPaneContent content;
    if (!m_data)
        return content;
    const IDataSet& d = *m_data;
    const long category = m_run ? m_run->ProblemCategory() : 0;
    content.push_back(GeneralCategory(d, category, m_timeSeriesView));
    if (m_run && m_run->HasModels() && !m_excludeModel && m_hasModelStats)
        content.push_back(ActiveModelCategory(m_figures, category, d.Rows()));
    if (!m_statistics)
        return content;
    // One category per entry: the variables in column order, the response
    // last. Above kLargeModeEntries only the asked-for variable's category
    // is drawn (the first when none is asked for), opened with the others.
    const QStringList keys = m_statistics->Keys();
    const int count = static_cast<int>(keys.size());
    const bool large = count > kLargeModeEntries;
    int first = 0;
    int last = count;
    if (large) {
        // In large mode an expandColumn of 7 draws entry 7 alone, while -1 or a position past the
        // end draws entry 0.
        first = expandColumn >= 0 && expandColumn < count ? static_cast<int>(expandColumn) : 0;
        last = first + 1;
        if (expandColumn >= 0)
            for (auto& c : content)
                c.Expanded = true;
    }
    const QString error = QStringLiteral("ERROR");
    const QString undefined = QStringLiteral("UNDEFINED");
    for (int i = first; i < last; ++i) {
        const IDataSetStats& s = *m_statistics->Item(keys[i]);
        // The series of a time-series run is opened by its name, whatever
        // column the chart points at.
        const QString caption = d.GetLongLabel(i);
        const bool series = m_timeSeriesView && d.Columns() > 0 && caption == d.GetLongLabel(0);
        StatsCategory variable{caption, {}, i == expandColumn || series};
        const auto add = [&](const QString& caption, const QString& value) { variable.Items.push_back({caption, value}); };
        // The model's output and the response, the last two, have no usage.
        if (m_variables && i < count - 2) {
            const ModelVariableFigures& v = *m_variables;
            const int column = s.ColumnIndex();
            // Entries before VariableColumns can have both a usage count and an importance; later
            // ones are looked up in UdfImportances alone. The maps are keyed by ColumnIndex, not
            // by the position i.
            if (i < v.VariableColumns) {
                // The share is taken from the sum of all usages: 3 uses out of 12 show as 3 with
                // 25 percent. Testing total for more than zero keeps the division valid.
                long total = 0;
                for (const auto& [c, uses] : v.Usages)
                    total += uses;
                if (const auto u = v.Usages.find(column); u != v.Usages.end() && total > 0)
                    add(QStringLiteral("Count"), QStringLiteral("%1 (%2)").arg(u->second).arg(
                                                     foundation::RunHelper::FormatPercent(u->second * 100.0 / total)));
                if (const auto m = v.Importances.find(column); m != v.Importances.end())
                    add(QStringLiteral("Importance"), FormatStatistic(m->second, error));
            } else if (const auto f = v.UdfImportances.find(column); f != v.UdfImportances.end()) {
                add(QStringLiteral("Importance"), FormatStatistic(f->second, error));
            }
        }
        for (int t = 0; t < 5; ++t)
            add(Titles()[t], FormatStatistic(StatOf(s, t), error));
        // The remaining four statistics are measured against the response and are left out of the
        // time-series view.
        if (!m_timeSeriesView) {
            add(Titles()[5], FormatStatistic(s.SlopeVsResponse(), undefined));
            add(Titles()[6], FormatStatistic(s.InterceptVsResponse(), undefined));
            // Correlation and R-square are judged together: if the correlation is not computed or
            // NaN, or R-square is negative or NaN, both read UNDEFINED.
            const bool none = s.Correl() == kNotComputed || std::isnan(s.Correl()) || s.RSquare() < 0
                              || std::isnan(s.RSquare());
            add(Titles()[7], none ? undefined : FormatStatistic(s.Correl(), undefined));
            add(Titles()[8], none ? undefined : FormatStatistic(s.RSquare(), undefined));
        }
        content.push_back(variable);
    }
    return content;
}

QString DataStatsPane::Text(long expandColumn) const { return PaneText(Content(expandColumn)); }

// Writes each category as a caption line, one line per item with a tab between caption and value,
// and a blank line.
QString PaneText(const StatsPaneContent& content)
{
    QString text;
    for (const auto& category : content) {
        text += category.Caption + QStringLiteral("\r\n");
        for (const auto& item : category.Items)
            text += item.Caption + QLatin1Char('\t') + item.Value + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    // Takes away the blank line after the last category but keeps the line end before it. Empty
    // content stays an empty string.
    text.chop(2);
    return text;
}

namespace {

// The statistics items of one record-pane category: the values of x, and
// their correlation with the global centroid c unless c is empty.
StatsCategory RecordCategory(const QString& caption, const std::vector<double>& x, const std::vector<double>& c,
                             bool expanded)
{
    StatsCategory category{caption, {}, expanded};
    if (x.empty())
        return category;
    // The calculation needs two series. Without a centroid x is paired with itself just to fill
    // the second argument, and the method returns before that meaningless correlation would be
    // listed.
    const engine::VariableStatistics s = engine::CalculateVariableStatistics(x, c.empty() ? x : c);
    category.Items.push_back({QStringLiteral("Minimum"), Number(s.Minimum)});
    category.Items.push_back({QStringLiteral("Maximum"), Number(s.Maximum)});
    category.Items.push_back({QStringLiteral("Average"), Number(s.Average)});
    category.Items.push_back({QStringLiteral("Median"), Number(s.Median)});
    // A single value has no sample deviation.
    category.Items.push_back({QStringLiteral("Standard Deviation"),
                              x.size() > 1 ? Number(s.StandardDeviation) : QStringLiteral("UNDEFINED")});
    if (c.empty())
        return category;
    const bool undefined = s.Correlation == kNotComputed || std::isnan(s.Correlation);
    category.Items.push_back({QStringLiteral("Correl (vs Global Centroid)"),
                              undefined ? QStringLiteral("UNDEFINED") : Number(s.Correlation)});
    category.Items.push_back(
        {QStringLiteral("R-square (vs Global Centroid)"), undefined ? QStringLiteral("UNDEFINED") : Number(s.RSquare)});
    return category;
}

// One value per column 0 .. count - 1 read by value; a column the data set
// cannot answer makes the whole prototype unavailable (empty).
template <typename Read>
std::vector<double> Prototype(int count, Read value)
{
    // count must not be negative, as the cast would turn it into a huge size.
    std::vector<double> x(static_cast<std::size_t>(count));
    try {
        for (int i = 0; i < count; ++i)
            x[static_cast<std::size_t>(i)] = value(i);
    } catch (const std::exception&) {
        // A half-filled vector would pass for real values, so all of it is given up. Callers
        // recognise the failure by the empty result.
        return {};
    }
    return x;
}

} // namespace

// Original supplies the general figures and the prototypes, Shown supplies the record. Row is
// therefore a row of Shown and is checked against that set's size. Input that fails the checks
// gives empty content.
StatsPaneContent RecordStatsContent(const RecordStatsInput& in)
{
    StatsPaneContent content;
    const IDataSet* original = in.Original;
    const IDataSet* data = in.Shown;
    if (!original || !data || original->Rows() == 0 || data->Rows() == 0 || data->Columns() == 0 || in.Row < 0
        || in.Row >= data->Rows())
        return content;
    const int row = static_cast<int>(in.Row);
    content.push_back(GeneralCategory(*original, in.ProblemCategory, in.TimeSeriesView));
    if (in.Model)
        content.push_back(ActiveModelCategory(*in.Model, in.ProblemCategory, original->Rows()));

    // The record's inputs and its response.
    const int count = std::min(data->TerminalCount() + (in.IncludeResponse ? 1 : 0), data->Columns());
    // The prototypes below use the same count, so they line up with the record column by column.
    // With 5 terminals and IncludeResponse it is 6, or 5 if the data set has no sixth column.
    const std::vector<double> v = Prototype(count, [&](int c) { return data->GetItem(c, row); });
    std::vector<double> c;
    if (original->HasGlobalRecordStatistics())
        c = Prototype(count, [&](int i) { return original->GetGlobalCentroid(i); });

    StatsCategory point = RecordCategory(QStringLiteral("Point %1").arg(data->GetRowNumber(row)), v, c, true);
    std::vector<StatsItem> head{{QStringLiteral("Record ID"), QString::number(data->GetRowOriginalIndex(row))}};
    // The response sits in the column right after the terminals, so it can be read only if there
    // are more columns than terminals.
    if (in.ProblemCategory != categories::kTimeSeries && data->TerminalCount() < data->Columns())
        head.push_back({QStringLiteral("Response"), data->GetItemString(data->TerminalCount(), row)});
    // Placed before the statistics. If the record's values could not be read, these lines are all
    // the category holds.
    point.Items.insert(point.Items.begin(), head.begin(), head.end());
    content.push_back(point);
    // The centroid is the reference for all later categories, so without it the point is the last
    // one.
    if (c.empty())
        return content;

    // A prototype that is unavailable is left out instead of appearing as a bare caption.
    const auto add = [&](const QString& caption, const std::vector<double>& x) {
        if (!x.empty())
            content.push_back(RecordCategory(caption, x, c, true));
    };
    add(QStringLiteral("Global Centroid"), c);
    add(QStringLiteral("Global Medoid"), Prototype(count, [&](int i) { return original->GetGlobalMedoid(i); }));
    add(QStringLiteral("Global Minima"), Prototype(count, [&](int i) { return original->GetMin(i, 0, 0); }));
    add(QStringLiteral("Global Maxima"), Prototype(count, [&](int i) { return original->GetMax(i, 0, 0); }));
    // Class prototypes need both their own statistics and a problem with classes.
    if (!original->HasClassRecordStatistics() || IsRegressionLike(in.ProblemCategory))
        return content;
    // The class value and the column value come back through reference arguments, and only the
    // second is used. classMedoid below works the same way.
    const auto classCentroid = [&](int cls) {
        return Prototype(count, [&](int i) {
            double classValue = 0, value = 0;
            original->GetClassCentroid(i, cls, classValue, value);
            return value;
        });
    };
    const auto classMedoid = [&](int cls) {
        return Prototype(count, [&](int i) {
            double classValue = 0, value = 0;
            original->GetClassMedoid(i, cls, classValue, value);
            return value;
        });
    };
    add(QStringLiteral("Class 0 Centroid"), classCentroid(0));
    add(QStringLiteral("Class 1 Centroid"), classCentroid(1));
    add(QStringLiteral("Class 0 Medoid"), classMedoid(0));
    add(QStringLiteral("Class 1 Medoid"), classMedoid(1));
    return content;
}

} // namespace datapanel
