// The working statistics of the rates of the confusion matrix read from a
// run file: percentages whatever version of the program wrote them.
#include "platform/core/runfile/WorkStatRates.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

namespace {

namespace keys = runfile::keys;

// One run as read from a file, with the values and the return value expected after settling.
// Stored and Read need the same even length, as the first half is training and the second testing:
// {0.1, 0, 0.2, 0.3} is two models, the first with 0.1 and 0.2.
struct Case {
    const char* Name;
    long Code;                        // the run's working statistic
    // Empty leaves the key out of the parameters altogether, which is a different input from a
    // stored 0, though both are expected to count as unmarked.
    std::optional<long> Mark;         // the key that says the rates are percentages
    std::vector<double> Stored, Read; // the training values, then the testing values
    // Tells whether model values were rescaled. Adding the mark alone does not count: unmarked
    // cases that expect false must still end up with it.
    bool Changed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class WorkStatRates : public testing::TestWithParam<Case> {};

TEST_P(WorkStatRates, OlderFilesReadInPercentAndEveryFileGetsTheMark)
{
    const Case& c = GetParam();
    std::vector<runfile::ParamEntry> parameters = {
        {"hist", "WorkingStatistic", runfile::ParamValue::FromLong(c.Code)},
        {"set_gen", "Genes", runfile::ParamValue::FromLong(3)},
    };
    if (c.Mark)
        parameters.push_back({"hist", "RatesInPercent", runfile::ParamValue::FromLong(*c.Mark)});
    std::vector<runfile::StoredModel> models(c.Stored.size() / 2);
    for (std::size_t i = 0; i < models.size(); ++i) {
        models[i].TrainWorkStats = c.Stored[i];
        models[i].TestWorkStats = c.Stored[models.size() + i];
    }

    // Without a mark the values themselves decide. For code 8, rates of 0.1 to 0.3 are scaled by
    // 100, while a 96.84 among them leaves even the 0.5 beside it alone.
    EXPECT_EQ(runfile::SettleRateWorkStats(parameters, models), c.Changed);

    for (std::size_t i = 0; i < models.size(); ++i) {
        // Scaling by 100 can round in the last bits, so the comparison allows a few units in the
        // last place.
        EXPECT_DOUBLE_EQ(models[i].TrainWorkStats, c.Read[i]) << "training, model " << i + 1;
        EXPECT_DOUBLE_EQ(models[i].TestWorkStats, c.Read[models.size() + i]) << "testing, model " << i + 1;
    }
    // One mark, saying 1, and the other parameters as they were.
    const auto marks = std::count_if(parameters.begin(), parameters.end(),
                                     [](const runfile::ParamEntry& p) { return p.Key() == keys::kRatesInPercent; });
    EXPECT_EQ(marks, 1);
    for (const auto& p : parameters) {
        if (p.Key() == keys::kRatesInPercent) {
            EXPECT_EQ(p.Value.AsLong(0), 1);
        }
    }
    // Two given parameters plus the mark. A mark stored as 0 must be overwritten in place, since
    // appending a second one would make four.
    EXPECT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0].Value.AsLong(0), c.Code);

    // Read again (a file saved with the mark): nothing changes any more.
    const auto again = models;
    // The mark left by the first call has to prevent another scaling, or 96.8421 would become
    // 9684.21.
    EXPECT_FALSE(runfile::SettleRateWorkStats(parameters, models));
    for (std::size_t i = 0; i < models.size(); ++i)
        EXPECT_EQ(models[i].TrainWorkStats, again[i].TrainWorkStats);
}

// Values: -11111 a statistic not computed, -1 a rate that is not defined,
// 0 a value the next test fills.
INSTANTIATE_TEST_SUITE_P(
    Codes, WorkStatRates,
    testing::Values(
        Case{"SensitivityFractionsOfAnOlderFile",
             7,
             std::nullopt,
             {0.968421, 0.5, -11111, 0.25, 1, -1},
             {96.8421, 50, -11111, 25, 100, -1},
             true},
        Case{"SpecificityFractions", 8, std::nullopt, {0.1, 0, 0.2, 0.3}, {10, 0, 20, 30}, true},
        Case{"PositivePredictiveValueFractions", 9, std::nullopt, {0.75, 0.5}, {75, 50}, true},
        Case{"NegativePredictiveValueFractions", 10, std::nullopt, {0.01, 0.02}, {1, 2}, true},
        Case{"AMarkThatIsNotOneIsNoMark", 7, 0L, {0.9, 0.8}, {90, 80}, true},
        Case{"PercentagesOfAFileWithTheMark", 7, 1L, {0.5, 96.84}, {0.5, 96.84}, false},
        Case{"PercentagesOfAFileWrittenElsewhere", 8, std::nullopt, {96.84, 0.5, 88, 70}, {96.84, 0.5, 88, 70}, false},
        Case{"NothingComputedYet", 9, std::nullopt, {0, -11111}, {0, -11111}, false},
        Case{"ErrorIsAlreadyAPercentage", 6, std::nullopt, {0.5, 3.2}, {0.5, 3.2}, false},
        Case{"AccuracyIsAlreadyAPercentage", 5, std::nullopt, {0.9, 0.8}, {0.9, 0.8}, false},
        Case{"RecallStaysAFraction", 33, std::nullopt, {0.9, 0.8}, {0.9, 0.8}, false},
        Case{"PrecisionStaysAFraction", 34, std::nullopt, {0.9, 0.8}, {0.9, 0.8}, false},
        Case{"MeanSquaredError", 16, std::nullopt, {0.9, 0.8}, {0.9, 0.8}, false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

TEST(WorkStatRates, TheEnginesFractionIsStoredInPercentAndMarksStayMarks)
{
    // The negative markers must pass through unscaled: -1 stays -1 and does not become -100, so a
    // reader can still recognise it.
    const struct {
        double Fraction, Stored;
    } cases[] = {{0.968421, 96.8421}, {0, 0}, {1, 100}, {-1, -1}, {-11111, -11111}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(runfile::RateAsStored(c.Fraction), c.Stored) << c.Fraction;
    // Sweeping the codes pins both edges of the range: 7 and 10 are rates, 6 and 11 are not.
    for (long code = 1; code <= 43; ++code)
        EXPECT_EQ(runfile::IsRateStatistic(code), code >= 7 && code <= 10) << code;
}

} // namespace
