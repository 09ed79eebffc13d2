/*
 * Turns a run's per-record results into what the results panel shows: ordered records, table and
 * file rows, value labels and points menus. TableSettings::FromRun and SortContext::FromRun copy
 * what they need from the run, and FormatResultRow and SortedRecords then work from those plain
 * values. Sorting has two forms covering the same modes: ComputeSortedResults reorders the
 * caller's records in place, while SortedRecords leaves them alone, returns an ordered copy and
 * can be stopped midway. Sorts by error or match also write their key into SortValue. GridHeaders,
 * TableSettings::Columns and FormatResultRow describe one column layout and have to change
 * together.
 */
#include "library/results/ResultsControlHelper.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/MathHelper.h"
#include "library/foundation/RunHelper.h"
#include "library/results/ResultsText.h"
#include "library/runner/FitnessFunctionHelpers.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace results {

namespace {

namespace keys = runfile::keys;
using foundation::RunHelper;
using runner::FitnessFunctionHelpers;

// UNDEFINED replaces a value that has no meaningful number; ERROR fills the cells of a record
// whose calculation failed.
const QString kUndefined = QStringLiteral("UNDEFINED");
const QString kError = QStringLiteral("ERROR");
constexpr double kClassTolerance = 1e-14;
// Both thresholds count rows times terminals, and progress is wanted only above them: 10,000 rows
// of 10 terminals stay just at the limit, 10,001 rows pass it.
constexpr long long kDefaultResultsProgressThreshold = 100000;
constexpr long long kDefaultDataProgressThreshold = 100000;
// Row selections that sample the data set (2 to 5) halve the threshold.
constexpr long kSampledSelectionFirst = 2, kSampledSelectionLast = 5;

// Names looked up in the application settings; a name that does not match there silently leaves
// the default threshold in force.
const char* const kResultsProgressKey = "Results.ShowProgressRowColumnProductThreshold";
const char* const kDataProgressKey = "Data.ShowProgressRowColumnProductThreshold";

// The percentage as the labels show it: two decimals, one when the second
// is 0, none when both are ("12.34%", "12.5%", "50%").
QString PercentText(double percent, const QLocale& locale)
{
    // Exactly 0 and 100 skip the two-decimal text and its trimming.
    if (percent == 0.0 || percent == 100.0)
        return GroupedText(percent, 0, locale) + QLatin1Char('%');
    // The trimming below tests for the locale's own decimal separator, so it also works where that
    // is a comma.
    const QString separator = locale.decimalPoint();
    const QString two = GroupedText(percent, 2, locale) + QLatin1Char('%');
    // The test is on the rounded text, not the number: 49.996 first reads "50.00%" and so becomes
    // "50%", although the value itself is not whole.
    if (two.endsWith(separator + QStringLiteral("00%")))
        return GroupedText(percent, 0, locale) + QLatin1Char('%');
    // Reached only when the two decimals are not both 0, so a final 0 is the second decimal alone:
    // "12.50%" is formatted again with one decimal as "12.5%".
    if (two.contains(separator) && two.endsWith(QStringLiteral("0%")))
        return GroupedText(percent, 1, locale) + QLatin1Char('%');
    return two;
}

// The text of a whole number without a negative zero.
QString WholeText(double value, const QLocale& locale)
{
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A small negative such as -0.3
    // can round to -0.0, which equals 0 and is replaced by a plain 0.0 below.
    const double rounded = automation::NumberText::RoundHalfEven(value);
    return GeneralText(rounded == 0 ? 0.0 : rounded, locale);
}

// Last step of FormatValue: limits the label to 16 characters and replaces the text of an
// indeterminate number.
QString FinishCaption(QString caption)
{
    // A text with an exponent is left at full length, because cutting its end could drop the
    // exponent and change the magnitude shown. The test looks for the letter E in either case, so
    // UNDEFINED passes through it too.
    if (!caption.contains(QLatin1Char('E'), Qt::CaseInsensitive) && caption.size() > 16)
        caption.truncate(16);
    // "#IND" is how older Microsoft C runtimes print an indeterminate NaN.
    if (caption.contains(QStringLiteral("#IND")))
        caption = kUndefined;
    return caption;
}

// Texts that read back as one of the special values become that value's text.
QString SnapSpecial(const QString& text, std::initializer_list<double> specials, const QLocale& locale)
{
    // The text is judged, not the original number: a value that is only close to 1 but was
    // formatted as "1.000" reads back as 1 and is shown as the plain number. A text that cannot be
    // read as a number is returned unchanged.
    double back = 0;
    if (!ReadNumber(text, back, locale))
        return text;
    // Rounding to 15 decimals removes noise from the conversion, so that the exact comparison with
    // the special values can succeed.
    back = automation::NumberText::RoundHalfEven(back, 15);
    for (double special : specials) {
        if (back == special)
            return GeneralText(special, locale);
    }
    return text;
}

// The setting wins only if it is present and reads as a whole number; without a configuration, or
// with an unreadable value, the fallback is used. Zero and negative settings are accepted as they
// are.
long long ConfiguredThreshold(const char* key, long long fallback)
{
    if (IConfiguration* configuration = foundation::LibraryServices::Configuration()) {
        bool ok = false;
        const long long value = configuration->AppSettings().Value(QLatin1String(key)).toLongLong(&ok);
        if (ok)
            return value;
    }
    return fallback;
}

// Null when there is no run, no model history or no current model, so callers have to test the
// result. The shared pointer keeps the model alive while they read from it.
std::shared_ptr<IModel> CurrentModel(IRun* run)
{
    IModelHistory* models = run ? run->Models() : nullptr;
    return models ? models->CurrentModel() : nullptr;
}

// The two categories whose records hold the predicted class in Value; their order by model
// therefore uses RawModel, since Value would only separate the classes.
bool IsClassificationLike(long category)
{
    return category == categories::kClassification || category == categories::kLogisticRegression;
}

// Decimals of a value in its general form (15 significant digits), or -1
// when that form has an exponent.
int ShownDecimals(double value)
{
    // The decimals are counted in the text, because the binary value does not tell how many are
    // shown: 12.5 gives 1, 17.49958 gives 5 and 3 gives 0.
    const QString text = automation::NumberText::FormatFixed(value);
    if (text.contains(QLatin1Char('e')))
        return -1;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// A difference of target and model at the decimals they show: 17.49958 -
// 12.5 reads 4.99958, not the 4.99958000000001 of the floating-point
// subtraction. A ratio (relative error), or operands in exponent form, keep
// the general form.
QString DifferenceText(double difference, double target, double model, bool ratio, const QLocale& locale)
{
    // The larger count of decimals is enough for an exact decimal difference: with 5 for 17.49958
    // and 1 for 12.5 the result is rounded to 5 places. A -1 from either operand, or a difference
    // that is not finite, skips the rounding.
    const int a = ShownDecimals(target);
    const int b = ShownDecimals(model);
    if (ratio || a < 0 || b < 0 || !std::isfinite(difference))
        return GeneralText(difference, locale);
    return GeneralText(automation::NumberText::RoundHalfEven(difference, std::max(a, b)), locale);
}

// The target decides the second letter's side: a correct record is TP or TN, a wrong one with a
// positive target is a missed positive (FN), and a wrong one with a negative target a false alarm
// (FP). The returned reference stays valid because the texts are static.
const QString& MatchText(bool correct, bool positiveTarget)
{
    static const QString tp = QStringLiteral("OK (TP)"), tn = QStringLiteral("OK (TN)"),
                         fn = QStringLiteral("Wrong (FN)"), fp = QStringLiteral("Wrong (FP)");
    if (correct)
        return positiveTarget ? tp : tn;
    return positiveTarget ? fn : fp;
}

} // namespace

namespace ResultsControlHelper {

// Formats one value for a label by its format code. The checks for undefined values come before
// the formatting and return at once; an unknown code keeps the given caption, which FinishCaption
// may still shorten.
QString FormatValue(const QString& caption, double value, bool negativeUndefined, long marker, int formatCode,
                    const QLocale& locale)
{
    QString text = caption;
    // NaN needs its own test, since it compares unequal to the marker and is not below 0, so
    // neither of the next checks would catch it.
    if (std::isnan(value))
        return kUndefined;
    // The marker is a whole number that stands for "undefined" in the caller's data; kNoMarker
    // turns the comparison off, so that no real value is taken for it.
    if (marker != kNoMarker && value == double(marker))
        return kUndefined;
    if (value < 0 && negativeUndefined)
        return FinishCaption(kUndefined);
    switch (formatCode) {
    case formatcode::kWhole: text = WholeText(value, locale); break;
    case formatcode::kPlain: text = GeneralText(value, locale); break;
    case formatcode::kLong:
        // The length of the value rounded to 5 decimals chooses the notation: 123456.78912 needs
        // 12 characters and goes to scientific form, while 1234.5 needs 6 and is written with
        // digit groups.
        if (GeneralText(automation::NumberText::RoundHalfEven(value, 5), locale).size() > 10)
            text = ScientificText(value, locale);
        else
            text = GroupedText(value, 15, locale);
        // Brings results that amount to 0, -1 or 1 to their shortest text, whichever of the two
        // notations was chosen above.
        text = SnapSpecial(text, {0.0, -1.0, 1.0}, locale);
        break;
    case formatcode::kPercent: {
        // Rounded before the comparison so that floating-point noise around 0 and 100 still gives
        // the bare "0%" and "100%". The value is already a percentage and is not multiplied here.
        const double rounded = automation::NumberText::RoundHalfEven(value, 15);
        if (rounded == 100)
            text = QStringLiteral("100%");
        else if (rounded == 0)
            text = QStringLiteral("0%");
        else
            text = PercentText(value, locale);
        break;
    }
    default: break;
    }
    return FinishCaption(text);
}

// Close to FormatValue, but with its own modes, no caption to fall back on and no limit of 16
// characters: an unknown mode gives an empty text. Here kValueUndefined counts as undefined
// whatever the marker is.
QString FormatPercentValue(double value, long mode, bool negativeUndefined, long marker, const QLocale& locale)
{
    if (value == kValueUndefined || std::isnan(value))
        return kUndefined;
    if (marker != kNoMarker && value == double(marker))
        return kUndefined;
    if (value < 0 && negativeUndefined)
        return kUndefined;
    QString text;
    switch (mode) {
    case percentmode::kPlain: text = GeneralText(value, locale); break;
    case percentmode::kWhole: text = WholeText(value, locale); break;
    case percentmode::kDecimal: {
        // Long values keep the general form; only those that fit in 10 characters take the grouped
        // route below, which is then stripped back to plain digits.
        if (GeneralText(automation::NumberText::RoundHalfEven(value, 5), locale).size() > 10) {
            text = GeneralText(value, locale);
        } else {
            // Trace for 1234.5 in an English locale: "1,234.500000000000000" loses its trailing
            // zeros to give "1,234.5", and then its group separator to give "1234.5".
            text = GroupedText(value, 15, locale);
            const QString separator = locale.decimalPoint();
            // Zeros may be removed only behind a decimal separator; without this test a whole
            // number such as 1200 would be cut to 12.
            if (!separator.isEmpty() && text.contains(separator)) {
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                // When the decimals were all zeros the separator is left at the end, as in "7.",
                // and has to go as well.
                if (text.endsWith(separator))
                    text.chop(separator.size());
            }
            // Done after the decimals are trimmed, and skipped when both separators are the same
            // text, since removing the groups would then remove the decimal separator too.
            const QString group = locale.groupSeparator();
            if (!group.isEmpty() && group != separator)
                text.remove(group);
        }
        text = SnapSpecial(text, {0.0, -1.0, 1.0, 1000.0}, locale);
        break;
    }
    case percentmode::kPercent: {
        // As in FormatValue, 0 and 100 lose their decimals, but other percentages keep both: 12.5
        // reads "12.50%" here and "12.5%" there.
        const double rounded = automation::NumberText::RoundHalfEven(value, 15);
        if (rounded == 100)
            text = QStringLiteral("100%");
        else if (rounded == 0)
            text = QStringLiteral("0%");
        else
            text = GroupedText(value, 2, locale) + QLatin1Char('%');
        break;
    }
    default: break;
    }
    if (text.contains(QStringLiteral("#IND")))
        text = kUndefined;
    return text;
}

namespace {
// Reads one statistic stored as a fraction and shows it as a percentage, so 0.125 becomes "12.5%".
// An array too short to hold the index, a stored -1 and NaN all give UNDEFINED.
QString FractionPercent(std::span<const double> statistics, std::size_t index)
{
    if (statistics.size() <= index)
        return kUndefined;
    const double v = statistics[index];
    if (v == -1 || std::isnan(v))
        return kUndefined;
    return PercentText(v * 100, QLocale());
}
} // namespace

// Takes the statistic at index 33, so the array needs at least 34 values to give a number;
// FormatPercentStat2 reads the place after it.
QString FormatPercentStat(std::span<const double> statistics) { return FractionPercent(statistics, 33); }

QString FormatPercentStat2(std::span<const double> statistics) { return FractionPercent(statistics, 34); }

void CheckMenuByTag(PointsMenu& menu, long value)
{
    for (PointsMenuItem& item : menu) {
        // Separators carry the tag -1 and are passed over, as are disabled items; neither has its
        // check mark touched.
        if (item.Tag < 0 || !item.Enabled)
            continue;
        item.Checked = item.Tag == value;
        if (item.Checked)
            return;
    }
}

// Writes the item at a given place, growing the menu as needed. An item already there is replaced,
// places skipped by the growth hold default items, and a negative index is ignored.
void AddPointsMenuItem(PointsMenu& menu, int index, const QString& caption, long tag)
{
    if (index < 0)
        return;
    if (std::size_t(index) >= menu.size())
        menu.resize(std::size_t(index) + 1);
    menu[std::size_t(index)] = PointsMenuItem{caption, tag, false, true, true};
}

// Adds one step and, when the records do not exceed the next step, closes the menu with a
// separator and "Show All Points". True tells the caller to stop; going on would overwrite the
// closing items, which lie at index + 1 and index + 2.
bool AddPointsMenuStep(PointsMenu& menu, long count, int index, long step, long next)
{
    AddPointsMenuItem(menu, index, QStringLiteral("Show %1 Points").arg(step), step);
    // A next step of 0 never completes the menu.
    if (next == 0 || count > next)
        return false;
    AddPointsMenuItem(menu, index + 1, QStringLiteral("-"), -1);
    AddPointsMenuItem(menu, index + 2, QStringLiteral("Show All Points"), count);
    return true;
}

namespace {
// A menu step: the number of points it offers, and the size of the following step, up to which
// "Show All Points" takes that step's place.
struct Step {
    long Size;
    long Next;
};

// Common builder of both points menus. With 180 records and the 50-point menu, 180 is above 100,
// so the first step adds "Show 100 Points"; as 180 is within its next step of 250, a separator and
// "Show All Points" with tag 180 follow and the menu ends there.
void BuildPointsMenu(PointsMenu& menu, long count, bool stopAt2000, long first, long firstAll,
                     std::initializer_list<Step> toTwoThousand, std::initializer_list<Step> beyond)
{
    // Cuts the menu down to its first place, so that nothing of an earlier, longer menu remains
    // behind the new items.
    menu.resize(1);
    // Everything fits in the smallest page, so a single item is enough.
    if (count <= first) {
        menu[0] = PointsMenuItem{QStringLiteral("Show All Points"), count, true, false, true};
        return;
    }
    menu[0] = PointsMenuItem{QStringLiteral("Show %1 Points").arg(first), first, false, true, true};
    // Up to this count there is no room for a step between the first page and all records; with
    // the 50-point menu this covers 51 to 100 records.
    if (count <= firstAll) {
        AddPointsMenuItem(menu, 1, QStringLiteral("-"), -1);
        AddPointsMenuItem(menu, 2, QStringLiteral("Show All Points"), count);
        return;
    }
    int index = 1;
    for (const Step& s : toTwoThousand) {
        if (AddPointsMenuStep(menu, count, index++, s.Size, s.Next))
            return;
    }
    // A stopped menu ends with "Show 2000 Points" and has no item for all records. Counts from
    // 2001 to 3000 have already returned, because the 2000 step closes with "Show All Points" for
    // them.
    if (stopAt2000)
        return;
    for (const Step& s : beyond) {
        if (AddPointsMenuStep(menu, count, index++, s.Size, s.Next))
            return;
    }
}
} // namespace

// Places here are relied on elsewhere: the steps 50, 100, 250, 500, 1000 and 2000 take indexes 0
// to 5, which is what kTapestryPointsMenuIndex counts on. The last step's next size of 0 means
// that more than 50,000 records get no "Show All Points".
void BuildPointsMenu50(PointsMenu& menu, long count, bool stopAt2000)
{
    BuildPointsMenu(menu, count, stopAt2000, 50, 100, {{100, 250}, {250, 500}, {500, 1000}, {1000, 2000}, {2000, 3000}},
                    {{3000, 4000},
                     {4000, 5000},
                     {5000, 10000},
                     {10000, 15000},
                     {15000, 20000},
                     {20000, 30000},
                     {30000, 40000},
                     {40000, 50000},
                     {50000, 0}});
}

// Same scheme with finer steps at the start; the four additional ones put the 2000 step at index 9
// instead of 5.
void BuildPointsMenu10(PointsMenu& menu, long count, bool stopAt2000)
{
    BuildPointsMenu(
        menu, count, stopAt2000, 10, 20,
        {{20, 30}, {30, 40}, {40, 50}, {50, 100}, {100, 250}, {250, 500}, {500, 1000}, {1000, 2000}, {2000, 3000}},
        {{3000, 4000},
         {4000, 5000},
         {5000, 10000},
         {10000, 15000},
         {15000, 20000},
         {20000, 30000},
         {30000, 40000},
         {40000, 50000},
         {50000, 0}});
}

// The column index passed is the number of terminals, which places the target right after the
// input columns counted from 0. Without a run or training data the result is 0, which cannot be
// told apart from a real maximum of 0.
double GetTrainingTargetMax(IRun* run)
{
    auto data = run ? run->GetDataset(IRun::kTraining) : nullptr;
    return data ? data->GetMax(data->TerminalCount(), 0, 0) : 0.0;
}

double GetTrainingTargetMin(IRun* run)
{
    auto data = run ? run->GetDataset(IRun::kTraining) : nullptr;
    return data ? data->GetMin(data->TerminalCount(), 0, 0) : 0.0;
}

long long ResultsProgressThreshold()
{
    return ConfiguredThreshold(kResultsProgressKey, kDefaultResultsProgressThreshold);
}

long long DataProgressThreshold() { return ConfiguredThreshold(kDataProgressKey, kDefaultDataProgressThreshold); }

// Decides by the size of the data set whether computing the results deserves a progress display. A
// missing run or data set needs none.
bool NeedsResultsProgress(IRun* run, long dataSet)
{
    auto data = run ? run->GetDataset(int(dataSet)) : nullptr;
    if (!data)
        return false;
    long long threshold = ResultsProgressThreshold();
    const QString key = QLatin1String(dataSet == IRun::kTraining ? keys::kTrainRowSelection : keys::kTestRowSelection);
    const long selection = RunHelper::GetParamWhole(key, run, 0);
    // With the default threshold a sampled selection is compared with 50,000: 10,000 rows of 6
    // terminals make 60,000 and show progress, which they would not do for other selections.
    if (selection >= kSampledSelectionFirst && selection <= kSampledSelectionLast)
        threshold = static_cast<long long>(automation::NumberText::RoundHalfEven(double(threshold) / 2));
    // The row count is widened before the multiplication, so that the product of a large data set
    // does not overflow a 32-bit long.
    return static_cast<long long>(data->Rows()) * data->TerminalCount() > threshold;
}

bool NeedsDataProgress(const IDataSet* dataSet)
{
    if (!dataSet)
        return false;
    return static_cast<long long>(dataSet->Rows()) * dataSet->TerminalCount() > DataProgressThreshold();
}

// Relative error is tested first, then absolute error; every other fitness function shows a plain
// residual.
QString ErrorColumnName(long fitnessId)
{
    if (FitnessFunctionHelpers::IsRelativeErrorFitness(fitnessId))
        return QStringLiteral("Relative Error");
    if (FitnessFunctionHelpers::IsAbsoluteErrorFitness(fitnessId))
        return QStringLiteral("Absolute Error");
    return QStringLiteral("Residual");
}

// The empty first heading belongs to the grid's row header; the others match the cells of
// FormatResultRow in order, so a heading's index is its cell's index plus one. ResultsText drops
// the first heading for the same reason.
QStringList GridHeaders(long category, long fitnessId)
{
    switch (category) {
    case categories::kClassification:
        return {QString(),
                QStringLiteral("Record ID"),
                QStringLiteral("Model"),
                QStringLiteral("Predicted Class"),
                QStringLiteral("Target"),
                QStringLiteral("Match")};
    case categories::kLogisticRegression:
        return {QString(),
                QStringLiteral("Record ID"),
                QStringLiteral("Model"),
                QStringLiteral("Probability[1]"),
                QStringLiteral("Predicted Class"),
                QStringLiteral("Target"),
                QStringLiteral("Match")};
    case categories::kLogicSynthesis:
        return {QString(), QStringLiteral("Record ID"), QStringLiteral("Target"), QStringLiteral("Model"),
                QStringLiteral("Match")};
    default:
        return {QString(), QStringLiteral("Record ID"), QStringLiteral("Target"), QStringLiteral("Model"),
                ErrorColumnName(fitnessId)};
    }
}

// Reorders the caller's records in place for a sort mode; an unknown mode leaves them as they are.
// A null run is accepted and counts as category 0.
void ComputeSortedResults(long mode, std::span<ResultRecord> records, IRun* run, long count)
{
    // Only the records received take part: places past the count were never
    // filled.
    count = std::clamp<long>(count, 0, long(records.size()));
    const std::span<ResultRecord> filled = records.first(std::size_t(count));
    const long last = count - 1;
    const long category = run ? run->ProblemCategory() : 0;
    // An empty range is never passed on, as its last index would be -1.
    const auto sort = [&](long key) {
        if (count > 0)
            engine::SortModelValues(key, 0, last, filled);
    };
    switch (mode) {
    case sortmode::kUnsorted:
        // One pass over the positions saves the sort when the records are still in arrival order.
        if (!std::is_sorted(filled.begin(), filled.end(),
                            [](const ResultRecord& a, const ResultRecord& b) { return a.Position < b.Position; }))
            sort(engine::sortkey::kPosition);
        break;
    case sortmode::kById:
    case sortmode::kTargetModel:
    case sortmode::kTapestry: sort(engine::sortkey::kRecordId); break;
    case sortmode::kBinomialByTarget:
    case sortmode::kByTarget: sort(engine::sortkey::kTarget); break;
    case sortmode::kByModel:
    case sortmode::kByPredictedClass:
        sort(IsClassificationLike(category) ? engine::sortkey::kRawModel : engine::sortkey::kValue);
        break;
    case sortmode::kByProbability: sort(engine::sortkey::kProbability); break;
    case sortmode::kByError: {
        // The run's own selection range and precision, so that the order
        // follows the error column the table shows.
        const TableSettings settings = TableSettings::FromRun(run);
        const long fitness = run ? run->FitnessFunction() : 0;
        // Failed and undefined records get the large keys 999999 and 99999 in place of an error,
        // which keeps them in two groups of their own as long as real errors stay below these
        // numbers.
        for (ResultRecord& r : filled) {
            if (r.CalcError != 0) {
                r.SortValue = 999999;
                continue;
            }
            long outside = 0, undefined = 0;
            const double error = engine::CalculateError(r.Target, r.Value, settings.SelectionRange, settings.Precision,
                                                        outside, undefined, fitness);
            r.SortValue = undefined == 1 ? 99999 : error;
        }
        sort(engine::sortkey::kSortValue);
        break;
    }
    case sortmode::kByMatch: {
        // A record is negative when its target equals the smallest training target, and positive
        // otherwise. Outside classification and logistic regression the class comes from the raw
        // output: with a threshold of 0.5, 0.3 gives 0, while 0.5 itself gives 1.
        const double negative = GetTrainingTargetMin(run);
        auto model = CurrentModel(run);
        const double threshold = model ? model->RoundingThreshold() : 0.0;
        for (ResultRecord& r : filled) {
            // Classification and logistic regression hold the class as the
            // value (a logistic model's by its line).
            const double predicted = category == categories::kClassification
                                             || category == categories::kLogisticRegression
                                         ? r.Value
                                         : (r.RawModel < threshold ? 0.0 : 1.0);
            if (r.Target == negative)
                r.SortValue = predicted == 0.0 ? matchcode::kTrueNegative : matchcode::kFalsePositive;
            else
                r.SortValue = predicted == 1.0 ? matchcode::kTruePositive : matchcode::kFalseNegative;
        }
        sort(engine::sortkey::kSortValue);
        break;
    }
    case sortmode::kTargetAndModel:
        if (count > 0)
            engine::ResultsSortTargetAndModel(0, last, filled);
        break;
    default: break;
    }
}

// Largest target among the places 0 to last. A last index that is negative or past the end means
// the whole span; an empty span returns the starting value, the lowest finite double.
double GetMaxValue(std::span<const ResultRecord> records, long last)
{
    const long upper = long(records.size()) - 1;
    if (last < 0 || last > upper)
        last = upper;
    double maximum = -std::numeric_limits<double>::max();
    for (long i = 0; i <= last; ++i)
        if (records[std::size_t(i)].Target > maximum)
            maximum = records[std::size_t(i)].Target;
    return maximum;
}

// Range of the raw model outputs. An empty span returns the starting values, so the first number
// is then larger than the second and callers can recognise the case.
std::pair<double, double> GetMinMax(std::span<const ResultRecord> records)
{
    double smallest = std::numeric_limits<double>::max();
    double largest = -std::numeric_limits<double>::max();
    for (const ResultRecord& r : records) {
        // The running value comes first on purpose: std::min and std::max return their first
        // argument when the comparison is false, so a NaN output is passed over instead of taking
        // the place of the result.
        smallest = std::min(smallest, r.RawModel);
        largest = std::max(largest, r.RawModel);
    }
    return {smallest, largest};
}

} // namespace ResultsControlHelper

TableSettings TableSettings::FromRun(IRun* run)
{
    TableSettings s;
    if (!run)
        return s;
    s.Category = run->ProblemCategory();
    // A stored error type takes precedence over the run's fitness function; it decides both the
    // heading of the error column and how its values are calculated.
    const QVariant errorType = RunHelper::GetParam(QLatin1String(keys::kErrorType), run, QVariant());
    s.FitnessFunction = errorType.isValid() ? errorType.toLongLong() : run->FitnessFunction();
    s.SelectionRange = RunHelper::ParamToDouble(RunHelper::GetParam(QLatin1String(keys::kSelectionRange), run, 0));
    s.Precision = RunHelper::ParamToDouble(RunHelper::GetParam(QLatin1String(keys::kPrecision), run, 0));
    // Only these categories compare a target with the positive class, so the training data is not
    // asked otherwise.
    if (IsClassificationLike(s.Category))
        s.PositiveTarget = ResultsControlHelper::GetTrainingTargetMax(run);
    if (auto model = CurrentModel(run))
        s.Threshold = model->RoundingThreshold();
    return s;
}

// Number of cells per row without the row header, one less than the headings of GridHeaders. The
// largest, 6, is also the size of the cell array in ResultsText.
int TableSettings::Columns() const
{
    switch (Category) {
    case categories::kClassification: return 5;
    case categories::kLogisticRegression: return 6;
    default: return 4;
    }
}

// Fills the cells of one record and returns its row state. The caller's array must hold Columns()
// entries; each path writes all of them, so the array can be reused without clearing. With forFile
// set, some cells differ from those of the table.
int FormatResultRow(const ResultRecord& r, const TableSettings& s, bool forFile, QString* cells)
{
    const QLocale& locale = s.Locale;
    const auto computed = [&](double v) { return GeneralText(v, locale); };
    cells[0] = QString::number(r.RecordId);
    const bool error = r.CalcError != 0;
    switch (s.Category) {
    case categories::kClassification:
    case categories::kLogisticRegression: {
        const bool logistic = s.Category == categories::kLogisticRegression;
        // Targets are shown as 1 and 0 whatever their values in the data: with classes 2 and 5 and
        // a positive target of 5, a 5 reads "1" and a 2 reads "0".
        const bool positive = r.Target == s.PositiveTarget;
        const int classColumn = logistic ? 4 : 3;
        cells[classColumn] = positive ? QStringLiteral("1") : QStringLiteral("0");
        // The target is known even if the model failed, so its cell is kept and the other cells,
        // apart from the record ID, read ERROR.
        if (error) {
            for (int c = 1; c < s.Columns(); ++c)
                if (c != classColumn)
                    cells[c] = kError;
            return rowstate::kCalculationError;
        }
        cells[1] = computed(r.RawModel);
        if (logistic)
            cells[2] = computed(r.Probability);
        const double predicted = r.Value;
        cells[logistic ? 3 : 2] = computed(predicted);
        // Value holds the class as 0 or 1, so it is compared with the target's class and not with
        // the target's own value.
        const bool correct = predicted == (positive ? 1.0 : 0.0);
        cells[logistic ? 5 : 4] = MatchText(correct, positive);
        return correct ? rowstate::kOrdinary : rowstate::kWrong;
    }
    case categories::kLogicSynthesis: {
        if (error) {
            // The table shows ERROR for the target as well, while the file keeps the real target.
            cells[1] = forFile ? GeneralText(r.Target, locale) : kError;
            cells[2] = kError;
            cells[3] = kError;
            return rowstate::kCalculationError;
        }
        cells[1] = GeneralText(r.Target, locale);
        cells[2] = computed(r.Value);
        // The shown texts are compared, not the numbers, so the verdict agrees with what the two
        // cells display.
        const bool correct = cells[1] == cells[2];
        cells[3] = MatchText(correct, r.Target == 1.0);
        return correct ? rowstate::kOrdinary : rowstate::kWrong;
    }
    default: {
        cells[1] = GeneralText(r.Target, locale);
        if (error) {
            cells[2] = kError;
            cells[3] = kError;
            return rowstate::kCalculationError;
        }
        cells[2] = computed(r.Value);
        // CalculateError reports through these two: undefined means there is no error value to
        // show, outside marks the record as wrong although its error is still shown.
        long outside = 0, undefined = 0;
        const double e = engine::CalculateError(r.Target, r.Value, s.SelectionRange, s.Precision, outside, undefined,
                                                s.FitnessFunction);
        if (undefined == 1) {
            cells[3] = kUndefined;
            return rowstate::kUndefined;
        }
        // Only the file gets the difference trimmed to the decimals of its operands; relative
        // errors are passed as ratios and keep the general form there too.
        cells[3] = forFile ? DifferenceText(e, r.Target, r.Value,
                                            FitnessFunctionHelpers::IsRelativeErrorFitness(s.FitnessFunction), locale)
                           : GeneralText(e, locale);
        return outside == 1 ? rowstate::kWrong : rowstate::kOrdinary;
    }
    }
}

QString ResultsText(std::span<const ResultRecord> records, long count, const TableSettings& settings)
{
    QString text;
    ResultsText(records, count, settings, text, {}, {});
    return text;
}

// Writes a heading line and one tab-separated line per record, with CRLF line ends. False means
// that goOn stopped the work; the text then holds only the records written so far and should not
// be used as complete.
bool ResultsText(std::span<const ResultRecord> records, long count, const TableSettings& settings, QString& text,
                 const work::ProgressCallback& progress, const work::ContinueCallback& goOn)
{
    // Asked between stretches of records: a question per record would cost
    // more than the record's line.
    constexpr long kStretch = 8192;
    count = std::clamp<long>(count, 0, long(records.size()));
    const QStringList headers = ResultsControlHelper::GridHeaders(settings.Category, settings.FitnessFunction);
    const QLatin1String crlf("\r\n");
    text.clear();
    // An estimate of 40 characters per record, reserved once so that the text is not copied again
    // and again while it grows.
    text.reserve(qsizetype(count) * 40 + 64);
    text += headers.mid(1).join(QLatin1Char('\t'));
    text += crlf;
    const int columns = settings.Columns();
    QString cells[6];
    for (long i = 0; i < count; ++i) {
        // Also true for the first record, so a stop request is noticed before any row is
        // formatted.
        if (i % kStretch == 0) {
            if (!work::GoOn(goOn))
                return false;
            work::Report(progress, double(i), double(count));
        }
        FormatResultRow(records[std::size_t(i)], settings, true, cells);
        for (int c = 0; c < columns; ++c) {
            if (c)
                text += QLatin1Char('\t');
            text += cells[c];
        }
        text += crlf;
    }
    work::Report(progress, double(count), double(count));
    return true;
}

// Collects the values the sort keys need, so that SortedRecords has no use for the run itself.
// Without a run the context keeps its default values.
SortContext SortContext::FromRun(IRun* run)
{
    SortContext c;
    if (!run)
        return c;
    const TableSettings settings = TableSettings::FromRun(run);
    c.Category = run->ProblemCategory();
    c.FitnessFunction = run->FitnessFunction();
    c.SelectionRange = settings.SelectionRange;
    c.Precision = settings.Precision;
    c.Threshold = settings.Threshold;
    c.NegativeTarget = ResultsControlHelper::GetTrainingTargetMin(run);
    return c;
}

namespace ResultsControlHelper {
namespace {

// Records are ordered by a key and their place: the pairs sort, the records
// are copied once, in their new order.
template <typename Key>
using Keyed = std::vector<std::pair<Key, std::int32_t>>;

// A stable ascending order of the pairs by their keys: stretches sorted on
// their own, then merged two by two (a merge keeps the first stretch's pair
// first among equal keys), asking `goOn` between the steps. False when it
// said no; the pairs are then in no useful order.
template <typename Key, typename Less>
bool StableOrder(Keyed<Key>& items, Less less, const std::function<void(double)>& share,
                 const work::ContinueCallback& goOn)
{
    // With 100,000 pairs there are 4 stretches of up to 32,768, merged in 2 rounds. Sorting and
    // each round handle every pair once, so the total work for the progress share is 300,000.
    constexpr std::size_t kStretch = std::size_t(1) << 15;
    const std::size_t n = items.size();
    const auto byKey = [&less](const auto& a, const auto& b) { return less(a.first, b.first); };
    std::size_t levels = 0;
    for (std::size_t width = kStretch; width < n; width *= 2)
        ++levels;
    const double total = double(n) * double(levels + 1);
    double done = 0;
    for (std::size_t first = 0; first < n; first += kStretch) {
        if (!work::GoOn(goOn))
            return false;
        const std::size_t last = std::min(n, first + kStretch);
        // Stability is needed here as well as in the merges, otherwise records with equal keys
        // could change their order within a stretch.
        std::stable_sort(items.begin() + std::ptrdiff_t(first), items.begin() + std::ptrdiff_t(last), byKey);
        done += double(last - first);
        share(done / total);
    }
    Keyed<Key> merged(n);
    for (std::size_t width = kStretch; width < n; width *= 2) {
        for (std::size_t first = 0; first < n; first += 2 * width) {
            if (!work::GoOn(goOn))
                return false;
            // Both ends are limited to n. A last stretch without a partner gets middle equal to
            // last, and the merge then simply copies it, so that the merged array is complete.
            const std::size_t middle = std::min(n, first + width), last = std::min(n, first + 2 * width);
            std::merge(items.begin() + std::ptrdiff_t(first), items.begin() + std::ptrdiff_t(middle),
                       items.begin() + std::ptrdiff_t(middle), items.begin() + std::ptrdiff_t(last),
                       merged.begin() + std::ptrdiff_t(first), byKey);
            done += double(last - first);
            share(done / total);
        }
        // The next round reads from the items, so the merged pairs have to be there; the old array
        // becomes the target and is fully overwritten. The final order is therefore in the items.
        items.swap(merged);
    }
    return true;
}

// The records in the order of the sorted pairs; `keyToSortValue` writes
// each pair's key into the copy's SortValue.
template <typename Key>
std::shared_ptr<std::vector<ResultRecord>> Gather(std::span<const ResultRecord> records, const Keyed<Key>& items,
                                                  bool keyToSortValue, const std::function<void(double)>& share,
                                                  const work::ContinueCallback& goOn)
{
    constexpr std::size_t kStretch = std::size_t(1) << 16;
    auto sorted = std::make_shared<std::vector<ResultRecord>>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i % kStretch == 0) {
            if (!work::GoOn(goOn))
                return nullptr;
            share(double(i) / double(items.size()));
        }
        // The reference is to the new copy, so writing SortValue below does not touch the source
        // record.
        ResultRecord& r = (*sorted)[i] = records[std::size_t(items[i].second)];
        // A pair of target and model does not fit into SortValue, so the code for it is left out
        // at compile time.
        if constexpr (std::is_same_v<Key, double>) {
            if (keyToSortValue)
                r.SortValue = items[i].first;
        }
    }
    return sorted;
}

} // namespace

// Returns a new vector with the first count records in the order of the mode; the given records
// stay unchanged and equal keys keep their given order. Null means only that goOn stopped the
// work: no records give an empty vector, an unknown mode a plain copy.
std::shared_ptr<std::vector<ResultRecord>> SortedRecords(long mode, std::span<const ResultRecord> records, long count,
                                                         const SortContext& context,
                                                         const work::ProgressCallback& progress,
                                                         const work::ContinueCallback& goOn)
{
    count = std::clamp<long>(count, 0, long(records.size()));
    const std::span<const ResultRecord> filled = records.first(std::size_t(count));
    // Keys take a tenth of the share, their order seven tenths, the copy the rest.
    const auto part = [&progress](double from, double width) {
        // Maps a step's own share from 0 to 1 onto its section of the whole: half of the ordering
        // step, which starts at 0.1 and is 0.7 wide, is reported as 0.45.
        return [&progress, from, width](double share) {
            if (progress)
                progress(from + width * std::clamp(share, 0.0, 1.0));
        };
    };
    // The path shared by the sorting modes: compute a key for each record, order the pairs, then
    // gather the records. Each step may be stopped, which ends the whole with null.
    const auto keyed = [&](auto key, auto less, bool keyToSortValue) -> std::shared_ptr<std::vector<ResultRecord>> {
        using Key = decltype(key(filled.front()));
        constexpr std::size_t kStretch = std::size_t(1) << 16;
        Keyed<Key> items(filled.size());
        for (std::size_t i = 0; i < filled.size(); ++i) {
            if (i % kStretch == 0 && !work::GoOn(goOn))
                return nullptr;
            // The place is stored in 32 bits to keep the pairs small, so the count has to fit in
            // that range.
            items[i] = {key(filled[i]), std::int32_t(i)};
        }
        part(0.0, 0.1)(1.0);
        if (!StableOrder<Key>(items, less, part(0.1, 0.7), goOn))
            return nullptr;
        auto sorted = Gather<Key>(filled, items, keyToSortValue, part(0.8, 0.2), goOn);
        if (sorted)
            part(0.8, 0.2)(1.0);
        return sorted;
    };
    // Whole-number keys such as record IDs are converted to double too; they keep their exact
    // order up to 2 to the power of 53.
    const auto byDouble = [&](auto key, bool keyToSortValue = false) {
        return keyed([key](const ResultRecord& r) { return double(key(r)); }, [](double a, double b) { return a < b; },
                     keyToSortValue);
    };
    const auto copy = [&]() -> std::shared_ptr<std::vector<ResultRecord>> {
        if (!work::GoOn(goOn))
            return nullptr;
        auto same = std::make_shared<std::vector<ResultRecord>>(filled.begin(), filled.end());
        work::Report(progress, 1, 1);
        return same;
    };
    // Without records there is nothing to order, and the progress shares would be divided by zero.
    if (count == 0)
        return copy();
    switch (mode) {
    case sortmode::kUnsorted:
        if (std::is_sorted(filled.begin(), filled.end(),
                           [](const ResultRecord& a, const ResultRecord& b) { return a.Position < b.Position; }))
            return copy();
        return byDouble([](const ResultRecord& r) { return r.Position; });
    case sortmode::kById:
    case sortmode::kTargetModel:
    case sortmode::kTapestry: return byDouble([](const ResultRecord& r) { return r.RecordId; });
    case sortmode::kBinomialByTarget:
    case sortmode::kByTarget: return byDouble([](const ResultRecord& r) { return r.Target; });
    case sortmode::kByModel:
    case sortmode::kByPredictedClass:
        if (IsClassificationLike(context.Category))
            return byDouble([](const ResultRecord& r) { return r.RawModel; });
        return byDouble([](const ResultRecord& r) { return r.Value; });
    case sortmode::kByProbability: return byDouble([](const ResultRecord& r) { return r.Probability; });
    case sortmode::kByError:
        return byDouble(
            [&context](const ResultRecord& r) {
                // The same substitute keys as in ComputeSortedResults: in ascending order
                // undefined errors come after the smaller real ones, and failed records after
                // those.
                if (r.CalcError != 0)
                    return 999999.0;
                long outside = 0, undefined = 0;
                const double error =
                    engine::CalculateError(r.Target, r.Value, context.SelectionRange, context.Precision, outside,
                                           undefined, context.FitnessFunction);
                return undefined == 1 ? 99999.0 : error;
            },
            true);
    case sortmode::kByMatch:
        return byDouble(
            [&context](const ResultRecord& r) {
                const double predicted = context.Category == categories::kClassification
                                                 || context.Category == categories::kLogisticRegression
                                             ? r.Value
                                             : (r.RawModel < context.Threshold ? 0.0 : 1.0);
                // Gives the match code as the key, so that the records fall into groups of true
                // and false negatives and positives; within a group they keep their given order.
                if (r.Target == context.NegativeTarget)
                    return double(predicted == 0.0 ? matchcode::kTrueNegative : matchcode::kFalsePositive);
                return double(predicted == 1.0 ? matchcode::kTruePositive : matchcode::kFalseNegative);
            },
            true);
    case sortmode::kTargetAndModel:
        return keyed([](const ResultRecord& r) { return std::pair<double, double>(r.Target, r.RawModel); },
                     [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
                         // Orders by target and, among equal targets, by raw output: (1, 0.2)
                         // comes before (1, 0.7), and both before (2, 0.1).
                         return a.first < b.first || (a.first == b.first && a.second < b.second);
                     },
                     false);
    default: return copy();
    }
}

} // namespace ResultsControlHelper

} // namespace results
