// The confusion matrix of each two-class category at several rounding
// thresholds against counts made here from the records the panel received,
// and the tapestry blocks of the same records.
#include "RecordingView.h"
#include "ResultsFixture.h"

#include "interfaces/IDataSet.h"
#include "library/results/ResultsCharts.h"
#include "library/results/ResultsPresenter.h"
#include "tests/support/MissingSamples.h"

#include <algorithm>
#include <cmath>

using namespace resultstest;

namespace {

// Each record adds one to exactly one of these, so the four sum to the number of records.
struct Counts {
    long TP = 0, TN = 0, FP = 0, FN = 0;
};

class ConfusionMatrixTest : public testing::TestWithParam<SampleCase> {};

TEST_P(ConfusionMatrixTest, CountsAtEachThresholdMatchTheRecords)
{
    FixedModelSample sample;
    // The parameter names the sample's file, and its category decides below how a record's class
    // is read.
    if (!sample.Open(GetParam().File))
        MRVN_SAMPLES_NOT_BUILT();
    const long category = GetParam().Category;
    RecordingView view;
    results::ResultsPresenter presenter(&view);
    presenter.InitPanel(sample.Run);
    auto training = sample.Run->GetDataset(IRun::kTraining);
    // The terminals take columns 0 to TerminalCount() - 1, so this index is the column right after
    // them, whose largest and smallest values stand for the two classes.
    const int column = int(training->TerminalCount());
    const double positive = training->GetMax(column);
    const double negative = training->GetMin(column);
    // Logic synthesis classifies by its own outputs (0 or 1); the others by
    // the model's rounding threshold.
    const std::vector<double> thresholds = category == categories::kLogicSynthesis
                                               ? std::vector<double>{0.5}
                                               : std::vector<double>{-5.0, 0.0, 4.0, 7.5, 40.0};
    for (double threshold : thresholds) {
        SCOPED_TRACE(threshold);
        // The threshold has to be on the model before ComputeResults, since the records and
        // statistics read below are computed by that call.
        if (category != categories::kLogicSynthesis)
            sample.Model->SetRoundingThreshold(threshold);
        presenter.ComputeResults();
        const auto& records = presenter.Results();
        const long n = presenter.ProcessedCount();
        // The panel must have taken in every training row, or the counts made here would cover
        // only part of the set.
        ASSERT_EQ(n, training->Rows());
        Counts c;
        for (long i = 0; i < n; ++i) {
            const auto& r = records[std::size_t(i)];
            ASSERT_EQ(r.CalcError, 0);
            const bool isPositive = r.Target == positive;
            bool predicted = false;
            // Logic synthesis compares the record's own output with 1. The others compare the raw
            // model value, where one less than 1e-14 below the threshold still counts as positive.
            if (category == categories::kLogicSynthesis)
                predicted = r.Value == 1.0;
            else
                predicted = r.RawModel >= threshold || std::fabs(r.RawModel - threshold) < 1e-14;
            (isPositive ? (predicted ? c.TP : c.FN) : (predicted ? c.FP : c.TN)) += 1;
            // The class the panel gives each record agrees.
            if (category != categories::kLogicSynthesis) {
                // Value holds the class here, not the raw output. Logic synthesis is left out
                // because its prediction was itself read from Value.
                EXPECT_EQ(r.Value, predicted ? 1.0 : 0.0) << i;
            }
        }
        const auto& s = presenter.Statistics();
        ASSERT_GT(s.size(), 14u);
        // The statistics run TP, FN, FP, TN from index 11, a different order from the fields of
        // Counts.
        EXPECT_EQ(long(s[11]), c.TP);
        EXPECT_EQ(long(s[12]), c.FN);
        EXPECT_EQ(long(s[13]), c.FP);
        EXPECT_EQ(long(s[14]), c.TN);
        // Only the start of the cell's text is compared, so more may follow the count.
        EXPECT_TRUE(presenter.ConfusionCell(0).startsWith(QString::number(c.TP)));
        EXPECT_TRUE(presenter.ConfusionCell(3).startsWith(QString::number(c.TN)));
        // The tapestry of all records shows the same four counts.
        const auto page = results::ResultsCharts::PageAt(1, n, n);
        const auto t = category == categories::kLogicSynthesis
                           ? results::ResultsCharts::ThresholdTapestry(records, page, negative, positive, 0.5)
                           : results::ResultsCharts::ClassificationTapestry(records, page, negative, positive);
        // Code 1 marks a record classified rightly and 10 one classified wrongly, so a 10 is a
        // false negative among the positives and a false positive among the negatives.
        const auto count = [](const std::vector<std::int32_t>& v, std::int32_t code) {
            return long(std::count(v.begin(), v.end(), code));
        };
        EXPECT_EQ(count(t.Positives, 1), c.TP);
        EXPECT_EQ(count(t.Positives, 10), c.FN);
        EXPECT_EQ(count(t.Negatives, 1), c.TN);
        EXPECT_EQ(count(t.Negatives, 10), c.FP);
        // Inverted means strictly more wrong than right: 6 wrong against 5 right is inverted, 5
        // against 5 is not.
        EXPECT_EQ(results::ResultsCharts::IsInverted(c.TP, c.TN, c.FP, c.FN), c.FP + c.FN > c.TP + c.TN);
    }
}

const SampleCase kTwoClass[] = {
    {"BreastCancer.gep", categories::kClassification, "classification"},
    {"BreastCancerLogistic.gep", categories::kLogisticRegression, "logistic-regression"},
    {"Multiplexer6.gep", categories::kLogicSynthesis, "logic-synthesis"},
};

INSTANTIATE_TEST_SUITE_P(Samples, ConfusionMatrixTest, testing::ValuesIn(kTwoClass), sampleruns::CaseName);

} // namespace
