/*
 * Selects the records of a source that satisfy one filter code and copies them whole into the
 * view's table. For each record Init takes the response and the model's output, turns the output
 * into a prediction, and lets Passes decide; the two decision steps are static and can be used
 * without a view. Cells then come from the copy, while statistics go to the source that Init
 * keeps. Init must therefore succeed before statistics are asked for, and they describe all source
 * records, not the selected ones.
 */
#include "DatasetFiltered.h"

#include "ViewErrors.h"

#include "interfaces/IModel.h"
#include "interfaces/IVectorize.h"
#include "library/foundation/MathHelper.h"

#include <cmath>
#include <tuple>

namespace datasets {

QString DatasetFiltered::FilterText(int filter)
{
    switch (filter) {
    case Misclassifications: return QStringLiteral("Misclassifications");
    case Hits: return QStringLiteral("Hits");
    case TruePositives: return QStringLiteral("True Positives");
    case TrueNegatives: return QStringLiteral("True Negatives");
    case FalsePositives: return QStringLiteral("False Positives");
    case FalseNegatives: return QStringLiteral("False Negatives");
    case Positives: return QStringLiteral("Positives");
    case Negatives: return QStringLiteral("Negatives");
    case OutliersErrorPercentage: return QStringLiteral("Outliers (Error Percentage)");
    case HitsErrorPercentage: return QStringLiteral("Hits (Error Percentage)");
    case OutliersAbsoluteError: return QStringLiteral("Outliers (Absolute Error)");
    case HitsAbsoluteError: return QStringLiteral("Hits (Absolute Error)");
    default: return {};
    }
}

// Wraps the bare threshold in a rule so that both overloads share one decision.
double DatasetFiltered::Predict(int outputType, double o, double threshold, double c0, double c1)
{
    return Predict(outputType, o, runfile::ThresholdRule(threshold), c0, c1);
}

double DatasetFiltered::Predict(int outputType, double o, const runfile::ClassRule& rule, double c0, double c1)
{
    switch (outputType) {
    case Raw:
        // A falling or flat logistic line classes by the line; a rising one,
        // and a classification model, by the threshold.
        if (rule.Direction != runfile::ClassRule::Way::Rising)
            return rule.Positive(o) ? c1 : c0;
        using foundation::MathHelper;
        // With threshold 0.5, an output of 0.2 gives c0 and 0.7 gives c1. The comparison takes a
        // tolerance, so rounding noise near the threshold is left to IsLessTol.
        return MathHelper::IsLessTol(o, rule.Threshold, MathHelper::MachineTolerance) ? c0 : c1;
    // Answers 1 or 0 themselves, whatever c0 and c1 are; exactly 0.5 gives 0.
    case Probability: return o > 0.5 ? 1.0 : 0.0;
    // The output already is the class, so it is passed through; an unknown output type is treated
    // the same way.
    default: return o;
    }
}

// Classes are compared exactly, which works when t, p, c0 and c1 carry the same stored values. The
// hit and class filters use no tolerance; `precision` matters only to the four error filters, as a
// percentage for two of them and in the response's units for the other two.
bool DatasetFiltered::Passes(int filter, double t, double o, double p, double c0, double c1, double precision)
{
    // The error in percent of the response: t = 50 and o = 45 give 10. A response of 0 cannot be
    // divided by, so the plain difference is scaled instead: t = 0 and o = 0.2 give 20.
    const auto relativeError = [&] {
        if (t == 0.0 && o == 0.0)
            return 0.0;
        return t != 0.0 ? std::fabs((t - o) / t) * 100.0 : std::fabs(t - o) * 100.0;
    };
    switch (filter) {
    case Misclassifications: return p != t;
    case Hits: return p == t;
    case TruePositives: return p == t && p == c1;
    case TrueNegatives: return p == t && p == c0;
    case FalsePositives: return p != t && p == c1;
    case FalseNegatives: return p != t && p == c0;
    case Positives: return t == c1;
    case Negatives: return t == c0;
    // An error equal to `precision` counts as a hit, here and in the absolute pair, so a record
    // with ordinary numbers falls in exactly one of the two groups.
    case OutliersErrorPercentage: return relativeError() > precision;
    case HitsErrorPercentage: return relativeError() <= precision;
    case OutliersAbsoluteError: return std::fabs(t - o) > precision;
    case HitsAbsoluteError: return std::fabs(t - o) <= precision;
    // An unknown code passes no record, so the view gets its columns but no rows.
    default: return false;
    }
}

// Works on a local table and changes the members only at the end, so an error raised on the way
// leaves the view as it was. The response is taken to be the last column.
void DatasetFiltered::Init(std::shared_ptr<IDataSet> source, int filter, const std::shared_ptr<IDataSet>& modelData,
                           const IModel* model, double precision, int outputType, bool logisticLine)
{
    if (!source)
        ViewErrors::BuildRefused(91, ViewName(), "Init", "No source data set was given.");
    const IDataSet& src = *source;
    const int columns = src.Columns();
    const int sourceRows = src.Rows();
    // Model and outputs count only as a pair: if either is missing, the other is ignored too.
    const bool withModel = model != nullptr && modelData != nullptr;
    // Outputs are matched to records by row number, so each source row needs one. Extra output
    // rows are not read.
    if (withModel && (modelData->Rows() < sourceRows || modelData->Columns() < 1))
        ViewErrors::OutOfRange(ViewName(), "Init",
                               "the model outputs cover " + std::to_string(modelData->Rows()) + " of "
                                   + std::to_string(sourceRows) + " records");
    if (columns < 1)
        ViewErrors::BuildRefused(5, ViewName(), "Init", "The data set has no response.");

    ViewTable table;
    // Sized for the case that every record passes; the unused rows are cut off after the loop.
    table.Resize(columns, sourceRows);
    for (int c = 0; c < columns; ++c) {
        table.Labels[c] = src.GetLabel(c);
        table.LongLabels[c] = src.GetLongLabel(c);
        table.ColumnIndexes[static_cast<std::size_t>(c)] = src.GetColumnIndex(c);
    }

    const int response = columns - 1;
    std::vector<double> targets;
    // The row test matters because a view without rows raises when it is asked to vectorize a
    // column.
    if (auto* vectorize = dynamic_cast<IVectorize*>(source.get()); vectorize && sourceRows > 0) {
        vectorize->Vectorize(response, targets);
    } else {
        targets.resize(static_cast<std::size_t>(sourceRows));
        for (int i = 0; i < sourceRows; ++i)
            targets[static_cast<std::size_t>(i)] = src.GetItem(response, i);
    }
    double c0 = 0.0;
    double c1 = 0.0;
    // The class values come from all source records, so they do not depend on the filter.
    if (!targets.empty())
        std::tie(c0, c1) = foundation::MathHelper::GetClassValues(targets);
    const double threshold = withModel ? model->RoundingThreshold() : 0.0;
    // Only a logistic line needs slope and intercept, since its direction decides which side of
    // the threshold is class 1.
    const runfile::ClassRule rule = withModel && logisticLine
                                        ? runfile::LogisticRule(model->Slope(), model->Intercept(), threshold)
                                        : runfile::ThresholdRule(threshold);

    // Next free row of the table. If source rows 0, 3 and 4 pass, they land in rows 0, 1 and 2.
    int kept = 0;
    for (int i = 0; i < sourceRows; ++i) {
        const double t = src.GetItem(response, i);
        // Without a model both stay 0, so Hits then keeps the records whose response is 0 and
        // Misclassifications the others.
        double o = 0.0;
        double p = 0.0;
        if (withModel) {
            o = modelData->GetItem(0, i);
            p = Predict(outputType, o, rule, c0, c1);
        }
        if (!Passes(filter, t, o, p, c0, c1, precision))
            continue;
        for (int c = 0; c < columns; ++c)
            table.Values[static_cast<std::size_t>(c)][static_cast<std::size_t>(kept)] = src.GetItem(c, i);
        // Keeps the source's record id, as the row number in the view no longer tells which record
        // it was.
        table.RecordIds[static_cast<std::size_t>(kept)] = src.GetRowOriginalIndex(i);
        ++kept;
    }
    table.Truncate(kept);

    m_source = std::move(source);
    m_outputType = outputType;
    Adopt(std::move(table));
}

// The single gate to the source for the const members: before a successful Init it raises instead
// of following a null pointer.
const IDataSet& DatasetFiltered::Source(const char* member) const
{
    if (!m_source)
        ViewErrors::NoStatistics(ViewName(), member);
    return *m_source;
}

// The column goes to the source unchanged, because the view copies all columns in their order. The
// row range is ignored, as in GetMin.
double DatasetFiltered::GetMax(int column, int, int) const { return Source("GetMax").GetMax(column, 0, 0); }

double DatasetFiltered::GetMin(int column, int, int) const { return Source("GetMin").GetMin(column, 0, 0); }

double DatasetFiltered::GetGlobalCentroid(int column) const
{
    return Source("GetGlobalCentroid").GetGlobalCentroid(column);
}

double DatasetFiltered::GetGlobalMedoid(int column) const { return Source("GetGlobalMedoid").GetGlobalMedoid(column); }

double DatasetFiltered::GetStandardDeviation(int column) const
{
    return Source("GetStandardDeviation").GetStandardDeviation(column);
}

void DatasetFiltered::GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const
{
    Source("GetClassCentroid").GetClassCentroid(column, classIndex, classValue, centroid);
}

void DatasetFiltered::GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const
{
    Source("GetClassMedoid").GetClassMedoid(column, classIndex, classValue, medoid);
}

// Raises before Init instead of answering false, so it cannot be used to test for an empty view;
// the same goes for the global question below.
bool DatasetFiltered::HasClassRecordStatistics() const
{
    return Source("HasClassRecordStatistics").HasClassRecordStatistics();
}

bool DatasetFiltered::HasGlobalRecordStatistics() const
{
    return Source("HasGlobalRecordStatistics").HasGlobalRecordStatistics();
}

void DatasetFiltered::CalculateStatistics(IFeedback* feedback)
{
    // Tests the pointer itself because Source() gives only const access, and computing needs a
    // non-const call. The work is done on the shared source, not on the view's copied records.
    if (!m_source)
        ViewErrors::NoStatistics(ViewName(), "CalculateStatistics");
    m_source->CalculateStatistics(feedback);
}

long DatasetFiltered::GetTargetClassCount(int classIndex) const
{
    // Counts the class in the whole source, so the number can exceed the view's rows.
    return Source("GetTargetClassCount").GetTargetClassCount(classIndex);
}

} // namespace datasets
