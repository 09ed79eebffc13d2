/*
 * Turns run data into pictures for two block panels and a ROC chart. The two block functions share
 * one pattern: find the value of the positive class, fill one array per panel with one slot per
 * record, and hand both to Show, which pushes values, ids, range and captions. A slot whose record
 * belongs to the other panel keeps kNotHere, so both arrays stay aligned with the ids. The ROC
 * function only passes settings and data on. Nothing is kept here between calls.
 */
#include "library/charts/RunChartsHelpers.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/charts/RunChartAdapters.h"
#include "library/foundation/MathHelper.h"
#include "library/foundation/RunHelper.h"
#include "platform/charts/BlockPanel.h"
#include "platform/charts/ModelChartText.h"
#include "platform/core/runfile/ModelProbability.h"
#include "platform/core/runfile/keys/Data.h"

#include <algorithm>
#include <vector>

namespace chartsui::RunChartsHelpers {

namespace {

using charts::BlockPanel;

// Both panels get the same ids and the same one-based range, so a block position means the same
// record in each; callers pass the number of records as last.
void Show(BlockPanel& negatives, BlockPanel& positives, const std::vector<std::int32_t>& n,
          const std::vector<std::int32_t>& p, const std::vector<std::int32_t>& ids, long last, const char* nCaption,
          const char* pCaption, long recordCount)
{
    negatives.SetValues(n, ids);
    positives.SetValues(p, ids);
    negatives.SetShownRange(1, last);
    positives.SetShownRange(1, last);
    positives.SetCaption(QString::fromLatin1(pCaption));
    negatives.SetCaption(QString::fromLatin1(nCaption));
    negatives.SetRecordCount(recordCount);
    positives.SetRecordCount(recordCount);
}

} // namespace

void ShowConfusionBlocks(BlockPanel& negatives, BlockPanel& positives, double threshold, bool showCounts,
                         std::int32_t last, IRun& run, std::span<const double> target, std::span<const double> model,
                         std::span<const std::int32_t> recordIds, double slope, double intercept)
{
    const std::int32_t count = last + 1;
    // Checked before anything is indexed: the copy of the ids and the loop below rely on count
    // entries in each array.
    charts::ModelChartText::CheckCount("RunChartsHelpers.ShowConfusionBlocks", count, target, model, recordIds);
    for (BlockPanel* panel : {&negatives, &positives}) {
        panel->SetCaptionVisible(true);
        panel->SetClassView(false);
    }
    const auto [low, high] = foundation::MathHelper::MinMax(target);
    double positive = high;
    // With a single target value, the largest tells nothing: if all targets are 0, high is 0 and
    // every record would count as positive. A training maximum of 1 keeps them negative.
    if (low == high) {
        const std::shared_ptr<IDataSet> training = run.GetDataset(IRun::kTraining);
        if (!training)
            throw MrvnError(91, "RunChartsHelpers.ShowConfusionBlocks", "Object variable not set: no training data");
        positive = training->GetMax(training->TerminalCount(), 0, 0);
    }
    const auto n = static_cast<size_t>(count);
    std::vector<std::int32_t> nValues(n, BlockPanel::kNotHere), pValues(n, BlockPanel::kNotHere);
    std::vector<std::int32_t> ids(recordIds.begin(), recordIds.begin() + static_cast<std::ptrdiff_t>(n));
    const runfile::ClassRule rule = runfile::LogisticRule(slope, intercept, threshold);
    for (size_t i = 0; i < n; ++i) {
        // Only a rising rule uses the tolerance: with threshold 0.5, a model value of 0.5 or a
        // rounding error under it is not below, so a record with the positive target is correct
        // and one with another target is misclassified.
        const bool below = rule.Direction == runfile::ClassRule::Way::Rising
                               ? foundation::MathHelper::IsLessTol(model[i], threshold, kPredictionTolerance)
                               : !rule.Positive(model[i]);
        if (target[i] != positive)
            nValues[i] = below ? BlockPanel::kCorrect : BlockPanel::kMisclassified;
        else
            pValues[i] = below ? BlockPanel::kMisclassified : BlockPanel::kCorrect;
    }
    Show(negatives, positives, nValues, pValues, ids, count, "Negatives: TN && FP", "Positives: TP && FN", count);
    negatives.SetShowCounts(showCounts);
    positives.SetShowCounts(showCounts);
    if (negatives.isVisible()) {
        negatives.Redraw();
        positives.Redraw();
    }
}

void ShowClassBlocks(BlockPanel& negatives, BlockPanel& positives, IRun& run, bool limit)
{
    // Once the run has models nothing is touched, so confusion blocks already drawn stay.
    if (run.HasModels())
        return;
    for (BlockPanel* panel : {&negatives, &positives}) {
        panel->SetCaptionVisible(true);
        panel->SetClassView(true);
    }
    const std::shared_ptr<IDataSet> training = run.GetDataset(IRun::kTraining);
    if (!training)
        throw MrvnError(91, "RunChartsHelpers.ShowClassBlocks", "Object variable not set: no training data");
    const int column = training->TerminalCount();
    const double positive = training->GetMax(column, 0, 0);
    long sampled =
        foundation::RunHelper::GetParam(QString::fromLatin1(runfile::keys::kTrainSamples), &run).toLongLong();
    // The cap comes first, the clamp second: 2500 asked with limit becomes 1000, and a data set of
    // 600 rows brings it to 600. A negative parameter becomes 0 and gives empty arrays.
    if (limit && sampled > kClassBlocksLimit)
        sampled = kClassBlocksLimit;
    // Never more rows than the data set holds, whatever the parameter says.
    sampled = std::clamp<long>(sampled, 0, training->Rows());
    const auto m = static_cast<size_t>(sampled);
    std::vector<std::int32_t> nValues(m, BlockPanel::kNotHere), pValues(m, BlockPanel::kNotHere), ids(m, 0);
    for (size_t row = 0; row < m; ++row) {
        const int r = static_cast<int>(row);
        if (training->GetItem(column, r) != positive)
            nValues[row] = BlockPanel::kNegativeClass;
        else
            pValues[row] = BlockPanel::kPositiveClass;
        ids[row] = static_cast<std::int32_t>(training->GetRowNumber(r));
    }
    Show(negatives, positives, nValues, pValues, ids, sampled, "Negatives", "Positives", sampled);
    negatives.SetShowCounts(false);
    positives.SetShowCounts(false);
    if (negatives.isVisible()) {
        negatives.Redraw();
        positives.Redraw();
    }
}

void ShowRocDuringRun(RocRunChart& chart, std::int32_t last, std::span<const double> model,
                      std::span<const double> target, std::int32_t positives, double targetMax)
{
    // Both settings go first, because SetData1 decides from them whether to draw; the record ids
    // are left empty.
    chart.SetProperty(QStringLiteral("mTargetMaxValue"), targetMax);
    chart.SetProperty(QStringLiteral("mTargetNumberOfOnes"), positives);
    chart.SetData1(last + 1, model, target, {});
}

} // namespace chartsui::RunChartsHelpers
