/*
 * Turns the codes picked in the data panel's selectors into captions, view numbers, log names and
 * sets of records. The functions keep no state between calls; what ties them together is the
 * numeric codes of the header, which the choice functions list and functions such as ViewIndex and
 * CollectHighlights take back. IsRegressionLike decides which criteria and prototypes a problem
 * category offers. CriterionNeedsModel decides whether model outputs are read, and
 * CollectHighlights asks it before it applies the error and class helpers. Typed record IDs are
 * accepted or refused as a whole.
 */
#include "library/data/DataPanelRules.h"

#include "interfaces/ProblemCategory.h"
#include "library/datasets/DatasetFiltered.h"
#include "library/foundation/MathHelper.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace datapanel {

// A rotation of zero also takes the backward step. The bound is tested before stepping, so in a
// range of 1 to 50 the value 50 stays at 50 on a negative turn and becomes 49 on any other.
long GridWheelValue(long value, long minimum, long maximum, long rotation)
{
    if (rotation < 0)
        return value < maximum ? value + 1 : value;
    return value > minimum ? value - 1 : value;
}

long GridColumnWidth(long longest, double mWidth)
{
    if (longest >= 10)
        return std::lround(mWidth * 1.1);
    // The floor applies to positive widths only, so an mWidth of 0 stays 0. An mWidth of 300 gives
    // 450 and is raised to 650, while 500 gives 750 and is kept.
    const float w = static_cast<float>(mWidth * 1.5);
    if (w > 0 && w < 650)
        return 650;
    return std::lround(w);
}

bool IsRegressionLike(long category)
{
    return category == categories::kFunctionFinding || category == categories::kTimeSeries;
}

ChoiceList DataChoices(long category)
{
    // A time-series run reuses the validation code under another caption, so code that receives
    // kValidation can't tell the two apart without the category.
    if (category == categories::kTimeSeries)
        return {{QStringLiteral("Training"), datachoice::kTraining},
                {QStringLiteral("Time Series"), datachoice::kValidation}};
    return {{QStringLiteral("Training"), datachoice::kTraining},
            {QStringLiteral("Validation"), datachoice::kValidation},
            {QStringLiteral("Training & Validation"), datachoice::kBoth},
            {QStringLiteral("Original Data"), datachoice::kOriginal}};
}

ChoiceList DataChoicesNoValidation()
{
    return {{QStringLiteral("Training"), datachoice::kTraining},
            {QStringLiteral("Original Data"), datachoice::kOriginal}};
}

ChoiceList VariablesChoices()
{
    return {{QStringLiteral("Original"), variableschoice::kOriginal},
            {QStringLiteral("Derived"), variableschoice::kDerived},
            {QStringLiteral("History Models"), variableschoice::kHistoryModels},
            {QStringLiteral("Original & Derived"), variableschoice::kOriginalAndDerived},
            {QStringLiteral("All"), variableschoice::kAll},
            {QStringLiteral("Model Variables"), variableschoice::kModelVariables}};
}

ChoiceList OutputTypeChoices()
{
    return {{QStringLiteral("Raw"), outputtype::kRaw},
            {QStringLiteral("Probability[1]"), outputtype::kProbability},
            {QStringLiteral("Most Likely Class"), outputtype::kMostLikelyClass}};
}

namespace {

// Builds the list shared by highlighting and records filtering. Only the caption of the first
// entry differs, its code being kPoint in both; the other captions come from FilterText, so both
// lists word a criterion alike.
ChoiceList Criteria(long category, const QString& first)
{
    ChoiceList list{{first, criterion::kPoint}};
    // Regression and time-series runs are judged by the size of the error, other runs by class,
    // and no code is in both sets. That is why hits have three codes: by class, by percentage and
    // by absolute error.
    const std::vector<long> codes =
        IsRegressionLike(category)
            ? std::vector<long>{criterion::kOutliersPercentage, criterion::kHitsPercentage,
                                criterion::kOutliersAbsolute, criterion::kHitsAbsolute}
            : std::vector<long>{criterion::kMisclassifications, criterion::kHits,           criterion::kTruePositives,
                                criterion::kTrueNegatives,      criterion::kFalsePositives, criterion::kFalseNegatives,
                                criterion::kPositives,          criterion::kNegatives};
    for (long code : codes)
        list.push_back({datasets::DatasetFiltered::FilterText(static_cast<int>(code)), code});
    return list;
}

} // namespace

ChoiceList HighlightChoices(long category) { return Criteria(category, QStringLiteral("Point")); }

ChoiceList RecordsFilterChoices(long category) { return Criteria(category, QStringLiteral("All")); }

ChoiceList ChartChoices(bool shortList)
{
    // A chart keeps its code in the short list but not its position: Histogram is second here and
    // third in the full list. Only the code identifies a selection.
    if (shortList)
        return {{QStringLiteral("Sequential Distribution"), chartslot::kSequentialDistribution},
                {QStringLiteral("Histogram"), chartslot::kHistogram}};
    return {{QStringLiteral("Sequential Distribution"), chartslot::kSequentialDistribution},
            {QStringLiteral("Bivariate Line"), chartslot::kBivariateLine},
            {QStringLiteral("Histogram"), chartslot::kHistogram},
            {QStringLiteral("Scatter Plot"), chartslot::kScatterPlot},
            {QStringLiteral("Statistics"), chartslot::kStatistics}};
}

ChoiceList RecordChartChoices()
{
    return {{QStringLiteral("Sequential Distribution"), chartslot::kRecordSequence},
            {QStringLiteral("Histogram"), chartslot::kRecordHistogram},
            {QStringLiteral("Scatter Plot"), chartslot::kRecordScatterPlot}};
}

ChoiceList ScatterRecordTypeChoices()
{
    return {{QStringLiteral("Point"), scatterrecord::kPoint}, {QStringLiteral("Prototype"), scatterrecord::kPrototype}};
}

ChoiceList ScatterRecordOptionChoices(long category)
{
    ChoiceList list{{QStringLiteral("Global Centroid"), 0}, {QStringLiteral("Global Medoid"), 1}};
    // Codes 0 and 1 describe the whole data set, 2 to 5 a single class, so the latter are left out
    // when there are no classes. Each code equals the entry's position, which holds only while the
    // class entries come last.
    if (!IsRegressionLike(category)) {
        list.push_back({QStringLiteral("C0 Centroid"), 2});
        list.push_back({QStringLiteral("C1 Centroid"), 3});
        list.push_back({QStringLiteral("C0 Medoid"), 4});
        list.push_back({QStringLiteral("C1 Medoid"), 5});
    }
    return list;
}

// Numbers the views in blocks of three, one block per Variables code and one slot per Data code.
// Validation with Derived gives 3 * (2 - 1) + 1 + 1 = 5, and the highest result is 18. Original
// Data gets 0, since its code 3 would run into the next block: with Original variables it would
// give 4, the number of Training with Derived.
int ViewIndex(long dataChoice, long variablesChoice)
{
    if (dataChoice < datachoice::kTraining || dataChoice > datachoice::kBoth)
        return 0;
    if (variablesChoice < variableschoice::kOriginal || variablesChoice > variableschoice::kModelVariables)
        return 0;
    return static_cast<int>(3 * (variablesChoice - 1) + dataChoice + 1);
}

bool CountsFromOne(long variablesChoice)
{
    return variablesChoice == variableschoice::kHistoryModels || variablesChoice == variableschoice::kModelVariables;
}

QString ChartMenuLogSource(int chartKind, bool pointsEntry)
{
    // Chart kinds without a case of their own keep this name, and for them pointsEntry makes no
    // difference.
    const char* menu = "mnuHistogramChart"; // the histograms and the statistics chart
    switch (chartKind) {
    case chartslot::kSequentialDistribution:
        menu = pointsEntry ? "mnuSequenceVarShowPoints" : "mnuSequenceVarChart";
        break;
    case chartslot::kBivariateLine: menu = pointsEntry ? "mnuBiVariableChartShowPoints" : "mnuBiVariableChart"; break;
    case chartslot::kRecordSequence: menu = pointsEntry ? "mnuSequenceRecShowPoints" : "mnuSequenceRecChart"; break;
    case chartslot::kScatterPlot:
    case chartslot::kRecordScatterPlot: menu = pointsEntry ? "mnuScatterPlotShowPoints" : "mnuScatterPlotChart"; break;
    default: break;
    }
    return QStringLiteral("Data_%1_Click").arg(QLatin1String(menu));
}

QString HelpQuery(long dataChoice, long variablesChoice, bool variablesCharts, long chartKind, int highlightState,
                  long highlightOption)
{
    // Every field is joined by "&" (the "charttype" field included).
    return QStringLiteral("data=%1&variables=%2&charttype=%3&chart=%4&highlight=%5&highlighttype=%6")
        .arg(dataChoice)
        .arg(variablesChoice)
        .arg(variablesCharts ? 1 : 0)
        .arg(chartKind)
        .arg(highlightState)
        .arg(highlightOption);
}

// The percentage and absolute variants share a name, so the legend doesn't show which measure was
// used. pointText matters for kPoint only, and an unknown code gives an empty string.
QString HighlightOptionName(long code, const QString& pointText)
{
    switch (code) {
    case criterion::kPoint: return QStringLiteral("Point ") + pointText;
    case criterion::kMisclassifications: return QStringLiteral("Misclassifications");
    case criterion::kHits:
    case criterion::kHitsPercentage:
    case criterion::kHitsAbsolute: return QStringLiteral("Hits");
    case criterion::kTruePositives: return QStringLiteral("True Positives");
    case criterion::kTrueNegatives: return QStringLiteral("True Negatives");
    case criterion::kFalsePositives: return QStringLiteral("False Positives");
    case criterion::kFalseNegatives: return QStringLiteral("False Negatives");
    case criterion::kPositives: return QStringLiteral("Positives");
    case criterion::kNegatives: return QStringLiteral("Negatives");
    case criterion::kOutliersPercentage:
    case criterion::kOutliersAbsolute: return QStringLiteral("Outliers");
    default: return {};
    }
}

// Positives and Negatives lie inside the code range but are read from the targets alone, so they
// are excluded by name. A criterion added after kHitsAbsolute would count as needing no model
// until the upper bound is moved.
bool CriterionNeedsModel(long code)
{
    return code != criterion::kPoint && code != criterion::kPositives && code != criterion::kNegatives
           && code >= criterion::kMisclassifications && code <= criterion::kHitsAbsolute;
}

QString CriterionModelName(long code) { return CriterionNeedsModel(code) ? HighlightOptionName(code, {}) : QString(); }

// Meant for codes that pass CriterionNeedsModel; for others the name is empty and the sentence
// loses its subject.
QString NoModelMessage(long code)
{
    return QStringLiteral("No models were created for this project and %1 are relative to a model. To create new "
                          "models, please go to the Run Panel.")
        .arg(CriterionModelName(code));
}

// The tolerance lets an output that misses the threshold by rounding noise still count as reaching
// it. NaN fails both tests and so counts as below.
bool AtOrAbove(double value, double threshold)
{
    return std::fabs(value - threshold) < foundation::MathHelper::DisplayTolerance || value > threshold;
}

// The result is one of the two class values, so it can be compared with a target directly.
// Probabilities are cut at a fixed 0.5 and ignore roundingThreshold; other output types are taken
// to be class values already.
double PredictedClass(long outputType, double output, double roundingThreshold, double lower, double upper)
{
    switch (outputType) {
    case outputtype::kRaw: return AtOrAbove(output, roundingThreshold) ? upper : lower;
    case outputtype::kProbability: return AtOrAbove(output, 0.5) ? upper : lower;
    default: return output;
    }
}

double ErrorPercentage(double target, double output)
{
    if (target == 0.0 && output == 0.0)
        return 0.0;
    return target != 0.0 ? std::fabs(target - output) / std::fabs(target) * 100.0 : std::fabs(target - output) * 100.0;
}

HighlightNumbers CollectHighlights(long code, const HighlightInput& in)
{
    HighlightNumbers set;
    const std::size_t n = std::min(in.PointNumbers.size(), in.Targets.size());
    const bool needsModel = CriterionNeedsModel(code);
    // Outputs are read with the same index as the targets, so a shorter list would be read past
    // its end. The caller gets an empty set, the same as when no record matches.
    if (needsModel && in.Outputs.size() < n)
        return set;
    // Starting from the infinities lets the first target replace both. Targets 0, 1, 1 end with
    // lower 0 and upper 1. Both are copies of real targets, which is why the exact comparisons for
    // positives and negatives work. A NaN target changes neither.
    double lower = std::numeric_limits<double>::infinity();
    double upper = -lower;
    for (std::size_t i = 0; i < n; ++i) {
        lower = std::min(lower, in.Targets[i]);
        upper = std::max(upper, in.Targets[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double t = in.Targets[i];
        const double o = needsModel ? in.Outputs[i] : 0.0;
        bool picked = false;
        switch (code) {
        // Outliers and hits split the records at the threshold, and an error equal to it is a hit.
        case criterion::kOutliersPercentage: picked = ErrorPercentage(t, o) > in.Threshold; break;
        case criterion::kHitsPercentage: picked = ErrorPercentage(t, o) <= in.Threshold; break;
        case criterion::kOutliersAbsolute: picked = std::fabs(t - o) > in.Threshold; break;
        case criterion::kHitsAbsolute: picked = std::fabs(t - o) <= in.Threshold; break;
        case criterion::kPositives: picked = t == upper; break;
        case criterion::kNegatives: picked = t == lower; break;
        default: {
            // kPoint and unknown codes end here and pick nothing.
            if (!needsModel)
                break;
            // A line that isn't rising turns round which side of the threshold is positive, so for
            // raw outputs the class comes from the rule itself and RoundingThreshold is not used.
            const bool byLine = in.OutputType == outputtype::kRaw && in.LogisticLine
                                && in.LogisticLine->Direction != runfile::ClassRule::Way::Rising;
            const double p = byLine ? (in.LogisticLine->Positive(o) ? upper : lower)
                                    : PredictedClass(in.OutputType, o, in.RoundingThreshold, lower, upper);
            picked = datasets::DatasetFiltered::Passes(static_cast<int>(code), t, o, p, lower, upper, 0.0);
        }
        }
        if (picked)
            set.emplace(in.PointNumbers[i], t);
    }
    return set;
}

QString DefaultAbsoluteThreshold(double minimum, double maximum)
{
    // Narrowing to float before rounding up absorbs tiny excesses: a quotient of 3.0000000001
    // becomes 3 and stays 3, where a double would give 4. A range of 0 to 12 gives 2.4 and so 3.
    const float value = std::ceil(static_cast<float>((maximum - minimum) / 5.0));
    return QString::number(static_cast<double>(value));
}

long DefaultBins(long count, bool variablesCharts, long minimum)
{
    if (count <= 0)
        return minimum;
    const long sturges = foundation::MathHelper::GetSturgesBinCount(static_cast<std::int32_t>(count));
    return variablesCharts ? 2 * sturges : sturges;
}

RecordIdCheck CheckRecordIds(const QString& text, long maximum, const QString& decimalSeparator)
{
    RecordIdCheck check;
    // Drops the IDs accepted so far, so a refused text leaves no partial list: "3 x 5" fails at x
    // and returns no IDs, although 3 was fine.
    const auto invalid = [&](const QString& token) {
        check.Message = QStringLiteral("Invalid record ID (%1). Please enter an integer value between 1 and %2.")
                            .arg(token)
                            .arg(maximum);
        check.Ids.clear();
        return check;
    };
    // Without this test a text of spaces would yield no tokens, skip the loop and be reported as
    // valid.
    if (text.trimmed().isEmpty()) {
        check.Message = QStringLiteral("Invalid record ID. Please enter a valid ID or press Cancel.");
        return check;
    }
    // Any run of blanks separates two IDs.
    for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The text is split at spaces only. A tab between two numbers leaves them in one token,
        // which then fails the conversion.
        const QString t = token.trimmed();
        bool ok = false;
        const qlonglong number = t.toLongLong(&ok);
        if (!ok || (!decimalSeparator.isEmpty() && t.contains(decimalSeparator)) || number <= 0)
            return invalid(token);
        // Must come before the narrowing cast below: maximum is a long, so a number that passes
        // fits into one.
        if (number > maximum) {
            check.Message = QStringLiteral("Invalid record ID (%1); max value is %2.").arg(number).arg(maximum);
            check.Ids.clear();
            return check;
        }
        // A repeated ID stays as typed: the deletion deletes each record once.
        check.Ids.push_back(static_cast<long>(number));
    }
    // Reached only when each token passed, so Ok means at least one ID, all from 1 to maximum.
    check.Ok = true;
    return check;
}

} // namespace datapanel
