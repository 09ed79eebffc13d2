#include "platform/engine/TimeSeriesPrediction.h"

#include <gtest/gtest.h>

#include <vector>

#include "EngineFixtures.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/SettingsCheck.h"
#include "platform/engine/StoredModelOutputs.h"
#include "platform/core/CoreDataSet.h"

namespace {

using namespace engine;

// A series windowed with embedding dimension 2: inputs (s[t-2], s[t-1]),
// target s[t]. Functions: + (0), - (1), / (3); head 3.
Problem Windows(const std::vector<double>& series)
{
    Problem p;
    const std::size_t rows = series.size() - 2;
    p.Training.Rows = rows;
    p.Training.Variables = 2;
    p.Training.Inputs.resize(2 * rows);
    for (std::size_t r = 0; r < rows; ++r) {
        p.Training.Inputs[r] = series[r];
        p.Training.Inputs[rows + r] = series[r + 1];
        p.Training.Target.push_back(series[r + 2]);
    }
    for (int index : {0, 1, 3}) {
        FunctionSetEntry e;
        e.Index = index;
        p.Functions.push_back(e);
    }
    p.Settings.Head = 3;
    p.Settings.Genes = 1;
    p.Settings.ProblemCategory = 2;
    return p;
}

const int d0 = codes::VariableCode(0), d1 = codes::VariableCode(1);

TEST(TimeSeriesPrediction, ALinearTrendIsContinuedStepByStep)
{
    const Problem p = Windows({1, 2, 3, 4, 5, 6});
    // d1 + (d1 - d0): the next value of a straight line.
    const std::vector<int> model{0, d1, 1, d1, d0, d0, d0};
    std::vector<double> values(4 + 3, -1);
    std::vector<int> flags(7, -1);
    ASSERT_EQ(PredictTimeSeries(p, model, {}, 3, values, flags), 0);
    EXPECT_EQ(values, (std::vector<double>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
}

TEST(TimeSeriesPrediction, AFailedStepIsFlaggedAndSpoilsTheStepsThatUseIt)
{
    const Problem p = Windows({1, 2, 3});
    // d1 / (d1 - d0): 3 / (3 - 2) = 3, then the window (3, 3) divides by zero.
    const std::vector<int> model{3, d1, 1, d1, d0, d0, d0};
    std::vector<double> values(1 + 3, -1);
    std::vector<int> flags(4, -1);
    ASSERT_EQ(PredictTimeSeries(p, model, {}, 3, values, flags), 0);
    EXPECT_EQ(values, (std::vector<double>{2, 3, 0, 0}));
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 0, 0}));
}

TEST(TimeSeriesPrediction, ArraysShorterThanTheAnswerOrAForeignModelAreRefused)
{
    const Problem p = Windows({1, 2, 3, 4});
    const std::vector<int> model{0, d1, 1, d1, d0, d0, d0};
    std::vector<double> values(3, -1);
    std::vector<int> flags(3, -1);
    EXPECT_EQ(PredictTimeSeries(p, model, {}, 2, values, flags), -1) << "needs 2 + 2 elements";
    EXPECT_EQ(values, (std::vector<double>{-1, -1, -1})) << "nothing written past or before";
    std::vector<double> enough(4);
    std::vector<int> enoughFlags(4);
    EXPECT_EQ(PredictTimeSeries(p, std::vector<int>{0, d1}, {}, 2, enough, enoughFlags), -1);
    EXPECT_EQ(PredictTimeSeries(p, std::vector<int>{d0, 0, 0, 0, 0, 0, 0}, {}, 2, enough, enoughFlags), -1)
        << "functions in the tail";
    EXPECT_NE(TimeSeriesPredictionInit("/nonexistent/run.gep", 2, "", model), 0);
    EXPECT_NE(TimeSeriesPrediction(2, 2, enough, enoughFlags), 0);
}

// The question is asked before each block of training windows and each
// block of predictions: a no at any of them ends the prediction unfinished;
// asked and answered yes throughout, the values are those of no question.
TEST(TimeSeriesPrediction, AStopAtAnyQuestionEndsItUnfinished)
{
    std::vector<double> series(3000);
    for (std::size_t i = 0; i < series.size(); ++i)
        series[i] = double(i % 97);
    const Problem p = Windows(series);
    const std::vector<int> model{0, d1, 1, d1, d0, d0, d0};
    const long count = 1500; // two blocks of predictions
    const std::size_t n = p.Training.Rows + count;
    std::vector<double> plain(n);
    std::vector<int> plainFlags(n);
    ASSERT_EQ(PredictTimeSeries(p, model, {}, count, plain, plainFlags), 0);

    int asked = 0;
    std::vector<double> values(n);
    std::vector<int> flags(n);
    ASSERT_EQ(PredictTimeSeries(p, model, {}, count, values, flags, nullptr, [&] { return ++asked > 0; }), 0);
    EXPECT_EQ(values, plain);
    EXPECT_EQ(flags, plainFlags);
    // Three blocks of the 2998 windows, then two of the predictions.
    ASSERT_EQ(asked, 5);
    for (int stopAt = 1; stopAt <= asked; ++stopAt) {
        int questions = 0;
        EXPECT_EQ(PredictTimeSeries(p, model, {}, count, values, flags, nullptr, [&] { return ++questions < stopAt; }),
                  -1)
            << "stopped at question " << stopAt;
        EXPECT_EQ(questions, stopAt) << "asked on after the stop";
    }
}

} // namespace

namespace {

TEST(LinkingFunction, OnlyTwoArgumentFunctionsJoinGenes)
{
    using namespace engine;
    EXPECT_TRUE(CanLink(0, 3));
    EXPECT_TRUE(CanLink(10002, 3));
    EXPECT_TRUE(CanLink(10025, 2));
    EXPECT_FALSE(CanLink(10009, 3)) << "three arguments";
    EXPECT_FALSE(CanLink(4, 2)) << "one argument";
    EXPECT_FALSE(CanLink(123456, 2)) << "unknown";
    EXPECT_TRUE(CanLink(123456, 1)) << "one gene needs no link";

    // A run whose linking code takes three arguments is refused, not run.
    Problem p = enginetest::MakeProblem(20, 2, [](const double* x) { return x[0] + x[1]; }, {0, 1});
    p.Settings.Genes = 2;
    p.Settings.Head = 2;
    p.Settings.LinkingFunction = 10009;
    RunRequest rq;
    rq.StopValue = 2;
    long count = 0;
    EXPECT_EQ(EvolveProblem(p, {}, rq, "/nonexistent/r.txt", count), result::kBadSettings);
    std::vector<double> stats(45);
    const int d0 = codes::VariableCode(0);
    const std::vector<int> model{0, d0, d0, d0, d0, 0, d0, d0, d0, d0};
    // Nor is a model tested under it: the settings name the linking function.
    EXPECT_EQ(TestProblem(p, nullptr, 1, 0, ModelStructure{}, stats, model, {}), result::kBadSettings);
    EXPECT_NE(LastResultMessage().find("The linking function 10009 is unknown"), std::string::npos)
        << LastResultMessage();
    p.Settings.LinkingFunction = 0;
    EXPECT_EQ(TestProblem(p, nullptr, 1, 0, ModelStructure{}, stats, model, {}), result::kOk);
}

} // namespace

namespace {

using namespace engine;

// s[t] = s[t - d] + s[t - 2d] windowed by the data set itself (embedding
// dimension 2, delay d, the last 4 values held back): the model d0 + d1 is
// the recurrence, so the predictions continue the series exactly, and the
// windows are as many as the time-series settings count (S - T - E d).
TEST(TimeSeriesPrediction, AKnownRecurrenceIsContinuedAtEveryDelay)
{
    for (int d : {1, 2, 3}) {
        std::vector<double> s;
        for (int t = 0; t < 2 * d; ++t)
            s.push_back(t + 1.0);
        while (s.size() < 24)
            s.push_back(s[s.size() - d] + s[s.size() - 2 * d]);

        runfile::DataMatrix one;
        one.Rows = one.Columns = 1;
        one.Values = {0};
        core::CoreDataSet set(1, one);
        set.SetRawSeries(s);
        set.SetProperty("2", "EmbeddingDimension");
        set.SetProperty(QString::number(d), "DelayTime");
        set.SetProperty("4", "TestingSamples");
        ASSERT_TRUE(set.FormatDataAs(1)) << d;
        ASSERT_EQ(set.Rows(), 24 - 4 - 2 * d) << d;

        Problem p;
        p.Training.Rows = static_cast<std::size_t>(set.Rows());
        p.Training.Variables = 2;
        for (int k = 0; k < 2; ++k)
            for (int r = 0; r < set.Rows(); ++r)
                p.Training.Inputs.push_back(set.GetItem(k, r));
        for (int r = 0; r < set.Rows(); ++r)
            p.Training.Target.push_back(set.GetItem(2, r));
        for (int index : {0, 1, 3}) {
            FunctionSetEntry e;
            e.Index = index;
            p.Functions.push_back(e);
        }
        p.Settings.Head = 3;
        p.Settings.Genes = 1;
        p.Settings.ProblemCategory = 2;
        p.Settings.EmbeddingDimension = 2;
        p.Settings.DelayTime = d;

        const std::vector<int> model{0, d0, d1, d0, d0, d0, d0};
        const std::size_t n = p.Training.Rows + 4;
        std::vector<double> values(n, -1);
        std::vector<int> flags(n, -1);
        ASSERT_EQ(PredictTimeSeries(p, model, {}, 4, values, flags), 0) << d;
        for (std::size_t r = 0; r < p.Training.Rows; ++r)
            EXPECT_EQ(values[r], p.Training.Target[r]) << "delay " << d << ", window " << r;
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(values[p.Training.Rows + k], s[20 + k]) << "delay " << d << ", step " << k;
            EXPECT_EQ(values[p.Training.Rows + k], set.Value(0, static_cast<int>(k))) << "the held-back series";
            EXPECT_EQ(flags[p.Training.Rows + k], 1);
        }
    }
}

} // namespace
