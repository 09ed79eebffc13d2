#pragma once
#include "interfaces/WorkProgress.h"
#include "platform/engine/ResultRecords.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <utility>
#include <vector>

class IDataSet;
class IRun;

namespace results {

using ResultRecord = engine::ResultRecord;

// Sort modes of the results table; the chart kinds share the code space.
namespace sortmode {
enum SortMode : long {
    kUnsorted = 0,
    kById = 1, // also "Curve Fitting"
    kBinomialByTarget = 2,
    kByModel = 3,          // also "Binomial Fit by Model"
    kByTarget = 4,         // also "Target Sorted Fitting"
    kByPredictedClass = 5, // also "Model Sorted Fitting"
    kTargetModel = 6,
    kTapestry = 7,
    kByError = 8,
    kByMatch = 9,
    kTargetAndModel = 10, // "Binomial Fit by T & M"
    kByProbability = 16,
};
} // namespace sortmode

// Row states of a results table; they choose the row's back colour.
namespace rowstate {
enum RowState : int {
    kOrdinary = 0,
    kWrong = 1,
    kCalculationError = 2,
    kUndefined = 3
};
} // namespace rowstate

// Format codes of the statistics labels.
namespace formatcode {
enum FormatCode : int {
    kPercent = 26,
    kPlain = 27,
    kWhole = 28,
    kLong = 29
};
} // namespace formatcode

// Modes of FormatPercentValue.
namespace percentmode {
enum PercentMode : long {
    kPlain = 0,
    kWhole = 1,
    kDecimal = 2,
    kPercent = 3
};
} // namespace percentmode

// Match codes of "Sort by Match".
namespace matchcode {
enum MatchCode : int {
    kTrueNegative = 0,
    kTruePositive = 1,
    kFalseNegative = 2,
    kFalsePositive = 3
};
} // namespace matchcode

// Undefined markers of the formatting helpers: 1968 means none.
inline constexpr long kNoMarker = 1968;
inline constexpr long kCorrelationUndefined = -200;
inline constexpr double kValueUndefined = -11111;

// One item of a points menu ("Show 50 Points" and the like): a tag of -1
// is a separator.
struct PointsMenuItem {
    QString Caption;
    long Tag = 0;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
};
using PointsMenu = std::vector<PointsMenuItem>;

// The shared results helpers: label texts of statistics, points menus, the
// training target maximum, the progress decisions, and the table of the
// per-record results (headers, sorting, the texts and state of one row).
namespace ResultsControlHelper {

// The caption of a statistics label that carries the format code; the
// caption keeps `caption` for an unknown code. Never fails.
QString FormatValue(const QString& caption, double value, bool negativeUndefined, long marker, int formatCode,
                    const QLocale& locale = QLocale());
QString FormatPercentValue(double value, long mode, bool negativeUndefined, long marker,
                           const QLocale& locale = QLocale());
// Recall (statistic 33) and precision (34) as percentages; "UNDEFINED" for -1.
QString FormatPercentStat(std::span<const double> statistics);
QString FormatPercentStat2(std::span<const double> statistics);

void CheckMenuByTag(PointsMenu& menu, long value);
void BuildPointsMenu50(PointsMenu& menu, long count, bool stopAt2000);
void BuildPointsMenu10(PointsMenu& menu, long count, bool stopAt2000);
bool AddPointsMenuStep(PointsMenu& menu, long count, int index, long step, long next);
void AddPointsMenuItem(PointsMenu& menu, int index, const QString& caption, long tag);

// The largest target of the training set.
double GetTrainingTargetMax(IRun* run);
double GetTrainingTargetMin(IRun* run);
// Whether testing the data set (1 training, 2 validation) deserves a
// progress form: rows x inputs above the configured threshold (halved for
// sampled row selections), in 64-bit arithmetic.
bool NeedsResultsProgress(IRun* run, long dataSet);
bool NeedsDataProgress(const IDataSet* dataSet);
// The thresholds as configured (defaults when the configuration lacks them).
long long ResultsProgressThreshold();
long long DataProgressThreshold();

// The title of the error column for a fitness function.
QString ErrorColumnName(long fitnessId);
// The column titles of a category's table, the first (over the row
// numbers) empty.
QStringList GridHeaders(long category, long fitnessId);

// Orders the first `count` records for a sort mode (and writes the error or
// match codes of modes 8 and 9 into SortValue).
void ComputeSortedResults(long mode, std::span<ResultRecord> records, IRun* run, long count);

// The largest Target of places 0..last (-1, or beyond the array: all).
double GetMaxValue(std::span<const ResultRecord> records, long last);
// Smallest and largest RawModel.
std::pair<double, double> GetMinMax(std::span<const ResultRecord> records);

} // namespace ResultsControlHelper

// What a table row needs of the run, read once per drawing.
struct TableSettings {
    long Category = 0;
    long FitnessFunction = 0; // the one that names the error column
    double SelectionRange = 0;
    double Precision = 0;
    double PositiveTarget = 1; // largest target of the training set
    double Threshold = 0;      // rounding threshold of the current model
    QLocale Locale;

    static TableSettings FromRun(IRun* run);
    int Columns() const; // data columns of the category
};

// The texts and state of one table row, every value in the general form.
// A file or a copy (`forFile`) gives an error at the decimals of its target
// and model and keeps the target of a logic-synthesis record with a
// calculation error, which the grid shows as "ERROR". Returns the row state.
int FormatResultRow(const ResultRecord& record, const TableSettings& settings, bool forFile, QString* cells);
// The header line and the record lines of a results file (CR LF after every
// line) for the first `count` records.
QString ResultsText(std::span<const ResultRecord> records, long count, const TableSettings& settings);
// The same text, telling the share of the records written and asking
// whether to go on between them; false (the text then holds part of the
// table) when `goOn` said no.
bool ResultsText(std::span<const ResultRecord> records, long count, const TableSettings& settings, QString& text,
                 const work::ProgressCallback& progress, const work::ContinueCallback& goOn);

// What ordering the table needs of the run, read on the window's thread so
// that the sort itself may run on another.
struct SortContext {
    long Category = 0;
    long FitnessFunction = 0; // the run's own: the error sort's
    double SelectionRange = 0;
    double Precision = 0;
    double NegativeTarget = 0; // the smallest training target: the match sort's
    double Threshold = 0;      // rounding threshold of the current model

    static SortContext FromRun(IRun* run);
};

namespace ResultsControlHelper {

// The first `count` records in the order ComputeSortedResults gives them
// for a sort mode (with the error or match codes of modes 8 and 9 in
// SortValue), in a new array: the records themselves are left alone. The
// order is worked out on the records' keys and positions, never on copies
// of the records, in steps between which it tells the share done and asks
// `goOn`: null when it said no.
std::shared_ptr<std::vector<ResultRecord>> SortedRecords(long mode, std::span<const ResultRecord> records, long count,
                                                         const SortContext& context,
                                                         const work::ProgressCallback& progress = {},
                                                         const work::ContinueCallback& goOn = {});

} // namespace ResultsControlHelper

} // namespace results
