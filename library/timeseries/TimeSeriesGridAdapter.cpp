/*
 * Fills a grid with target, model and error for the records of a time-series run, and gives the
 * same rows as tab-separated text. Values and flags come in through SetData1 or SetSeries, which
 * drop the built table; Draw builds a new one from them and the run's training data, and hands it
 * to the grid through a source that works out a row when it is asked for. Known records come
 * first, followed by predictions without a target or by held-out records with one. Init has to
 * come first, since it supplies the run and the grid. Copying builds its own table and so needs no
 * earlier Draw.
 */
#include "library/timeseries/TimeSeriesGridAdapter.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetSeries.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/results/ResultsText.h"
#include "library/runner/FitnessFunctionHelpers.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/engine/ResultRecords.h"

#include <algorithm>

namespace timeseries {

namespace keys = runfile::keys;
using controls::MRVNFlexGrid;
using foundation::RunHelper;

namespace {

constexpr const char* kSource = "TimeSeriesGridAdapter";
const QString kDash = QStringLiteral("--");
const QString kError = QStringLiteral("ERROR");
const QString kUndefined = QStringLiteral("UNDEFINED");

// The rows of the table as the shared grid asks for them; the last row
// asked for is kept, since the grid reads a row cell by cell.
class TimeSeriesGridSource final : public controls::FlexGridSource {
public:
    explicit TimeSeriesGridSource(std::shared_ptr<const TimeSeriesTableData> table) : m_table(std::move(table)) {}
    long Rows() const override { return m_table->Records(); }
    long Columns() const override { return 3; }
    QString Text(long row, long column) const override
    {
        const TimeSeriesRow& r = RowAt(row);
        return column == 0 ? r.Target : column == 1 ? r.Model : column == 2 ? r.Error : QString();
    }
    int Status(long row) const override { return RowAt(row).Status; }

private:
    // The reference holds the row asked for last, so it changes as soon as another row is
    // requested.
    const TimeSeriesRow& RowAt(long row) const
    {
        if (row != m_cachedIndex) {
            m_cached = m_table->Row(row);
            m_cachedIndex = row;
        }
        return m_cached;
    }

    // Shared ownership keeps the rows readable after the adapter has dropped its own pointer to
    // the table, until the source itself is replaced.
    std::shared_ptr<const TimeSeriesTableData> m_table;
    mutable long m_cachedIndex = -1;
    mutable TimeSeriesRow m_cached;
};

double Param(IRun* run, const char* key) { return RunHelper::GetParam(QLatin1String(key), run, 0).toDouble(); }

} // namespace

// --- the table ---------------------------------------------------------------

TimeSeriesRow TimeSeriesTableData::Row(long index) const
{
    const std::vector<double>& values = Series->Values;
    const std::vector<int>& flags = Series->Flags;
    if (index < 0 || index >= Records() || index >= static_cast<long>(values.size()))
        throw MrvnError(9, kSource, "Subscript out of range");
    const auto i = static_cast<std::size_t>(index);
    // Only a flag of exactly 1 makes a value valid, and a missing flag counts as invalid: with 10
    // values and 8 flags, rows 8 and 9 show ERROR.
    const bool valid = i < flags.size() && flags[i] == 1;
    TimeSeriesRow row;
    // Predictions must return before the target is looked up: BuildTable leaves TestingTargets
    // empty in prediction mode, so at() would throw.
    if (index >= KnownRecords && PredictionMode) {
        row.Prediction = true;
        row.Target = kDash;
        row.Error = kDash;
        if (valid) {
            row.Model = results::GeneralText(values[i]);
            row.Status = MRVNFlexGrid::StatusHighlight;
        } else {
            row.Model = kError;
            row.Status = MRVNFlexGrid::StatusCalculationError;
        }
        return row;
    }
    // Held-out targets are counted from the end of the known records: with 100 known, row 103
    // reads TestingTargets[3]. The target is read before the validity test so that a failed model
    // value still shows its target.
    const double target = index < KnownRecords
                              ? Training->GetItem(static_cast<int>(TargetColumn), static_cast<int>(index))
                              : TestingTargets.at(static_cast<std::size_t>(index - KnownRecords));
    row.Target = results::GeneralText(target);
    if (!valid) {
        row.Model = kError;
        row.Error = kError;
        row.Status = MRVNFlexGrid::StatusCalculationError;
        return row;
    }
    // Both start at zero for every row, so a 1 after the call concerns this record alone.
    long outside = 0;
    long undefined = 0;
    const double error =
        engine::CalculateError(target, values[i], SelectionRange, Precision, outside, undefined, FitnessId);
    row.Model = results::GeneralText(values[i]);
    // Tested before the selection range: a record that is both undefined and outside shows
    // UNDEFINED and is not counted as an outlier.
    if (undefined == 1) {
        row.Error = kUndefined;
        row.Status = MRVNFlexGrid::StatusUndefined;
        return row;
    }
    row.Error = results::GeneralText(error);
    // Being outside the range takes precedence over the highlight that held-out rows otherwise
    // get.
    if (outside == 1) {
        row.Status = MRVNFlexGrid::StatusOutOfSelection;
        row.Outside = true;
    } else {
        row.Status = index >= KnownRecords ? MRVNFlexGrid::StatusHighlight : MRVNFlexGrid::StatusNormal;
    }
    return row;
}

// Counts from KnownRecords on, so training records outside the range are left out. Each step
// computes a full row, texts included, so the cost grows with the held-out part.
long TimeSeriesTableData::CountOutliers() const
{
    long count = 0;
    for (long i = KnownRecords; i < Records(); ++i)
        count += Row(i).Outside ? 1 : 0;
    return count;
}

// Lines are separated by CR LF with none after the last; a table without records gives the header
// line alone.
QString TimeSeriesTableData::CopyText(const QString& errorHeader) const
{
    QStringList lines;
    lines.reserve(Records() + 1);
    lines << QStringLiteral("Record ID\tTarget\tModel\t") + errorHeader;
    for (long i = 0; i < Records(); ++i) {
        const TimeSeriesRow row = Row(i);
        const bool valid = row.Status != MRVNFlexGrid::StatusCalculationError;
        QStringList fields;
        if (row.Prediction) {
            // Predictions are numbered from 1 again: with 100 known records, row 100 is copied as
            // 1, while a held-out row at that place is copied as 101. A failed prediction needs no
            // case of its own, as Row has already put ERROR in Model.
            fields << QString::number(i - KnownRecords + 1) << kDash << row.Model << kDash;
        } else if (valid) {
            // Copies tell undefined errors apart, never the selection range.
            fields << QString::number(i + 1) << row.Target << row.Model << row.Error;
        } else {
            // In prediction mode a failed known record is copied with a dash as its error, where
            // the grid shows ERROR.
            fields << QString::number(i + 1) << row.Target << kError << (PredictionMode ? kDash : kError);
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// --- the adapter ---------------------------------------------------------------

QColor TimeSeriesGridAdapter::ReadPredictColour(const IConfiguration* configuration)
{
    if (!configuration)
        return kDefaultPredictColour;
    const KeyedTextCollection& settings = configuration->AppSettings();
    int parts[3] = {0, 0, 0};
    const char* suffixes[3] = {".R", ".G", ".B"};
    // The three parts count only together: if one is missing, not a number or outside 0 to 255,
    // the whole default colour is returned, never a mix.
    for (int k = 0; k < 3; ++k) {
        const QString key = QLatin1String(kPredictColourKey) + QLatin1String(suffixes[k]);
        bool ok = false;
        const int value = settings.Contains(key) ? settings.Item(key).trimmed().toInt(&ok) : -1;
        if (!ok || value < 0 || value > 255)
            return kDefaultPredictColour;
        parts[k] = value;
    }
    return QColor(parts[0], parts[1], parts[2]);
}

QString TimeSeriesGridAdapter::ErrorHeader(long fitnessId)
{
    if (runner::FitnessFunctionHelpers::IsRelativeErrorFitness(fitnessId))
        return QStringLiteral("Relative Error");
    if (runner::FitnessFunctionHelpers::IsAbsoluteErrorFitness(fitnessId))
        return QStringLiteral("Absolute Error");
    return QStringLiteral("Residual");
}

QStringList TimeSeriesGridAdapter::Headers() const
{
    return {QString(), QStringLiteral("Target"), QStringLiteral("Model"),
            ErrorHeader(m_run ? m_run->FitnessFunction() : 0)};
}

void TimeSeriesGridAdapter::Init(controls::MRVNFlexGrid* grid, std::shared_ptr<IRun> run)
{
    m_grid = grid;
    // The run is stored before the grid is tested, so CopyText also works for an adapter without a
    // grid.
    m_run = std::move(run);
    m_testSamples = m_run ? std::max(0L, static_cast<long>(Param(m_run.get(), keys::kTsTestSamples))) : 0;
    m_predictColour = ReadPredictColour(foundation::LibraryServices::Configuration());
    if (!m_grid)
        return;
    m_grid->SetHighlightColour(m_predictColour);
    m_grid->SetColWidth(0, 550);
    for (long c = 1; c <= 3; ++c)
        m_grid->SetFixedAlignment(c, MRVNFlexGrid::AlignCenterCenter);
    m_grid->SetHeaders(Headers());
}

void TimeSeriesGridAdapter::SetData1(std::span<const double> values, std::span<const std::int32_t> flags)
{
    // The values are copied, so the caller's spans need not outlive the call; SetSeries shares its
    // argument instead.
    auto series = std::make_shared<TimeSeriesValues>();
    series->Values.assign(values.begin(), values.end());
    series->Flags.assign(flags.begin(), flags.end());
    SetSeries(std::move(series));
}

void TimeSeriesGridAdapter::SetSeries(SharedSeriesValues series)
{
    // Null becomes an empty series because BuildTable reads m_series without a test.
    m_series = series ? std::move(series) : std::make_shared<const TimeSeriesValues>();
    m_table.reset();
}

// Throws error 91 without a run or training data. Draw swallows it, while CopyText lets it through
// to its caller.
std::shared_ptr<TimeSeriesTableData> TimeSeriesGridAdapter::BuildTable() const
{
    auto table = std::make_shared<TimeSeriesTableData>();
    IRun* run = m_run.get();
    if (!run)
        throw MrvnError(91, kSource, "The grid has no run.");
    table->Series = m_series;
    table->PredictionMode = foundation::TimeSeriesHelpers::IsNotTimeSeriesTesting(run);
    table->Training = run->GetDataset(IRun::kTraining);
    if (!table->Training)
        throw MrvnError(91, kSource, "The run has no training data.");
    const auto count = static_cast<long>(m_series->Values.size());
    // The smaller count keeps known rows within the values: 100 training rows and 80 values give
    // 80 known records. It also keeps the number available below from going negative, which clamp
    // relies on.
    table->KnownRecords = std::min<long>(table->Training->Rows(), count);
    table->FitnessId = run->FitnessFunction();
    table->TargetColumn = static_cast<long>(Param(run, keys::kTrainTerminalCount));
    table->SelectionRange = Param(run, keys::kSelectionRange);
    table->Precision = Param(run, keys::kPrecision);
    const long available = count - table->KnownRecords;
    if (table->PredictionMode) {
        // With 110 values, 100 training rows and 20 predictions asked for, 10 are shown.
        table->ExtraRecords = std::clamp(m_predictions, 0L, available);
    } else if (auto* series = dynamic_cast<IDataSetSeries*>(table->Training.get())) {
        const long windows = std::min(static_cast<long>(series->WindowCount()), available);
        if (windows > 0)
            series->GetSeries(0, table->TestingTargets, 0, static_cast<int>(windows));
        // Limited again by the targets actually read, so that Row finds one for each held-out
        // record.
        table->ExtraRecords = std::min(windows, static_cast<long>(table->TestingTargets.size()));
    }
    return table;
}

void TimeSeriesGridAdapter::Draw(long topRow, long)
{
    if (!m_grid)
        return;
    try {
        // The table is kept between drawings until new values, a changed prediction count or Clear
        // drops it.
        if (!m_table)
            m_table = BuildTable();
        if (!m_table->PredictionMode)
            m_outliers = m_table->CountOutliers();
        m_grid->SetHeaders(Headers());
        m_grid->SetSource(std::make_shared<TimeSeriesGridSource>(m_table));
        m_grid->Refresh();
        m_grid->SetTopRow(std::max(1L, topRow));
    } catch (const std::exception&) {
        // What could not be drawn stays empty; the panel's refresh goes on.
    }
}

void TimeSeriesGridAdapter::Clear()
{
    m_series = std::make_shared<const TimeSeriesValues>();
    m_table.reset();
    if (m_grid) {
        // An empty table takes the place of the old source, which would otherwise go on supplying
        // the former rows.
        m_grid->SetSource(std::make_shared<TimeSeriesGridSource>(std::make_shared<TimeSeriesTableData>()));
        m_grid->Refresh();
    }
}

QString TimeSeriesGridAdapter::CopyText() const
{
    // The run's data may have changed since the last drawing.
    const std::shared_ptr<TimeSeriesTableData> table = BuildTable();
    return table->CopyText(ErrorHeader(table->FitnessId));
}

// The text is complete before the clipboard helper is called, so a failure while building it never
// gets that far.
void TimeSeriesGridAdapter::Copy(bool) { foundation::ClipBoardHelpers::CopyText(CopyText()); }

void TimeSeriesGridAdapter::SetProperty(const QString& name, const QVariant& value)
{
    if (name != QLatin1String("Predictions") || !m_grid)
        return;
    bool ok = false;
    const long predictions = value.toLongLong(&ok);
    // An unchanged number keeps the built table. A new one shows at the next Draw, as nothing is
    // redrawn here.
    if (ok && predictions != m_predictions) {
        m_predictions = predictions;
        m_table.reset();
    }
}

QVariant TimeSeriesGridAdapter::GetProperty(const QString& name)
{
    // The count dates from the last Draw in testing mode; new values alone do not update it.
    if (name == QLatin1String("OutlierCount"))
        return QVariant::fromValue(static_cast<qint32>(m_outliers));
    return {};
}

long TimeSeriesGridAdapter::TopRow() const { return m_grid ? m_grid->TopRow() + 1 : 1; }

void TimeSeriesGridAdapter::SetTopRow(long row)
{
    if (m_grid)
        m_grid->SetTopRow(row);
}

// Gives 0 from the time the table is dropped until the next Draw, even if the grid still shows the
// earlier rows.
long TimeSeriesGridAdapter::Rows() const { return m_table ? m_table->Records() : 0; }

} // namespace timeseries
