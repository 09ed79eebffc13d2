// The engine's tester on the sample runs: results in list order, equal to a
// single test of each model, stop; the panel's refresh end to end and what
// survives saving and reopening the run.
#include "HistoryFixture.h"

#include "interfaces/IModelStats.h"
#include "library/foundation/PromptRecorder.h"
#include "library/foundation/RunHelper.h"
#include "library/history/BatchTester.h"
#include "library/history/HistoryHelpers.h"
#include "library/runner/StatsCalculations.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "tests/support/GeneratedRun.h"
#include "tests/support/MissingSamples.h"
#include "interfaces/IRunPersist.h"
#include "library/foundation/InterfaceHelpers.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/engine/EngineEntry.h"

#include <QLocale>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

using namespace historytest;
using namespace history;
namespace fs = std::filesystem;

namespace {

class HistoryEngineTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    SampleRun sample;
};

// The History panel's presenter on a run (whose checks of the run pass) and
// the view it tells.
struct HistoryPanel {
    explicit HistoryPanel(const std::shared_ptr<core::Run>& run) : presenter(view)
    {
        presenter.Validate = [](IRun*) { return true; };
        presenter.Init(run);
    }
    RecordingView view;
    HistoryPresenter presenter;
};

// Two simple models added to a run with one evolved model.
void AddTwoSimpleModels(IRun& run)
{
    auto* history = run.Models();
    for (long v : {-1L, -3L}) {
        auto model = history->NewModel(run);
        ASSERT_TRUE(model->InitSimpleModel(v, history->Item(1).get(), 1));
    }
}

TEST_F(HistoryEngineTest, ResultsInListOrderEqualSingleTests)
{
    if (!sample.Open("Diabetes.gep", 6))
        MRVN_SAMPLES_NOT_BUILT();
    auto* run = sample.Run.get();
    const auto models = run->Models()->Items();
    EngineBatchTester tester(4);
    std::vector<std::size_t> order;
    std::vector<double> fitness(models.size(), 0);
    long long lastCount = 0;
    BatchCallbacks callbacks;
    callbacks.Done = [&](std::size_t i, std::span<const double> stats, long result) {
        EXPECT_EQ(result, 0);
        order.push_back(i);
        fitness[i] = stats[runner::statid::kFitness];
    };
    callbacks.Progress = [&](long long count) {
        EXPECT_GE(count, lastCount);
        lastCount = count;
    };
    ASSERT_TRUE(tester.TestModels(*run, 1, models, callbacks));
    ASSERT_EQ(order.size(), models.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i);
    for (std::size_t i = 0; i < models.size(); ++i) {
        run->Models()->SetCurrentModel(models[i]);
        const auto single = runner::DLLcomm::CalculateFitnessModel(run, 1);
        ASSERT_TRUE(single.has_value());
        EXPECT_DOUBLE_EQ(fitness[i], *single) << "model " << i + 1;
    }
    // Not every model scores alike: the programs use different inputs.
    EXPECT_NE(fitness[0], fitness[1]);
}

// A pass reads the run's records (both sets) before its first test: it
// tells of them as they are read, all of them at the end of the reading,
// and only then of the records tested, so that the wait form's bar moves
// while the records are read.
TEST_F(HistoryEngineTest, TheRecordsReadAreToldBeforeTheRecordsTested)
{
    const fs::path folder = fs::path(sample.Folder()) / "generated";
    fs::create_directories(folder);
    fs::create_directories(fs::path(sample.Folder()) / "work");
    testsupport::GeneratedRun spec;
    spec.Records = 60000;
    spec.Inputs = 4;
    spec.Seed = 5;
    spec.Response = [](const std::vector<double>& x) { return x[0] * x[1] + x[3]; };
    const QString path = QString::fromStdString((folder / "read.gep").string());
    testsupport::WriteGeneratedRun(spec, QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), path);
    const auto run = sample.OpenCopy(folder / "read.gep");
    ASSERT_NE(run, nullptr);
    SampleRun::AddModels(*run, 3, 1);
    const long long records = run->GetDataset(IRun::kTraining)->Rows()
                              + (run->GetDataset(IRun::kValidation) ? run->GetDataset(IRun::kValidation)->Rows() : 0);
    ASSERT_EQ(records, spec.Records);

    for (const long dataSet : {1L, 2L}) {
        SCOPED_TRACE(dataSet);
        EngineBatchTester tester(2);
        std::vector<long long> reads, progress;
        bool readAfterTests = false;
        BatchCallbacks callbacks;
        callbacks.Reading = [&](long long n) {
            reads.push_back(n);
            readAfterTests = readAfterTests || !progress.empty();
        };
        callbacks.Progress = [&](long long n) { progress.push_back(n); };
        ASSERT_TRUE(tester.TestModels(*run, dataSet, run->Models()->Items(), callbacks));
        ASSERT_FALSE(reads.empty());
        EXPECT_TRUE(std::is_sorted(reads.begin(), reads.end()));
        EXPECT_EQ(reads.back(), records) << "the records read, all told";
        EXPECT_FALSE(readAfterTests);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
    runner::DLLcomm::ReleaseRun(run.get());
}

TEST_F(HistoryEngineTest, StopEndsThePassAfterTheModelsDelivered)
{
    if (!sample.Open("Diabetes.gep", 8))
        MRVN_SAMPLES_NOT_BUILT();
    EngineBatchTester tester(2);
    // Stop once this many models were delivered: exactly that many are,
    // even when later tests ended meanwhile (0: asked before the first).
    for (const std::size_t stopAfter : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        std::size_t delivered = 0;
        BatchCallbacks callbacks;
        callbacks.Done = [&](std::size_t i, std::span<const double>, long) { delivered = i + 1; };
        callbacks.StopRequested = [&] { return delivered >= stopAfter; };
        EXPECT_FALSE(tester.TestModels(*sample.Run, 1, sample.Run->Models()->Items(), callbacks));
        EXPECT_EQ(delivered, stopAfter);
    }
}

// A callback that fails on the window's thread (a model's figures that
// cannot be stored) ends the pass with its error: the worker is stopped and
// joined, the program goes on.
TEST_F(HistoryEngineTest, ACallbackThatThrowsEndsThePassWithItsError)
{
    if (!sample.Open("Diabetes.gep", 8))
        MRVN_SAMPLES_NOT_BUILT();
    struct Case {
        const char* Name;
        bool InDone; // else in Progress
    };
    for (const Case c : {Case{"Done", true}, Case{"Progress", false}}) {
        SCOPED_TRACE(c.Name);
        EngineBatchTester tester(2);
        BatchCallbacks callbacks;
        callbacks.Done = [&](std::size_t, std::span<const double>, long) {
            if (c.InDone)
                throw std::runtime_error("figures not stored");
        };
        callbacks.Progress = [&](long long) {
            if (!c.InDone)
                throw std::runtime_error("figures not stored");
        };
        EXPECT_THROW(tester.TestModels(*sample.Run, 1, sample.Run->Models()->Items(), callbacks), std::runtime_error);
    }
}

// A run that reads its models again from its file (as a class inversion
// does) has new model objects: shown again, History tests those, not the
// ones it listed before.
// The confusion counts of a model on a set as its line gives them: class 1
// where 1 / (1 + e^-(b y + c)) is 1/2 or more for the model's output y.
ConfusionMatrix LineCounts(const engine::Problem& problem, const IModel& model, long dataSet)
{
    engine::ModelStructure structure;
    structure.Genes = static_cast<int>(model.Genes());
    structure.Head = static_cast<int>(model.HeadSize());
    structure.LinkingFunction = static_cast<int>(model.LinkingFunction());
    structure.ConstantsPerGene = static_cast<int>(model.ConstantsPerGene());
    std::vector<double> outputs;
    EXPECT_EQ(engine::ProblemOutputs(problem, dataSet, structure, model.Chromosome(), model.Constants(), outputs), 0);
    const engine::Dataset& data = dataSet == 1 ? problem.Training : problem.Testing;
    const double positive = *std::max_element(problem.Training.Target.begin(), problem.Training.Target.end());
    ConfusionMatrix c;
    for (std::size_t r = 0; r < outputs.size(); ++r) {
        const double p = 1.0 / (1.0 + std::exp(-(model.Slope() * outputs[r] + model.Intercept())));
        const bool actual = data.Target[r] == positive, predicted = p >= 0.5;
        (actual ? (predicted ? c.TP : c.FN) : (predicted ? c.FP : c.TN)) += 1;
    }
    return c;
}

TEST_F(HistoryEngineTest, LogisticModelsAreTestedByTheirLines)
{
    // Model k is input k: most inputs of the sample fall with the class
    // "benign", a few rise; a model whose line was never fitted is flat.
    struct Case {
        int Action;
        std::vector<long> DataSets;
    };
    const Case cases[] = {
        {testaction::kRefreshAll, {1, 2}},
        {testaction::kTestAll, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Action);
        SampleRun copy;
        if (!copy.Open("BreastCancerLogistic.gep", 10))
            MRVN_SAMPLES_NOT_BUILT();
        PromptRecorder prompts;
        HistoryPanel panel(copy.Run);
        auto& [view, presenter] = panel;
        auto* run = copy.Run.get();
        ASSERT_TRUE(presenter.TestAndRefresh(c.Action)) << view.Errors.join(QLatin1Char(';')).toStdString();
        engine::Problem problem;
        ASSERT_EQ(engine::LoadTestProblem(run->Path().toStdString(), problem), 0);
        int falling = 0, flat = 0;
        for (const auto& m : run->Models()->Items()) {
            SCOPED_TRACE("model " + std::to_string(m->Index()));
            falling += m->Slope() < 0;
            flat += m->Slope() == 0;
            for (long set : c.DataSets) {
                const ConfusionMatrix want = LineCounts(problem, *m, set);
                const ConfusionMatrix got = set == 1 ? m->TrainingConfusionMatrix() : m->TestingConfusionMatrix();
                EXPECT_EQ(got.TP, want.TP) << "set " << set;
                EXPECT_EQ(got.TN, want.TN) << "set " << set;
                EXPECT_EQ(got.FP, want.FP) << "set " << set;
                EXPECT_EQ(got.FN, want.FN) << "set " << set;
                const double total = double(want.TP + want.TN + want.FP + want.FN);
                EXPECT_NEAR(set == 1 ? m->TrainingAccuracy() : m->TestingAccuracy(),
                            100.0 * double(want.TP + want.TN) / total, 1e-9)
                    << "set " << set;
            }
        }
        EXPECT_GT(falling + flat, 0) << "the run holds lines that do not rise";
    }
}

TEST_F(HistoryEngineTest, RefreshAllAfterTheRunReadItsModelsAgainTestsTheNewOnes)
{
    if (!sample.Open("Diabetes.gep", 4))
        MRVN_SAMPLES_NOT_BUILT();
    PromptRecorder prompts;
    HistoryPanel panel(sample.Run);
    auto& [view, presenter] = panel;
    auto* run = sample.Run.get();
    run->Reload();
    for (const auto& m : run->Models()->Items())
        m->SetTrainingFitness(-1);
    presenter.Restore(sample.Run);
    ASSERT_TRUE(presenter.TestAndRefresh(testaction::kRefreshAll)) << view.Errors.join(QLatin1Char(';')).toStdString()
                                                                  << prompts.Shown.join(QLatin1Char(';')).toStdString();
    for (const auto& m : run->Models()->Items())
        EXPECT_NE(m->TrainingFitness(), -1) << "model " << m->Index() << " was not tested";
}

TEST_F(HistoryEngineTest, RefreshAllSurvivesSaveAndReopen)
{
    if (!sample.Open("Diabetes.gep", 4))
        MRVN_SAMPLES_NOT_BUILT();
    PromptRecorder prompts;
    HistoryPanel panel(sample.Run);
    auto& [view, presenter] = panel;
    ASSERT_TRUE(presenter.TestAndRefresh(testaction::kRefreshAll)) << view.Errors.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(view.Warnings.isEmpty()) << view.Warnings.join(QLatin1Char(';')).toStdString();
    auto* run = sample.Run.get();
    std::vector<double> training, testing;
    for (const auto& m : run->Models()->Items()) {
        EXPECT_NE(m->TrainingFitness(), -11111);
        EXPECT_NE(m->TestingFitness(), 0);
        training.push_back(m->TrainingFitness());
        testing.push_back(m->TestingFitness());
    }
    presenter.ChangeWorkingStatistic(workstat::kCorrelation);
    presenter.ColumnClicked(4); // training fitness, descending
    presenter.RenameAllModels();
    const double best = *std::max_element(training.begin(), training.end());
    EXPECT_EQ(run->Models()->Item(1)->TrainingFitness(), best);

    const QString saved = QString::fromStdString(sample.Folder() + "/saved.gep");
    core::RunFiles::SaveRunAs(*sample.Run, saved);
    auto reopened = sample.OpenCopy(saved.toStdString());
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->Models()->Count(), 4);
    EXPECT_EQ(reopened->Models()->Item(1)->TrainingFitness(), best);
    for (long k = 1; k <= 4; ++k)
        EXPECT_EQ(reopened->Models()->Item(k)->Index(), k);
    if (foundation::RunHelper::HasParam(QString::fromLatin1(runfile::keys::kWorkingStatistic), reopened.get())) {
        EXPECT_EQ(
            foundation::RunHelper::GetParam(QString::fromLatin1(runfile::keys::kWorkingStatistic), reopened.get(), 0)
                .toLongLong(),
            workstat::kCorrelation);
    }
    runner::DLLcomm::ReleaseRun(reopened.get());
}

TEST_F(HistoryEngineTest, SimpleModelsAreTestedAfterTheyAreAdded)
{
    if (!sample.Open("Diabetes.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    PromptRecorder prompts;
    HistoryPanel panel(sample.Run);
    auto& [view, presenter] = panel;
    auto* history = sample.Run->Models();
    ASSERT_NO_FATAL_FAILURE(AddTwoSimpleModels(*sample.Run));
    presenter.AfterAddSimpleModels(2);
    EXPECT_TRUE(view.Warnings.isEmpty()) << view.Warnings.join(QLatin1Char(';')).toStdString();
    ASSERT_EQ(history->Count(), 3);
    for (long k = 2; k <= 3; ++k) {
        EXPECT_NE(history->Item(k)->TrainingFitness(), 0);
        EXPECT_NE(history->Item(k)->TestingFitness(), 0);
    }
    EXPECT_EQ(history->CurrentModel(), history->Item(3));
    EXPECT_EQ(view.Events.back(), historyevent::kCurrentModelChanged);
}

// The output statistics the run's working file holds, by model id.
struct OutputFigures {
    double Average = 0, Deviation = 0, Minimum = 0, Maximum = 0;
    bool operator==(const OutputFigures&) const = default;
};

std::map<std::int64_t, OutputFigures> FileOutputFigures(IRun& run)
{
    std::map<std::int64_t, OutputFigures> figures;
    for (const auto& m : runfile::RunFileReader(run.Path().toStdString()).ReadModels(true))
        figures[m.Id] = {m.TrainAverage, m.TrainStdev, m.TrainMin, m.TrainMax};
    return figures;
}

// On a classification run the output statistics of the models are worked
// out by the engine behind the wait form before the new models are tested.
// Stopped at its first question, halfway or at its last, the working file
// keeps the figures it held, nothing is said and no model is tested; to its
// end, the new models have their statistics and their tests.
TEST_F(HistoryEngineTest, SimpleModelsStatisticsStoppedLeaveTheFileAsItWas)
{
    // The questions of a whole computation, counted on a copy of its own.
    int total = 0;
    {
        SampleRun counting;
        if (!counting.Open("BreastCancer.gep", 1))
            MRVN_SAMPLES_NOT_BUILT();
        HistoryPanel panel(counting.Run);
        auto& [view, presenter] = panel;
        ASSERT_NO_FATAL_FAILURE(AddTwoSimpleModels(*counting.Run));
        presenter.AfterAddSimpleModels(2);
        ASSERT_EQ(view.BehindWait.size(), 1) << "the statistics were not worked out behind the wait form";
        total = view.QuestionsAsked;
        ASSERT_GT(total, 2);
    }

    if (!sample.Open("BreastCancer.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    PromptRecorder prompts;
    HistoryPanel panel(sample.Run);
    auto& [view, presenter] = panel;
    auto* run = sample.Run.get();
    ASSERT_NO_FATAL_FAILURE(AddTwoSimpleModels(*run));
    auto* persist = dynamic_cast<IRunPersist*>(run);
    ASSERT_TRUE(
        foundation::InterfaceHelpers::SaveRun(persist, run->Path(), foundation::InterfaceHelpers::SaveAfterEngine));
    const std::map<std::int64_t, OutputFigures> before = FileOutputFigures(*run);
    ASSERT_EQ(before.size(), 3u);
    // A figure no test gives: a model tested shows its own instead.
    constexpr double kUntested = -12345;
    for (long k = 2; k <= 3; ++k)
        run->Models()->Item(k)->SetTrainingFitness(kUntested);

    for (const int stopAt : {1, total / 2, total}) {
        SCOPED_TRACE(testing::Message() << "stopped at question " << stopAt << " of " << total);
        view.BehindWait.clear();
        view.NoFromQuestion = stopAt;
        presenter.AfterAddSimpleModels(2);
        EXPECT_EQ(view.BehindWait.size(), 1);
        EXPECT_TRUE(view.Warnings.isEmpty()) << view.Warnings.join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(FileOutputFigures(*run), before);
        for (long k = 2; k <= 3; ++k)
            EXPECT_EQ(run->Models()->Item(k)->TrainingFitness(), kUntested) << "model " << k << " tested after the stop";
    }

    view.NoFromQuestion = 0;
    presenter.AfterAddSimpleModels(2);
    EXPECT_TRUE(view.Warnings.isEmpty()) << view.Warnings.join(QLatin1Char(';')).toStdString();
    const std::map<std::int64_t, OutputFigures> after = FileOutputFigures(*run);
    ASSERT_EQ(after.size(), 3u);
    for (long k = 2; k <= 3; ++k) {
        const auto model = run->Models()->Item(k);
        EXPECT_NE(after.at(model->ModelId()), before.at(model->ModelId())) << "model " << k << " has no statistics";
        EXPECT_NE(model->TrainingFitness(), kUntested) << "model " << k << " untested";
    }
}

} // namespace
