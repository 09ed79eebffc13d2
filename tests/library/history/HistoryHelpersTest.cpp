// The working statistic: display texts, the best model and the averages per
// statistic code, the statistics offered per category.
#include "interfaces/ProblemCategory.h"
#include "library/history/HistoryHelpers.h"
#include "platform/core/runfile/WorkStatRates.h"
#include "platform/core/Model.h"
#include "platform/engine/ClassificationStatistics.h"
#include "platform/engine/Statistics.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace history;
namespace hh = history::HistoryHelpers;

namespace {

// Checks the working statistic helpers by calling them directly on small hand-made inputs, without
// a run or a presenter. The table tests run rows of values and statistic codes through one helper
// and name the failing code in the message. The same marker numbers, such as -11111, -1 and -200,
// come back in the best model, average and display tests, because their meaning depends on the
// code they are paired with. The remaining tests cover the lists offered per category and the
// copying of stored statistics into the working ones.
class HistoryHelpersTest : public ::testing::Test {
protected:
    // Display texts are compared character by character, so the decimal sign must not follow the
    // locale of the machine; the C locale gives "0.75" everywhere.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

// Numbers the models from 1 in the order of the values, so an expected model number is the
// position in the value list. Training and testing get the same value, so a case reads the same
// for either data set.
std::vector<std::shared_ptr<IModel>> Models(const std::vector<double>& training)
{
    std::vector<std::shared_ptr<IModel>> models;
    long index = 1;
    for (double v : training) {
        auto m = std::make_shared<core::Model>();
        m->SetIndex(index++);
        m->SetTrainingWorkStats(v);
        m->SetTestingWorkStats(v);
        models.push_back(m);
    }
    return models;
}

// Turns a null result into 0, which cannot be mistaken for a model because numbering starts at 1.
long Best(const std::vector<double>& values, long code, long dataSet = 1)
{
    const auto best = hh::FindBestModel(Models(values), code, dataSet);
    return best ? best->Index() : 0;
}

struct BestCase {
    long Code;
    std::vector<double> Values;
    long Expected; // model number, 0 for none
};

TEST_F(HistoryHelpersTest, BestModelPerCode)
{
    // The first row has -1 as its smallest number, yet the expected winner is model 3: negative
    // values are passed over for an error measure, and of the two 0.5 the later wins. Zero is
    // still a real value, as {3, 0, 5} for calculation errors gives model 2.
    const BestCase cases[] = {
        {workstat::kMSE, {0.5, -1, 0.5}, 3},     // lowest; ties to the later model
        {workstat::kMSE, {0.5, -11111, 0.7}, 1}, // a model with calculation errors never wins
        {workstat::kRRSE, {-1, -1}, 0},
        {workstat::kRSquare, {-0.2, -0.5}, 0}, // R-square counts from 0 up
        {workstat::kRSquare, {0.2, -11111, 0.1}, 1},
        {workstat::kAccuracy, {80, 90, 90}, 3},
        {workstat::kAccuracy, {-11111, 70}, 2},
        {workstat::kError, {12, -11111, 8}, 3},
        {workstat::kPPV, {0.4, 0.9, 0.6}, 2}, // predictive values: the higher the better
        {workstat::kNPV, {0.8, 0.3}, 1},
        {workstat::kCorrelation, {0.5, -200, 0.4}, 1},
        {workstat::kCalcErrors, {3, 0, 5}, 2},
        {workstat::kUpDownErrors, {4, -11111, 4}, 3},
        {workstat::kAucRoc, {-1, 0.6}, 2},
        {workstat::kMaxFitness, {1, 2}, 0}, // no direction
        {23, {1, 2}, 0},
        {44, {1, 2}, 0},
        {0, {1, 2}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Best(c.Values, c.Code), c.Expected) << "code " << c.Code;
    // Data set 2 must be accepted as well; 0.1 is the lower error, so model 2 wins.
    EXPECT_EQ(Best({0.3, 0.1}, workstat::kMSE, 2), 2);
}

struct AverageCase {
    long Code;
    std::vector<double> Values;
    bool Defined;
    double Mean;
};

// A marker is left out of both the sum and the count: {80, -11111, -200, 90} gives 170 / 2 = 85.
// Whether -1 is a marker depends on the code: R-square drops it, while correlation counts it, (-1
// + 0.5) / 2 = -0.25.
TEST_F(HistoryHelpersTest, AveragesLeaveOutMarkers)
{
    const AverageCase cases[] = {
        {workstat::kRSquare, {0.5, -1, 0.7}, true, 0.6},
        {workstat::kRSquare, {-1, -1}, false, 0},
        {workstat::kMSE, {2, -11111, 4}, true, 3}, // the marker of a model with errors is no value
        {workstat::kAccuracy, {80, -11111, -200, 90}, true, 85},
        {workstat::kCorrelation, {-200, 0.5}, true, 0.5},
        {workstat::kCorrelation, {-1, 0.5}, true, -0.25}, // -1 is a value for correlations
        {workstat::kAccuracy, {}, false, 0},
    };
    for (const auto& c : cases) {
        double mean = 0;
        EXPECT_EQ(hh::AverageWorkStats(c.Values, c.Code, mean), c.Defined) << "code " << c.Code;
        // Without a usable value the helper answers false, and the mean is then not checked, so
        // callers must look at the answer before using it.
        if (c.Defined) {
            EXPECT_DOUBLE_EQ(mean, c.Mean) << "code " << c.Code;
        }
    }
}

TEST_F(HistoryHelpersTest, DisplayTexts)
{
    struct Case {
        double Value;
        long Code;
        const char* Text;
    };
    // The code decides how a number reads: -11111 is "--" for R-square but "UNDEFINED" for the
    // mean squared error, and -0.5 is an ordinary correlation. Recall is kept as a fraction and
    // multiplied by 100, hits are rounded to a whole number, and codes 26 and 44 give an empty
    // text.
    const Case cases[] = {
        {0.75, workstat::kRSquare, "0.75"},
        {-11111, workstat::kRSquare, "--"},
        {-1, workstat::kRSquare, "UNDEFINED"},
        {-1, workstat::kAucRoc, "UNDEFINED"},
        {0.25, workstat::kRecall, "25.00%"},
        {-1, workstat::kPrecision, "UNDEFINED"},
        {-10, workstat::kCorrelation, "0"},
        {-200, workstat::kCorrelation, "UNDEFINED"},
        {-0.5, workstat::kCorrelation, "-0.5"},
        {-0.5, workstat::kMatthews, "-0.5"},
        {-11111, workstat::kMSE, "UNDEFINED"},
        {12.6, workstat::kHits, "13"},
        {7, 26, ""},
        {7, 44, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hh::FormatWorkStat(c.Value, c.Code).toStdString(), c.Text) << "code " << c.Code;
}

// The rates as the engine computes them for a model, kept as the history
// keeps them (the four rates of the confusion matrix in percent, recall and
// precision as fractions), shown as percentages: 10 records with TP 3, FN 1,
// FP 2, TN 4 at the threshold 0.5.
TEST_F(HistoryHelpersTest, ConfusionRatesFromTheEngineShowAsPercentages)
{
    const std::vector<double> targets{1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    // The first four outputs belong to the positive records, where 0.1 falls under the threshold
    // and is the one FN. Among the six negatives, 0.6 and 0.9 exceed it and are the two FP.
    const std::vector<double> outputs{0.9, 0.8, 0.7, 0.1, 0.6, 0.9, 0.2, 0.3, 0.1, 0.0};
    // Sized for every engine statistic because the codes are used as indexes into it below.
    std::vector<double> stats(engine::stat::kCount, 0.0);
    engine::FillClassificationStatistics(targets, outputs, 1.0, 0.5, stats);
    struct Case {
        long Code;
        const char* Text; // TP/(TP+FN), TN/(TN+FP), TP/(TP+FP), TN/(TN+FN), FP+FN of 10
    };
    const Case cases[] = {
        {workstat::kSensitivity, "75.00%"}, {workstat::kSpecificity, "66.67%"}, {workstat::kPPV, "60.00%"},
        {workstat::kNPV, "80.00%"},         {workstat::kError, "30.00%"},       {workstat::kAccuracy, "70%"},
        {workstat::kRecall, "75.00%"},      {workstat::kPrecision, "60.00%"},
    };
    for (const auto& c : cases) {
        const double computed = stats[static_cast<std::size_t>(c.Code)];
        // Only rates are converted before display. Sensitivity and recall are both 3 / 4 here, but
        // one is kept as 75 and the other as 0.75, and both must read "75.00%".
        const double kept = runfile::IsRateStatistic(c.Code) ? runfile::RateAsStored(computed) : computed;
        EXPECT_EQ(hh::FormatWorkStat(kept, c.Code).toStdString(), c.Text) << "code " << c.Code;
    }
    EXPECT_EQ(hh::FormatWorkStat(-11111, workstat::kSensitivity).toStdString(), "UNDEFINED");
    // A percentage is shown as it is kept.
    EXPECT_EQ(hh::FormatWorkStat(96.8421, workstat::kSensitivity).toStdString(), "96.84%");
    EXPECT_EQ(hh::FormatWorkStat(96.8421, workstat::kNPV).toStdString(), "96.84%");
}

TEST_F(HistoryHelpersTest, OfferedStatisticsPerCategory)
{
    constexpr long kRmse = 1, kRelativeError = 0;
    EXPECT_EQ(hh::OfferedStatistics(categories::kClassification, kRmse).size(), 22u);
    EXPECT_EQ(hh::OfferedStatistics(categories::kLogisticRegression, kRmse).size(), 22u);
    EXPECT_EQ(hh::OfferedStatistics(categories::kLogicSynthesis, kRmse).size(), 21u);
    const long ordinary = 5;
    EXPECT_EQ(hh::OfferedStatistics(categories::kFunctionFinding, ordinary).size(), 12u);
    const auto withErrors = hh::OfferedStatistics(categories::kTimeSeries, kRelativeError);
    // Stops the test on a wrong size, since the next lines index entries 8 and 9 and would read
    // past the end of a shorter list.
    ASSERT_EQ(withErrors.size(), 14u);
    EXPECT_EQ(withErrors[8].Code, workstat::kOutliers);
    EXPECT_EQ(withErrors[9].Code, workstat::kHitsError);
    EXPECT_EQ(hh::OfferedStatistics(categories::kClassification, kRmse).front().Caption, QStringLiteral("Accuracy"));
    // An unknown category gives an empty list, not an exception.
    EXPECT_TRUE(hh::OfferedStatistics(9, kRmse).empty());
    EXPECT_EQ(hh::DefaultStatistic(categories::kFunctionFinding), workstat::kRSquare);
    EXPECT_EQ(hh::DefaultStatistic(categories::kTimeSeries), workstat::kRSquare);
    EXPECT_EQ(hh::DefaultStatistic(categories::kLogicSynthesis), workstat::kAccuracy);
}

TEST_F(HistoryHelpersTest, StoredStatisticsBecomeWorkingStatistics)
{
    core::Model m;
    m.SetTrainingRSquare(0.4);
    m.SetTestingRSquare(0.3);
    m.SetTrainingAccuracy(90);
    m.SetTestingAccuracy(85);
    m.SetTrainingCorrelationCoefficient(0.7);
    m.SetTestingCorrelationCoefficient(0.6);
    EXPECT_TRUE(hh::CopyStoredWorkStats(m, workstat::kAccuracy));
    EXPECT_EQ(m.TrainingWorkStats(), 90);
    EXPECT_EQ(m.TestingWorkStats(), 85);
    EXPECT_TRUE(hh::CopyStoredWorkStats(m, workstat::kCorrelation));
    EXPECT_EQ(m.TestingWorkStats(), 0.6);
    // A code with no stored value to copy answers false and leaves the working statistics alone,
    // so the 0.6 from the correlation copy is still there.
    EXPECT_FALSE(hh::CopyStoredWorkStats(m, workstat::kMSE));
    EXPECT_EQ(m.TestingWorkStats(), 0.6);
}

} // namespace
