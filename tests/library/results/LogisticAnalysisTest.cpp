// The ROC curve, area and Youden threshold against hand cases; the
// thresholds dialog on every outcome; "More..." on a logistic-regression run.
#include "RecordingView.h"
#include "ResultsFixture.h"

#include "interfaces/IModelHistory.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/IRunPersist.h"
#include "library/foundation/InterfaceHelpers.h"
#include "interfaces/MrvnError.h"
#include "library/charts/RunChartAdapters.h"
#include "library/foundation/RunHelper.h"
#include "library/results/LogisticAnalysis.h"
#include "library/results/ResultsPresenter.h"
#include "platform/charts/RocChartControl.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/engine/ResultRecords.h"
#include "platform/engine/RoundingThresholds.h"
#include "tests/support/MissingSamples.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

using namespace resultstest;
using results::ThresholdsCalculator;
namespace keys = runfile::keys;

namespace {

// --- ROC curve and area -----------------------------------------------------------

struct RocCase {
    // Names the case in the trace, so a failing row of the table can be told from the others.
    const char* Name;
    // Parallel lists with one entry per record: Model holds the outputs, Target the class, 1 for a
    // positive and 0 for a negative.
    std::vector<double> Model, Target;
    // The area before any inversion by the chart, so it may lie below one half.
    double Area;
    std::vector<double> X, Y; // empty: not checked
};

// Runs each table through the engine's routine and then through the chart control, and expects
// both to give the same area. The engine's curve is compared point by point where the case lists
// its points.
TEST(RocHandCases, PointsAndAreaOfTheEngineCurve)
{
    // The area is the share of positive-negative pairs in which the positive has the higher
    // output, a tie counting one half. In "one tie across the classes" 0.9 beats both negatives,
    // while 0.5 ties with one and beats the other: (2 + 0.5 + 1) / 4 = 0.875. In "interleaved" the
    // positives beat 3, 2 and 1 negatives out of 3 each: 6 of 9 pairs.
    const RocCase cases[] = {
        {"separated", {0.9, 0.8, 0.3, 0.1}, {1, 1, 0, 0}, 1.0, {0, 0, 0, 0.5, 1}, {0, 0.5, 1, 1, 1}},
        {"inverted", {0.1, 0.2, 0.8, 0.9}, {1, 1, 0, 0}, 0.0, {0, 0.5, 1, 1, 1}, {0, 0, 0, 0.5, 1}},
        {"all tied", {0.5, 0.5, 0.5, 0.5}, {1, 0, 1, 0}, 0.5, {0, 0.25, 0.5, 0.75, 1}, {0, 0.25, 0.5, 0.75, 1}},
        {"one tie across the classes", {0.9, 0.5, 0.5, 0.1}, {1, 1, 0, 0}, 0.875, {}, {}},
        {"interleaved", {0.9, 0.8, 0.7, 0.6, 0.5, 0.4}, {1, 0, 1, 0, 1, 0}, 6.0 / 9.0, {}, {}},
    };
    for (const RocCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const long n = long(c.Model.size());
        // One point more than there are records: the curve starts at (0, 0) and goes one step
        // further with each record.
        std::vector<double> x(std::size_t(n) + 1), y(std::size_t(n) + 1);
        // No area can be -1, so a call that reports success without writing the area fails the
        // check below.
        double area = -1;
        ASSERT_EQ(engine::CalculateROCDuringRun(n, 1.0, 0, c.Model, c.Target, x, y, area), 0);
        EXPECT_NEAR(area, c.Area, 1e-12);
        if (!c.X.empty()) {
            for (std::size_t i = 0; i < x.size(); ++i) {
                EXPECT_NEAR(x[i], c.X[i], 1e-12) << i;
                EXPECT_NEAR(y[i], c.Y[i], 1e-12) << i;
            }
        }
        // The chart shows the engine's curve; below one half it is inverted.
        charts::RocChartControl control;
        chartsui::RocRunChart chart;
        chart.Init(&control);
        chart.SetProperty(QStringLiteral("mTargetMaxValue"), 1.0);
        chart.SetProperty(QStringLiteral("mTargetNumberOfOnes"), 2);
        std::vector<std::int32_t> ids(std::size_t(n), 1);
        chart.SetData1(std::int32_t(n), c.Model, c.Target, ids);
        EXPECT_EQ(control.CurvePointCount(), n + 1);
        EXPECT_NEAR(control.Area(), c.Area, 1e-12);
        // The comparison is strict: the tied case with an area of exactly 0.5 is not inverted,
        // while the "inverted" case with 0 is shown as 1.
        EXPECT_EQ(control.Inverted(), c.Area < 0.5);
        EXPECT_NEAR(control.ShownArea(), c.Area < 0.5 ? 1 - c.Area : c.Area, 1e-12);
    }
}

// With no negatives the false positive rate would be a division by zero, so there is no curve to
// draw. The engine says so with a result other than 0, the chart stays without points and Youden
// returns false.
TEST(RocHandCases, OneClassOnlyHasNoCurve)
{
    const std::vector<double> model{0.1, 0.5, 0.9}, target{1, 1, 1};
    std::vector<double> x(4), y(4);
    double area = 0;
    EXPECT_NE(engine::CalculateROCDuringRun(3, 1.0, 3, model, target, x, y, area), 0);
    charts::RocChartControl control;
    chartsui::RocRunChart chart;
    chart.Init(&control);
    chart.SetProperty(QStringLiteral("mTargetMaxValue"), 1.0);
    chart.SetProperty(QStringLiteral("mTargetNumberOfOnes"), 3);
    chart.SetData1(3, model, target, std::vector<std::int32_t>{1, 2, 3});
    EXPECT_EQ(control.CurvePointCount(), 0);
    double threshold = 0;
    EXPECT_FALSE(ThresholdsCalculator::Youden(target, model, 1.0, threshold, area));
}

// Youden's index of a cut: sensitivity + specificity - 1.
double YoudenIndex(const std::vector<double>& target, const std::vector<double>& model, double cut)
{
    // Both classes must occur in target, or one of the two quotients becomes 0/0. The index runs
    // from -1 to 1; a cut that puts all records on one side gives 1 + 0 - 1 = 0.
    const engine::Confusion c = engine::CountConfusion(target, model, cut, 1.0);
    return double(c.TP) / double(c.TP + c.FN) + double(c.TN) / double(c.TN + c.FP) - 1;
}

// Finds the best index by trying the outputs one after another as cuts, and expects the
// calculator's threshold to reach it.
TEST(RocHandCases, YoudenThresholdHasTheLargestIndexOfEveryCut)
{
    // Each pair holds the outputs first and the targets second, the reverse of the argument order
    // of Youden and YoudenIndex. The third table has tied outputs in both classes; in the last one
    // the positives lie below the negatives, so that no cut gets above an index of 0.
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> tables = {
        {{0.9, 0.8, 0.3, 0.1}, {1, 1, 0, 0}},
        {{0.9, 0.8, 0.7, 0.6, 0.5, 0.4}, {1, 0, 1, 0, 1, 0}},
        {{5, 5, 5, 1, 1, 7, 2, 9}, {1, 0, 1, 0, 0, 1, 0, 1}},
        {{0.1, 0.2, 0.8, 0.9, 0.4}, {1, 1, 0, 0, 1}},
    };
    for (const auto& [model, target] : tables) {
        double threshold = 0, area = 0;
        ASSERT_TRUE(ThresholdsCalculator::Youden(target, model, 1.0, threshold, area));
        // Below the lowest possible index of -1, so the first cut tried replaces it.
        double best = -2;
        // The confusion counts can change only where the cut passes an output, so the outputs
        // themselves are enough candidates.
        for (double cut : model)
            best = std::max(best, YoudenIndex(target, model, cut));
        // Compares the indexes and not the cuts, because several cuts can share the best index: in
        // the first table anything between 0.3 and 0.8 separates the classes.
        EXPECT_NEAR(YoudenIndex(target, model, threshold), best, 1e-12) << threshold;
        // The same threshold as the engine's ROC rounding threshold of a run.
        EXPECT_EQ(threshold, engine::ComputeRoundingThreshold(engine::threshold::kRoc, target, model, 1.0, 0));
    }
}

// Four buckets of width 0.25 over the probabilities. The five outputs fall into the first, third
// and last bucket and leave the second empty.
TEST(ProbabilityBuckets, CountsAndRatesPerBucket)
{
    // slope 1, intercept 0: outputs 0 -> 0.5, large -> ~1, very negative -> ~0.
    const std::vector<double> outputs{0, 0, 50, -50, 50};
    // Parallel to the outputs: the two records at 0 have the targets 1 and 0, and so do the two at
    // 50.
    const std::vector<double> targets{1, 0, 1, 0, 0};
    const auto b = results::ProbabilityBuckets(targets, outputs, 1.0, 1.0, 0.0, 4);
    ASSERT_EQ(b.size(), 4u);
    // The output -50 gives a probability just above 0, which belongs to [0, 0.25).
    EXPECT_EQ(b[0].Records, 1);
    EXPECT_EQ(b[2].Records, 2); // 0.5 lies in [0.5, 0.75)
    // One of the two records in this bucket is a positive: 1 / 2.
    EXPECT_DOUBLE_EQ(b[2].ObservedRate, 0.5);
    // For an output of 50 the probability rounds to exactly 1 in a double. Taken times 4 that is
    // index 4, one past the end, so the last bucket has to include its upper bound.
    EXPECT_EQ(b[3].Records, 2); // a probability of 1 in the last bucket
    EXPECT_EQ(b[3].Positives, 1);
    EXPECT_EQ(b[1].Records, 0);
    // An empty bucket reports 0 and not the result of a division by its zero records.
    EXPECT_DOUBLE_EQ(b[1].MeanProbability, 0);
}

// --- The thresholds dialog -----------------------------------------------------------

// A calculator whose outputs depend on the current model: separable
// classes cut at 10 + its position, false for the positions refused, an
// error at one.
class ModelCalculator final : public ThresholdsCalculator {
public:
    // The list of refused positions is copied into the function, but the run is held as a plain
    // pointer and must outlive the calculator. Positions count from 1, so a throwsAt of -1 matches
    // no model.
    ModelCalculator(IRun* run, std::vector<long> refused, long throwsAt)
        : ThresholdsCalculator(
            [run, refused, throwsAt](IRun&, std::vector<double>& targets, std::vector<double>& outputs) {
                // Read anew at each call: the outputs are right only if the dialog makes a model
                // current before it asks for that model's outputs.
                const long position = run->Models()->CurrentIndex();
                if (position == throwsAt)
                    throw MrvnError(5, "test", "the engine failed");
                if (std::find(refused.begin(), refused.end(), position) != refused.end())
                    return false;
                // Separable classes with the cut at 10 + position.
                targets = {0, 0, 1, 1};
                // The lowest output of a positive is 10 + position, and that is where the
                // threshold lands: model 4 gets 14. A threshold stored on the wrong model
                // therefore shows up at once.
                outputs = {0, 1, double(10 + position), 100};
                return true;
            })
    {}
};

// Gives the dialog a run of five models with known figures, the third of them current. Run sets
// the hooks and works through the models; the accessors then read back what the dialog left in the
// run.
class ThresholdsDialog : public testing::Test {
protected:
    void SetUp() override
    {
        if (!sample.Open("BreastCancerLogistic.gep"))
            MRVN_SAMPLES_NOT_BUILT();
        // Adds four copies of the sample's model, which makes five with the one already in the
        // history. The copies share the chromosome text, so only the figures set below tell them
        // apart.
        IModelHistory* models = sample.Run->Models();
        for (int i = 0; i < 4; ++i) {
            auto model = models->NewModel(*sample.Run);
            QString error;
            ASSERT_TRUE(model->SetChromosomeText(sample.Model->ChromosomeText(), error)) << error.toStdString();
            models->SetCurrentModel(model);
        }
        // Figures that differ from model to model: model 3 gets the threshold 3, the training
        // accuracy 0.53 and the testing accuracy 0.43. Figures put back on the wrong model would
        // be noticed.
        for (long k = 1; k <= models->Count(); ++k) {
            auto m = models->Item(k);
            m->SetRoundingThreshold(double(k));
            m->SetTrainingAccuracy(0.5 + 0.01 * double(k));
            m->SetTestingAccuracy(0.4 + 0.01 * double(k));
        }
        // A position in the middle, so that a dialog which simply stays on the first or last model
        // fails the checks for the current model.
        models->GotoIndex(3);
        // The run's own threshold parameter starts equal to that of the current model, 3.0. Stored
        // reads it back after the dialog.
        foundation::RunHelper::AddParamLong(QLatin1String(keys::kThreshold), 0, sample.Run.get());
        foundation::RunHelper::SetParamDouble(QLatin1String(keys::kThreshold), 3.0, sample.Run.get());
    }

    // The defaults describe an undisturbed run: no model is refused, and -1 equals neither a
    // position nor a number of models done.
    void Run(std::vector<long> refused = {}, long throwsAt = -1, long cancelAfter = -1)
    {
        IRun* run = sample.Run.get();
        // Both hooks have to be in place before Init and Work. The arguments are captured by value
        // because the dialog keeps the functions after this method has returned.
        dialog.MakeCalculator = [run, refused, throwsAt] {
            return std::make_unique<ModelCalculator>(run, refused, throwsAt);
        };
        // Plays the part of a user who cancels between two models: the flag is set once the given
        // number of models is done, and the dialog has to notice it by itself.
        dialog.AfterModel = [this, cancelAfter](long done) {
            if (done == cancelAfter)
                dialog.StopSel = true;
        };
        dialog.Init(sample.Run);
        dialog.Work();
    }

    double Threshold(long k) { return sample.Run->Models()->Item(k)->RoundingThreshold(); }
    double Accuracy(long k) { return sample.Run->Models()->Item(k)->TrainingAccuracy(); }
    double Stored()
    {
        return foundation::RunHelper::GetParam(QLatin1String(keys::kThreshold), sample.Run.get()).toDouble();
    }

    // Declared before the dialog, so it is destroyed after it and the run is still there while the
    // dialog goes.
    FixedModelSample sample;
    results::frmCalculateLRThresholds dialog;
};

// A refused model is no error: the dialog skips it and goes on to the last one.
TEST_F(ThresholdsDialog, AllModelsDone)
{
    Run({2});
    EXPECT_FALSE(dialog.StopSel);
    EXPECT_FALSE(dialog.StoppedWithError);
    const long n = sample.Run->Models()->Count();
    ASSERT_EQ(n, 5);
    for (long k = 1; k <= n; ++k) {
        if (k == 2) {
            // Refused: the threshold and the accuracies stay.
            EXPECT_EQ(Threshold(k), 2.0);
            EXPECT_DOUBLE_EQ(Accuracy(k), 0.52);
        } else {
            EXPECT_EQ(Threshold(k), 10.0 + double(k)) << k;
            // The old accuracy was measured at the old threshold, so it is cleared to 0 together
            // with the change.
            EXPECT_EQ(Accuracy(k), 0.0) << k;
        }
    }
    EXPECT_EQ(sample.Run->Models()->CurrentIndex(), 3);
    // The run's parameter follows the model that is current again at the end: 10 + 3.
    EXPECT_EQ(Stored(), 13.0);
    EXPECT_EQ(dialog.MaxValue(), 5);
    EXPECT_EQ(dialog.Message(), QStringLiteral("Processing model 5 of 5"));
}

TEST_F(ThresholdsDialog, CancelPutsBackThresholdsAccuraciesAndTheCurrentModel)
{
    // The stop comes when two models are done and already carry new thresholds and cleared
    // accuracies, so there is something to undo.
    Run({}, -1, 2);
    EXPECT_TRUE(dialog.StopSel);
    for (long k = 1; k <= 5; ++k) {
        EXPECT_EQ(Threshold(k), double(k)) << k;
        EXPECT_DOUBLE_EQ(Accuracy(k), 0.5 + 0.01 * double(k)) << k;
        EXPECT_DOUBLE_EQ(sample.Run->Models()->Item(k)->TestingAccuracy(), 0.4 + 0.01 * double(k)) << k;
    }
    EXPECT_EQ(sample.Run->Models()->CurrentIndex(), 3);
    EXPECT_EQ(Stored(), 3.0);
}

TEST_F(ThresholdsDialog, AnErrorPutsEverythingBack)
{
    // The calculator throws at model 4. The error must not leave Work; the dialog reports it
    // through StoppedWithError and undoes the models it had already changed.
    Run({}, 4);
    EXPECT_TRUE(dialog.StoppedWithError);
    for (long k = 1; k <= 5; ++k) {
        EXPECT_EQ(Threshold(k), double(k)) << k;
        EXPECT_DOUBLE_EQ(Accuracy(k), 0.5 + 0.01 * double(k)) << k;
    }
    EXPECT_EQ(sample.Run->Models()->CurrentIndex(), 3);
    EXPECT_EQ(Stored(), 3.0);
}

// The Cancel clicked while a model's test runs off the window's thread (as
// the engine's test does, the run saved into its working file before the
// first model's test): the test stops where it is, every visited model gets
// its threshold and accuracies back, the model current at the start is
// current again and the working file holds the models as they were.
TEST_F(ThresholdsDialog, CancelWhileAModelIsTestedPutsBackTheModelsAndTheFile)
{
    IRun* run = sample.Run.get();
    // Brings the file level with the figures from SetUp. It has to happen before the first reading
    // of the file, which is the state compared with at the end.
    ASSERT_TRUE(foundation::InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(run), run->Path(),
                                                      foundation::InterfaceHelpers::SaveDocument));
    // Opens the file again at each call, so it sees what is on disk and not what the run holds in
    // memory.
    const auto fileModels = [run] {
        std::vector<std::pair<double, double>> figures; // threshold, training accuracy
        for (const auto& m : runfile::RunFileReader(run->Path().toStdString()).ReadModels(true))
            figures.emplace_back(m.RoundingThreshold, m.TrainAccuracy);
        return figures;
    };
    const auto before = fileModels();
    const std::thread::id windowThread = std::this_thread::get_id();
    // Atomic because the function handed to the engine runner counts here from another thread.
    std::atomic<int> onWindowThread{0};
    std::atomic<int> stopsSeen{0};
    bool saved = false;
    // Captures the test's locals by reference although the dialog lives on in the fixture, so the
    // dialog must not ask for a calculator after the test body has ended.
    dialog.MakeCalculator = [&] {
        return std::make_unique<ThresholdsCalculator>(ThresholdsCalculator::StoppableOutputs(
            [&](IRun& r, std::vector<double>& targets, std::vector<double>& outputs,
                const runner::DLLcomm::EngineRunner& engineRunner) {
                // Saves once, ahead of the first model's test. From then on the file may hold a
                // state from the middle of the work, which the dialog has to replace when it is
                // cancelled.
                if (!saved
                    && !foundation::InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(&r), r.Path(),
                                                              foundation::InterfaceHelpers::SaveDocument))
                    return false;
                saved = true;
                const long position = r.Models()->CurrentIndex();
                bool stopped = false;
                EXPECT_TRUE(bool(engineRunner));
                // The variable stopped is read right after this call, so the runner may return
                // only when the function has finished on its thread.
                engineRunner([&](const work::ContinueCallback& goOn) {
                    if (std::this_thread::get_id() == windowThread)
                        ++onWindowThread;
                    if (position == 4) {
                        // The user clicks Cancel while this model is tested;
                        // the test goes on until its question says no.
                        QMetaObject::invokeMethod(dialog.StopButton(), "click", Qt::QueuedConnection);
                        // The bound of 20000 waits of a millisecond ends the test after some
                        // twenty seconds if the Cancel gets lost. It then fails on the count of
                        // stops instead of hanging.
                        for (int i = 0; i < 20000 && goOn(); ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    // Asked for all the models, also those that do not wait; a model whose test
                    // was stopped must not deliver outputs.
                    stopped = !goOn();
                });
                if (stopped) {
                    ++stopsSeen;
                    // The same answer as a refused model gives, so the dialog needs its own stop
                    // flag to tell a cancel from a refusal.
                    return false;
                }
                targets = {0, 0, 1, 1};
                outputs = {0, 1, double(10 + position), 100};
                return true;
            }));
    };
    dialog.Init(sample.Run);
    dialog.Work();
    // Exactly one: after the stop at model 4 the fifth model is not tested any more.
    EXPECT_EQ(stopsSeen.load(), 1);
    EXPECT_EQ(onWindowThread.load(), 0) << "a model's test ran on the window's thread";
    EXPECT_TRUE(dialog.StopSel);
    EXPECT_FALSE(dialog.StoppedWithError);
    for (long k = 1; k <= 5; ++k) {
        EXPECT_EQ(Threshold(k), double(k)) << k;
        EXPECT_DOUBLE_EQ(Accuracy(k), 0.5 + 0.01 * double(k)) << k;
        EXPECT_DOUBLE_EQ(sample.Run->Models()->Item(k)->TestingAccuracy(), 0.4 + 0.01 * double(k)) << k;
    }
    EXPECT_EQ(sample.Run->Models()->CurrentIndex(), 3);
    EXPECT_EQ(Stored(), 3.0);
    // Compares the doubles exactly, which holds only if the old figures themselves are written
    // back and not computed again.
    EXPECT_EQ(fileModels(), before);
}

// Youden's threshold alone (the thresholds dialog's) is the one that comes
// with the curve; its sort stops at a no and then gives nothing.
TEST(RocHandCases, YoudenThresholdAloneMatchesTheCurvesAndStops)
{
    // A fixed seed, so the same records come up on every run of the test with a given library.
    std::mt19937 random(9);
    std::normal_distribution<double> noise;
    std::vector<double> target, model;
    for (int i = 0; i < 50000; ++i) {
        // Every fourth record is a positive, 12500 of the 50000, and its output is shifted up by
        // 1. The classes overlap, so the best cut is not obvious from the data.
        target.push_back(i % 4 == 0 ? 1 : 0);
        model.push_back(noise(random) + target.back());
    }
    double withCurve = 0, area = 0, alone = -1;
    ASSERT_TRUE(ThresholdsCalculator::Youden(target, model, 1.0, withCurve, area));
    ASSERT_TRUE(ThresholdsCalculator::YoudenThreshold(target, model, 1.0, alone));
    // Exact equality: both ways have to pick the very same cut, not just one with an equally good
    // index.
    EXPECT_EQ(alone, withCurve);
    double stopped = -7;
    // The callback says no at the first question. A false result also shows that the sort does ask
    // while it works on this many records.
    EXPECT_FALSE(ThresholdsCalculator::YoudenThreshold(target, model, 1.0, stopped, [] { return false; }));
    // A stopped search leaves the caller's threshold as it was.
    EXPECT_EQ(stopped, -7);
    const std::vector<double> oneClass(10, 1.0), outputs(10, 0.5);
    // Without a callback nothing can stop the search; here it gives nothing because one class is
    // missing.
    EXPECT_FALSE(ThresholdsCalculator::YoudenThreshold(oneClass, outputs, 1.0, stopped));
}

// --- "More..." -------------------------------------------------------------------------

class MoreButton : public testing::Test {
protected:
    // Sets the training selection to 2, which differs from the 1 expected while the window is
    // open, and adds a second model for the tests that switch models. That model is not made
    // current here. The events are cleared last, so the tests count only their own.
    void SetUp() override
    {
        if (!sample.Open("BreastCancerLogistic.gep"))
            MRVN_SAMPLES_NOT_BUILT();
        presenter.InitPanel(sample.Run);
        IRun* run = sample.Run.get();
        foundation::RunHelper::AddParamLong(QLatin1String(keys::kTrainRowSelection), 0, run);
        foundation::RunHelper::SetParam(QLatin1String(keys::kTrainRowSelection), QVariant::fromValue(qlonglong(2)),
                                        run);
        other = sample.Run->Models()->NewModel(*sample.Run);
        QString error;
        ASSERT_TRUE(other->SetChromosomeText(sample.Model->ChromosomeText(), error));
        view.Events.clear();
    }

    long Selection()
    {
        return foundation::RunHelper::GetParam(QLatin1String(keys::kTrainRowSelection), sample.Run.get()).toLongLong();
    }

    FixedModelSample sample;
    // Declared before the presenter, which is given a pointer to it, and therefore destroyed after
    // it.
    RecordingView view;
    results::ResultsPresenter presenter{&view};
    std::shared_ptr<IModel> other;
};

// The function passed in stands for the window. It receives the user's two selections as
// arguments, while the run itself already holds the value prepared for the analysis.
TEST_F(MoreButton, PreparesTheRunAndPutsTheSelectionsBack)
{
    long seenTraining = -1, seenValidation = -1, during = -1;
    const long model = presenter.ShowLogisticAnalysis([&](const std::shared_ptr<IRun>&, long t, long v) {
        // Reads the selection from inside the call, the only moment at which the prepared value
        // can be seen.
        seenTraining = t, seenValidation = v, during = Selection();
        return true;
    });
    EXPECT_EQ(model, sample.Model->Index());
    EXPECT_EQ(seenTraining, 2);
    // A run without a testing set has no validation selection, and the window is then given 0.
    EXPECT_EQ(
        seenValidation,
        sample.Run->HasTestingSet()
            ? foundation::RunHelper::GetParam(QLatin1String(keys::kTestRowSelection), sample.Run.get(), 0).toLongLong()
            : 0);
    EXPECT_EQ(during, 1);
    EXPECT_EQ(Selection(), 2);
    EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(keys::kBuckets), sample.Run.get()).toLongLong(), 10);
    EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(keys::kLrDataSet), sample.Run.get()).toLongLong(), 1);
    EXPECT_EQ(view.Count(results::resultsevent::kAfterShowingLogisticRegressionWindow), 1);
    // The window left the model alone, so the panel has no reason to announce another one.
    EXPECT_EQ(view.Count(results::resultsevent::kCurrentModelChanged), 0);
}

TEST_F(MoreButton, AFailingWindowStillPutsTheSelectionsBack)
{
    // The return type is written out because a body that only throws would be deduced as void and
    // would not fit a function returning bool.
    const long model = presenter.ShowLogisticAnalysis([&](const std::shared_ptr<IRun>&, long, long) -> bool {
        throw MrvnError(429, "test", "ActiveX component can't create object");
    });
    EXPECT_EQ(model, sample.Model->Index());
    EXPECT_EQ(Selection(), 2);
    // The error reaches the user as one prompt and does not leave ShowLogisticAnalysis; the
    // closing event is still sent.
    EXPECT_EQ(view.Prompts.size(), 1);
    EXPECT_EQ(view.Count(results::resultsevent::kAfterShowingLogisticRegressionWindow), 1);
}

TEST_F(MoreButton, ACancelledWindowKeepsTheUsersModel)
{
    // Changes the current model and then answers false, as a cancelled window does. The presenter
    // has to make the earlier model current again and must not announce a change.
    presenter.ShowLogisticAnalysis([&](const std::shared_ptr<IRun>& run, long, long) {
        run->Models()->SetCurrentModel(other);
        return false;
    });
    EXPECT_EQ(sample.Run->Models()->CurrentModel(), sample.Model);
    EXPECT_EQ(view.Count(results::resultsevent::kCurrentModelChanged), 0);
}

TEST_F(MoreButton, ANewCurrentModelIsShown)
{
    const long model = presenter.ShowLogisticAnalysis([&](const std::shared_ptr<IRun>& run, long, long) {
        run->Models()->SetCurrentModel(other);
        return true;
    });
    EXPECT_EQ(model, other->Index());
    EXPECT_EQ(view.Count(results::resultsevent::kCurrentModelChanged), 1);
    // The panel does not just switch to the new model, it also computes results for it.
    EXPECT_GT(presenter.ProcessedCount(), 0);
}

// "Calculate Thresholds..." in the window gives the shown model a new
// threshold and clears its accuracies: the panel tests it again at its own
// threshold, so that the model box and the labels show its accuracy, not
// 0%. A window that changed nothing of the model tests nothing.
TEST_F(MoreButton, NewThresholdsOfTheShownModelAreTestedAgain)
{
    const struct {
        const char* Name;
        bool MoveThreshold, ClearAccuracies;
        bool Validation; // the panel shows the validation set
        // The expected number of finished calculations. It is 1 even if the threshold stays, since
        // the cleared accuracies alone call for a new test, and 2 with the validation set shown,
        // as both accuracies have to be filled again.
        int Tests;
    } cases[] = {
        {"threshold and accuracies", true, true, false, 1},
        {"accuracies only (the same threshold again)", false, true, false, 1},
        {"nothing", false, false, false, 0},
        {"threshold and accuracies, validation shown", true, true, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Validation && !sample.Run->HasTestingSet())
            continue;
        presenter.SelectDataSet(c.Validation ? results::resultsset::kValidation : results::resultsset::kTraining);
        // Gives the model a real accuracy at its present threshold, so that the zeros set in the
        // window are a change.
        presenter.ComputeResults();
        const double threshold = sample.Model->RoundingThreshold();
        const double accuracy = sample.Model->TrainingAccuracy();
        ASSERT_GT(accuracy, 0);
        presenter.ShowLogisticAnalysis([&](const std::shared_ptr<IRun>&, long, long) {
            if (c.MoveThreshold)
                sample.Model->SetRoundingThreshold(threshold + 0.25);
            if (c.ClearAccuracies) {
                sample.Model->SetTrainingAccuracy(0);
                sample.Model->SetTestingAccuracy(0);
            }
            // Drops what was recorded up to the end of the window, so that only the calculations
            // made after it closes are counted.
            view.Events.clear();
            return true;
        });
        EXPECT_EQ(view.Count(results::resultsevent::kFinishedCalculating), c.Tests);
        EXPECT_EQ(view.Count(results::resultsevent::kCurrentModelChanged), 0);
        EXPECT_GT(sample.Model->TrainingAccuracy(), 0) << "the model keeps no accuracy at its threshold";
        // Testing both sets must not leave the panel on another data set than the one the user had
        // chosen.
        EXPECT_EQ(presenter.DataSetIndex(),
                  c.Validation ? results::resultsset::kValidation : results::resultsset::kTraining);
        if (c.Validation) {
            EXPECT_GT(sample.Model->TestingAccuracy(), 0);
        }
        EXPECT_EQ(presenter.RoundingThresholdText().toDouble(), sample.Model->RoundingThreshold());
        // Puts the threshold back so that the 0.25 does not add up from case to case.
        sample.Model->SetRoundingThreshold(threshold);
    }
}

// --- The analysis window ----------------------------------------------------------------

TEST(LogisticAnalysisWindow, ShowsTheCurveThresholdsAndBucketsOfTheModel)
{
    FixedModelSample sample;
    if (!sample.Open("BreastCancerLogistic.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    results::LogisticAnalysisWindow window(sample.Run);
    // The summary serves as the failure text, so the log shows what the window had to say.
    ASSERT_TRUE(window.Analyse()) << window.Summary().toStdString();
    EXPECT_GT(window.Area(), 0.0);
    EXPECT_LT(window.Area(), 1.0);
    EXPECT_GT(window.Roc()->CurvePointCount(), 2);
    EXPECT_EQ(window.Buckets()->rowCount(), 10);
    long records = 0;
    // Column 1 holds the number of records in a bucket. Together the buckets must account for
    // every training row, so none is dropped or counted twice.
    for (int r = 0; r < window.Buckets()->rowCount(); ++r)
        records += window.Buckets()->item(r, 1)->text().toLong();
    EXPECT_EQ(records, sample.TrainingRows());
    // Every view shows the model's figures.
    for (const char* name : {"grdQuantiles", "grdConfusion", "grdCutoffs", "grdGains", "grdLift", "grdStatistics"})
        EXPECT_GT(window.findChild<QTableWidget*>(QLatin1String(name))->rowCount(), 0) << name;
    // Pictures of the window are written only if the variable names a folder. The events are
    // processed before each grab so that the window is laid out and painted by then.
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        window.show();
        QApplication::processEvents();
        window.grab().save(shots + QStringLiteral("/results-logistic-regression-analysis.png"));
        for (int view = 0; view < window.Views()->count(); ++view) {
            window.Views()->setCurrentIndex(view);
            QApplication::processEvents();
            // The tab's text becomes part of the file name, in lower case and with hyphens for
            // spaces.
            const QString name = window.Views()->tabText(view).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
            window.grab().save(shots + QStringLiteral("/logistic-analysis-") + name + QStringLiteral(".png"));
        }
    }
    // Comes after the pictures because it changes the model: its threshold becomes Youden's, and
    // Changed tells the caller that there is something new to show.
    window.UseYoudenThreshold();
    EXPECT_TRUE(window.Changed());
    EXPECT_EQ(sample.Model->RoundingThreshold(), window.YoudenThreshold());
}

TEST(LogisticAnalysisWindow, TheEngineTestsTheModelOnTheDataSetTheRunChooses)
{
    FixedModelSample sample;
    if (!sample.Open("BreastCancerLogistic.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    ASSERT_TRUE(sample.Run->HasTestingSet());
    struct Case {
        long DataSet;
        long Records;
    };
    // The validation set comes first because the parameter starts at the training set; a window
    // that ignored the parameter would fail at the first case.
    const Case cases[] = {{IRun::kValidation, sample.Run->GetDataset(IRun::kValidation)->Rows()},
                          {IRun::kTraining, sample.TrainingRows()}};
    foundation::RunHelper::AddParamLong(QLatin1String(keys::kLrDataSet), IRun::kTraining, sample.Run.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.DataSet);
        foundation::RunHelper::SetParam(QLatin1String(keys::kLrDataSet), QVariant::fromValue(qlonglong(c.DataSet)),
                                        sample.Run.get());
        // A new window for each case, so that no figures of the previous data set can remain in
        // it.
        results::LogisticAnalysisWindow window(sample.Run);
        ASSERT_TRUE(window.Analyse()) << window.Summary().toStdString();
        EXPECT_EQ(window.DataSetShown(), c.DataSet);
        long records = 0;
        for (int r = 0; r < window.Buckets()->rowCount(); ++r)
            records += window.Buckets()->item(r, 1)->text().toLong();
        // The sum of the buckets shows which set was really tested, as long as the two sets differ
        // in their number of rows.
        EXPECT_EQ(records, c.Records);
    }
}

} // namespace
