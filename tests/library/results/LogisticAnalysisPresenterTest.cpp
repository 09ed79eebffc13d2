// The logistic-regression analysis without its window: the figures each
// table shows short and keeps whole, the copies, the read-out of the ROC
// view, what a failed analysis leaves and the threshold commands. Six
// scripted records with the model's slope 1, intercept 0 and threshold 0,
// so every figure can be worked out by hand.
#include "ResultsFixture.h"

#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/RunHelper.h"
#include "library/results/LogisticAnalysisPresenter.h"
#include "library/results/ResultsText.h"
#include "platform/logreg/AnalysisViews.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "tests/support/MissingSamples.h"

#include <cmath>
#include <limits>
#include <memory>
#include <random>

using namespace resultstest;
using results::AnalysisChartId;
using results::AnalysisTableId;
using results::GeneralText;
namespace keys = runfile::keys;

namespace {

double Sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

class FakeAnalysisView final : public results::ILogisticAnalysisView {
public:
    void Refreshed() override { ++Refreshes; }
    bool CalculateAllThresholds(const std::shared_ptr<IRun>& run,
                                const results::ThresholdsCalculator::StoppableOutputs& outputs) override
    {
        ++ThresholdRuns;
        std::vector<double> targets, values;
        TrainingOutputsGiven = outputs && outputs(*run, targets, values, {});
        return ThresholdsGoThrough;
    }
    void SetClipboardText(const QString& text) override { Clipboard = text; }

    int Refreshes = 0, ThresholdRuns = 0;
    bool ThresholdsGoThrough = true;
    bool TrainingOutputsGiven = false;
    QString Clipboard;
};

// What the scripted test gives.
enum class Outcome {
    Mixed,
    OneClass,
    Untested,
    Throws
};

class AnalysisPresenter : public testing::Test {
protected:
    void SetUp() override
    {
        if (!sample.OpenPlainLogistic())
            MRVN_SAMPLES_NOT_BUILT();
        auto outcome = this->outcome;
        auto asked = this->asked;
        presenter = std::make_unique<results::LogisticAnalysisPresenter>(
            view, sample.Run,
            [outcome, asked](IRun&, long dataSet, std::vector<double>& targets, std::vector<double>& outputs) {
                asked->push_back(dataSet);
                if (*outcome == Outcome::Throws)
                    throw std::runtime_error("the engine failed");
                if (*outcome == Outcome::Untested)
                    return false;
                // Ranked by output: 2 (+), 1 (+), 0.5 (-), 0 (+), -1 (-), -2 (-).
                outputs = {0.5, -1, 2, 0, -2, 1};
                targets =
                    *outcome == Outcome::OneClass ? std::vector<double>(6, 1.0) : std::vector<double>{0, 0, 1, 1, 0, 1};
                return true;
            });
    }

    const results::AnalysisTable& Table(AnalysisTableId id) const { return presenter->Table(id); }

    FixedModelSample sample;
    FakeAnalysisView view;
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>(Outcome::Mixed);
    std::shared_ptr<std::vector<long>> asked = std::make_shared<std::vector<long>>();
    std::unique_ptr<results::LogisticAnalysisPresenter> presenter;
};

// Every figure of the tables shows in the general form, as the copies give
// it: 15 significant digits at most.
TEST_F(AnalysisPresenter, TablesShowTheGeneralForm)
{
    ASSERT_TRUE(presenter->Analyse());
    EXPECT_EQ(view.Refreshes, 1);
    struct Case {
        AnalysisTableId Table;
        std::size_t Row, Column;
        const char* Shown;
    };
    const Case cases[] = {
        {AnalysisTableId::Quantiles, 0, 3, "0.731058578630005"}, // s(1)
        {AnalysisTableId::Quantiles, 2, 4, "0.268941421369995"}, // s(-1)
        {AnalysisTableId::Rates, 1, 1, "0.833333333333333"},     // 5/6
        {AnalysisTableId::Cutoffs, 0, 0, "0.333333333333333"},   // 1/3
        {AnalysisTableId::Cutoffs, 1, 5, "0.666666666666667"},   // 2/3
        {AnalysisTableId::Lift, 1, 3, "1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Table) << " row " << c.Row << " column " << c.Column);
        const auto& table = Table(c.Table);
        ASSERT_LT(c.Row, table.Rows.size());
        ASSERT_LT(c.Column, table.Rows[c.Row].size());
        const results::AnalysisCell& cell = table.Rows[c.Row][c.Column];
        EXPECT_EQ(cell.Shown.toStdString(), c.Shown);
        EXPECT_EQ(cell.Full, cell.Shown);
    }
    // Counts and words read the same in both forms.
    EXPECT_EQ(Table(AnalysisTableId::Confusion).ShownRow(2), (QStringList{"Total", "4", "2", "6"}));
    EXPECT_EQ(Table(AnalysisTableId::Confusion).FullRow(2), (QStringList{"Total", "4", "2", "6"}));
    // The buckets' bounds: 1/3 - 2/3.
    EXPECT_EQ(Table(AnalysisTableId::Buckets).ShownRow(1).at(0),
              QStringLiteral("0.333333333333333 - 0.666666666666667"));
}

// A model whose line falls (slope -1): its Probability[1] ranks the six
// records the other way up, 1 of the 9 positive-negative pairs in order, and
// calls the outputs at its threshold 0 and below positive. The ROC view's
// area and curve, the statistics and the confusion matrix all say so.
TEST_F(AnalysisPresenter, EveryFigureOfAFallingLineIsTheLines)
{
    sample.Model->SetSlope(-1);
    sample.Model->SetIntercept(0);
    ASSERT_TRUE(presenter->Analyse());
    EXPECT_NEAR(presenter->Area(), 1.0 / 9, 1e-15);
    const auto& curve = presenter->RocCurve();
    ASSERT_FALSE(curve.X.empty());
    // The curve of the line's ranking: its first record (output -2) is a
    // negative.
    EXPECT_GT(curve.X[1], 0.0);
    EXPECT_EQ(curve.Y[1], 0.0);
    QString statistics;
    for (const QStringList& row : [&] {
             QList<QStringList> rows;
             for (std::size_t r = 0; r < Table(AnalysisTableId::Statistics).Rows.size(); ++r)
                 rows << Table(AnalysisTableId::Statistics).FullRow(r);
             return rows;
         }())
        statistics += row.join(QLatin1Char('=')) + QLatin1Char(';');
    // Called positive at 0 and below: outputs 0 (+), -1 and -2 (-); above
    // it 0.5 (-), 1 and 2 (+): 2 of the 6 records right.
    EXPECT_TRUE(statistics.contains(QStringLiteral("Accuracy=") + GeneralText(1.0 / 3))) << statistics.toStdString();
    EXPECT_TRUE(statistics.contains(QStringLiteral("Area under the ROC Curve=") + GeneralText(1.0 / 9)))
        << statistics.toStdString();
    EXPECT_EQ(Table(AnalysisTableId::Confusion).FullRow(0), (QStringList{"Actual Positive", "1", "2", "3"}));
    EXPECT_EQ(Table(AnalysisTableId::Confusion).FullRow(1), (QStringList{"Actual Negative", "2", "1", "3"}));
    EXPECT_TRUE(presenter->SummaryText().contains(GeneralText(1.0 / 9))) << presenter->SummaryText().toStdString();
}

TEST_F(AnalysisPresenter, CopiesGiveTheHeadersAndEveryDigit)
{
    ASSERT_TRUE(presenter->Analyse());
    presenter->Copy(AnalysisTableId::Statistics);
    const QStringList lines = view.Clipboard.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), qsizetype(Table(AnalysisTableId::Statistics).Rows.size()) + 1);
    EXPECT_EQ(lines[0], QStringLiteral("Statistic\tValue"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Area under the ROC Curve\t") + GeneralText(8.0 / 9)))
        << view.Clipboard.toStdString();

    presenter->Copy(AnalysisTableId::Cutoffs);
    EXPECT_EQ(view.Clipboard.split(QStringLiteral("\r\n")).at(1).split(QLatin1Char('\t')).at(0), GeneralText(1.0 / 3));

    // The read-out of the ROC view: the general form on screen and in its copy.
    EXPECT_TRUE(presenter->SummaryShown().contains(QStringLiteral("Area under the ROC curve: 0.888888888888889")))
        << presenter->SummaryShown().toStdString();
    presenter->CopySummary();
    EXPECT_TRUE(view.Clipboard.contains(QStringLiteral("Area under the ROC curve\t") + GeneralText(8.0 / 9)))
        << view.Clipboard.toStdString();
    EXPECT_TRUE(view.Clipboard.contains(QStringLiteral("At the model threshold\tTP 3\tTN 2\tFP 1\tFN 0")))
        << view.Clipboard.toStdString();

    // The fitted curve's line: log-likelihood ln(s(2) s(1) s(0) (1 - s(0.5)) (1 - s(-1)) (1 - s(-2))).
    const double logLikelihood = std::log(Sigmoid(2)) + std::log(Sigmoid(1)) + std::log(Sigmoid(0))
                                 + std::log(1 - Sigmoid(0.5)) + std::log(1 - Sigmoid(-1)) + std::log(1 - Sigmoid(-2));
    EXPECT_TRUE(presenter->FitLine().Full.contains(QStringLiteral("Log-likelihood ") + GeneralText(logLikelihood)))
        << presenter->FitLine().Full.toStdString();
    EXPECT_EQ(presenter->FitLine().Shown(), presenter->FitLine().Full);
    presenter->CopyCaption(presenter->FitLine());
    EXPECT_EQ(view.Clipboard, presenter->FitLine().Full);
}

TEST_F(AnalysisPresenter, ChartsCarryTheWholeValues)
{
    ASSERT_TRUE(presenter->Analyse());
    const auto& regression = presenter->Chart(AnalysisChartId::QuantileRegression);
    ASSERT_EQ(regression.size(), 3u); // observed, ideal, the line
    ASSERT_EQ(regression[0].Points.size(), 3u);
    EXPECT_DOUBLE_EQ(regression[0].Points[0].first, (Sigmoid(2) + Sigmoid(1)) / 2);
    const auto& gains = presenter->Chart(AnalysisChartId::Gains);
    ASSERT_EQ(gains[0].Points.size(), 4u); // from (0, 0)
    EXPECT_DOUBLE_EQ(gains[0].Points[1].second, 2.0 / 3);
    const auto& lift = presenter->Chart(AnalysisChartId::Lift);
    ASSERT_EQ(lift.size(), 2u);
    EXPECT_TRUE(lift[1].Markers);
    EXPECT_EQ(presenter->Positives(), 3);
    EXPECT_EQ(presenter->Targets().size(), 6u);
}

TEST_F(AnalysisPresenter, AFailedAnalysisLeavesNoFigures)
{
    struct Case {
        Outcome What;
        const char* Message;
    };
    const Case cases[] = {
        {Outcome::OneClass, "The training data hold one class only: there is no ROC curve."},
        {Outcome::Untested, "The model could not be tested."},
        {Outcome::Throws, "The model could not be tested."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.What));
        *outcome = Outcome::Mixed;
        ASSERT_TRUE(presenter->Analyse());
        *outcome = c.What;
        EXPECT_FALSE(presenter->Analyse());
        EXPECT_FALSE(presenter->Analysed());
        EXPECT_EQ(presenter->SummaryShown().toStdString(), c.Message);
        EXPECT_EQ(presenter->SummaryText().toStdString(), c.Message);
        for (int t = 0; t < int(AnalysisTableId::Count); ++t)
            EXPECT_TRUE(Table(AnalysisTableId(t)).Rows.empty()) << t;
        for (int k = 0; k < int(AnalysisChartId::Count); ++k)
            EXPECT_TRUE(presenter->Chart(AnalysisChartId(k)).empty()) << k;
        EXPECT_TRUE(presenter->RegressionLine().Full.isEmpty());
        // Nothing to give the model.
        const double before = sample.Model->RoundingThreshold();
        presenter->UseYoudenThreshold();
        EXPECT_EQ(sample.Model->RoundingThreshold(), before);
        EXPECT_FALSE(presenter->Changed());
    }
    // Without a run (and so without a model) nothing is tested.
    bool tested = false;
    results::LogisticAnalysisPresenter none(view, nullptr,
                                            [&tested](IRun&, long, std::vector<double>&, std::vector<double>&) {
                                                tested = true;
                                                return true;
                                            });
    EXPECT_FALSE(none.Analyse());
    EXPECT_FALSE(tested);
    EXPECT_EQ(none.SummaryShown(), QStringLiteral("The run has no model."));
    EXPECT_EQ(none.DataSets(), std::vector<long>{IRun::kTraining});
}

TEST_F(AnalysisPresenter, YoudenThresholdGoesToTheModelAndTheRun)
{
    ASSERT_TRUE(presenter->Analyse());
    sample.Model->SetTrainingAccuracy(80);
    const double youden = presenter->YoudenThreshold();
    presenter->UseYoudenThreshold();
    EXPECT_TRUE(presenter->Changed());
    EXPECT_EQ(sample.Model->RoundingThreshold(), youden);
    EXPECT_EQ(sample.Model->TrainingAccuracy(), 0);
    EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(keys::kThreshold), sample.Run.get()).toDouble(), youden);
    // The views follow the new threshold.
    EXPECT_EQ(Table(AnalysisTableId::Rates).FullRow(0).at(1), GeneralText(youden));
    EXPECT_EQ(view.Refreshes, 2);
}

TEST_F(AnalysisPresenter, AllThresholdsAreTheTrainingSetsWhicheverSetIsShown)
{
    ASSERT_TRUE(sample.Run->HasTestingSet());
    foundation::RunHelper::AddParamLong(QLatin1String(keys::kLrDataSet), IRun::kValidation, sample.Run.get());
    foundation::RunHelper::SetParam(QLatin1String(keys::kLrDataSet), QVariant::fromValue(qlonglong(IRun::kValidation)),
                                    sample.Run.get());
    ASSERT_TRUE(presenter->Analyse());
    EXPECT_EQ(presenter->DataSetShown(), IRun::kValidation);
    struct Case {
        bool GoesThrough;
        bool Changed;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.GoesThrough);
        view.ThresholdsGoThrough = c.GoesThrough;
        asked->clear();
        presenter->CalculateThresholds();
        EXPECT_TRUE(view.TrainingOutputsGiven);
        ASSERT_FALSE(asked->empty());
        EXPECT_EQ(asked->front(), IRun::kTraining);  // the dialog's test
        EXPECT_EQ(asked->back(), IRun::kValidation); // the views again
        EXPECT_EQ(presenter->Changed(), c.Changed);
    }
    EXPECT_EQ(view.ThresholdRuns, 2);
}

} // namespace

namespace {

// Runs the long work at once, answering no to its questions from the n-th
// one on (0: never), counted over every piece of work it is given, as the
// wait form's Stop clicked part-way does.
class StoppingView final : public results::ILogisticAnalysisView {
public:
    void Refreshed() override { ++Refreshes; }
    bool CalculateAllThresholds(const std::shared_ptr<IRun>&,
                                const results::ThresholdsCalculator::StoppableOutputs&) override
    {
        return false;
    }
    void SetClipboardText(const QString&) override {}
    void RunTest(long dataSet, const std::function<void(const work::ContinueCallback& goOn)>& engineWork) override
    {
        Sets.push_back(dataSet);
        engineWork([&] { return StopAt == 0 || ++Asked < StopAt; });
    }
    int StopAt = 0;
    int Asked = 0;
    int Refreshes = 0;
    std::vector<long> Sets;
};

// The six scripted records handed out one by one through the runner, a
// question before each, as the engine reads and tests records; stopped, it
// delivers nothing and answers false, as the engine's test does.
bool SixRecordsThroughTheRunner(IRun&, long, std::vector<double>& targets, std::vector<double>& outputs,
                                const runner::DLLcomm::EngineRunner& engineRunner)
{
    bool stopped = false;
    const auto work = [&](const work::ContinueCallback& goOn) {
        const double out[] = {0.5, -1, 2, 0, -2, 1};
        const double target[] = {0, 0, 1, 1, 0, 1};
        for (int i = 0; i < 6; ++i) {
            if (goOn && !goOn()) {
                stopped = true;
                return;
            }
            outputs.push_back(out[i]);
            targets.push_back(target[i]);
        }
    };
    if (engineRunner)
        engineRunner(work);
    else
        work({});
    if (stopped) {
        targets.clear();
        outputs.clear();
    }
    return !stopped;
}

} // namespace

// The model's test, and then the figures of its records, go through the
// view, which may stop them part-way (questions 1 to 6 come as the six
// records are tested, the next ones between the views): then the window says
// so, shows no figure and the run and its model stay as they were; the same
// data set chosen again tests it again. A Stop that comes after the last
// question leaves the analysis whole, the figures of a test nothing could
// stop.
TEST(AnalysisPresenterStop, AStoppedTestShowsWhyAndLeavesTheRunAsItWas)
{
    FixedModelSample sample;
    if (!sample.OpenPlainLogistic())
        MRVN_SAMPLES_NOT_BUILT();
    FakeAnalysisView plainView;
    results::LogisticAnalysisPresenter direct(
        plainView, sample.Run, [](IRun& run, long set, std::vector<double>& t, std::vector<double>& o) {
            return SixRecordsThroughTheRunner(run, set, t, o, {});
        });
    ASSERT_TRUE(direct.Analyse());

    struct Case {
        int StopAt;
        bool Stopped;
    };
    const Case cases[] = {{1, true}, {4, true}, {6, true}, {7, true}, {8, true}, {100, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "no from question " << c.StopAt);
        StoppingView view;
        view.StopAt = c.StopAt;
        results::LogisticAnalysisPresenter presenter(view, sample.Run,
                                                     results::LogisticAnalysisPresenter::StoppableOutputs(
                                                         &SixRecordsThroughTheRunner));
        const double threshold = sample.Model->RoundingThreshold();
        const bool changed = sample.Run->Changed();
        const QVariant chosen = foundation::RunHelper::GetParam(QLatin1String(keys::kLrDataSet), sample.Run.get(), -1);

        EXPECT_EQ(presenter.Analyse(), !c.Stopped);
        EXPECT_EQ(view.Refreshes, 1);
        ASSERT_FALSE(view.Sets.empty()) << "the test did not go through the view";
        for (long set : view.Sets)
            EXPECT_EQ(set, IRun::kTraining);
        EXPECT_EQ(presenter.Stopped(), c.Stopped);
        EXPECT_EQ(presenter.Analysed(), !c.Stopped);
        EXPECT_EQ(sample.Model->RoundingThreshold(), threshold);
        EXPECT_EQ(sample.Run->Changed(), changed);
        EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(keys::kLrDataSet), sample.Run.get(), -1), chosen);
        EXPECT_FALSE(presenter.Changed());
        if (c.Stopped) {
            EXPECT_TRUE(presenter.SummaryShown().contains(QStringLiteral("was stopped")))
                << presenter.SummaryShown().toStdString();
            for (int t = 0; t < int(AnalysisTableId::Count); ++t)
                EXPECT_TRUE(presenter.Table(AnalysisTableId(t)).Rows.empty()) << t;
            EXPECT_TRUE(presenter.Targets().empty());
            // Nothing to give the model.
            presenter.UseYoudenThreshold();
            EXPECT_EQ(sample.Model->RoundingThreshold(), threshold);
            // The same set chosen again is tested again, to its end this time.
            view.StopAt = 0;
            const std::size_t runs = view.Sets.size();
            presenter.ChooseDataSet(presenter.DataSetShown());
            EXPECT_GT(view.Sets.size(), runs);
            EXPECT_TRUE(presenter.Analysed());
            EXPECT_FALSE(presenter.Stopped());
        }
        EXPECT_EQ(presenter.Area(), direct.Area());
        EXPECT_EQ(presenter.YoudenThreshold(), direct.YoudenThreshold());
        for (int t = 0; t < int(AnalysisTableId::Count); ++t)
            EXPECT_EQ(presenter.Table(AnalysisTableId(t)).CopyText(), direct.Table(AnalysisTableId(t)).CopyText()) << t;
        EXPECT_EQ(presenter.SummaryText(), direct.SummaryText());
    }
}

namespace {

// Records enough for the figures to ask inside their views: the test
// delivers them after one question, as the engine's does after its last.
bool ManyRecordsThroughTheRunner(IRun&, long, std::vector<double>& targets, std::vector<double>& outputs,
                                 const runner::DLLcomm::EngineRunner& engineRunner)
{
    bool stopped = false;
    const auto work = [&](const work::ContinueCallback& goOn) {
        if (goOn && !goOn()) {
            stopped = true;
            return;
        }
        std::mt19937 random(5);
        for (std::size_t i = 0; i < 3 * logreg::kRecordsPerQuestion + 9; ++i) {
            outputs.push_back(double(random() % 2001) / 500 - 2);
            targets.push_back(random() % 3 == 0 ? 1.0 : 0.0);
        }
    };
    if (engineRunner)
        engineRunner(work);
    else
        work({});
    return !stopped;
}

} // namespace

// The figures of many records stopped at questions spread over all they ask
// (the curve's sort, the threshold's, each view's passes over the records):
// nothing is shown but why, the run and its model stay as they were, and the
// set chosen again shows what an analysis nothing stopped shows.
TEST(AnalysisPresenterStop, FiguresOfManyRecordsStoppedAnywhereLeaveTheRunAsItWas)
{
    FixedModelSample sample;
    if (!sample.OpenPlainLogistic())
        MRVN_SAMPLES_NOT_BUILT();
    StoppingView counting;
    counting.StopAt = std::numeric_limits<int>::max(); // counts every question, answers yes
    results::LogisticAnalysisPresenter whole(
        counting, sample.Run, results::LogisticAnalysisPresenter::StoppableOutputs(&ManyRecordsThroughTheRunner));
    ASSERT_TRUE(whole.Analyse());
    const int asked = counting.Asked;
    ASSERT_GT(asked, 40) << "the figures ask as they go through the records";

    const double threshold = sample.Model->RoundingThreshold();
    const bool changed = sample.Run->Changed();
    const QVariant chosen = foundation::RunHelper::GetParam(QLatin1String(keys::kLrDataSet), sample.Run.get(), -1);
    for (int k = 0; k <= 12; ++k) {
        const int stopAt = 2 + (asked - 2) * k / 12;
        SCOPED_TRACE(testing::Message() << "no from question " << stopAt << " of " << asked);
        StoppingView view;
        view.StopAt = stopAt;
        results::LogisticAnalysisPresenter presenter(
            view, sample.Run, results::LogisticAnalysisPresenter::StoppableOutputs(&ManyRecordsThroughTheRunner));
        EXPECT_FALSE(presenter.Analyse());
        EXPECT_TRUE(presenter.Stopped());
        EXPECT_TRUE(presenter.SummaryShown().contains(QStringLiteral("was stopped")))
            << presenter.SummaryShown().toStdString();
        for (int t = 0; t < int(AnalysisTableId::Count); ++t)
            EXPECT_TRUE(presenter.Table(AnalysisTableId(t)).Rows.empty()) << t;
        for (int c = 0; c < int(AnalysisChartId::Count); ++c)
            EXPECT_TRUE(presenter.Chart(AnalysisChartId(c)).empty()) << c;
        EXPECT_TRUE(presenter.RocCurve().X.empty());
        EXPECT_EQ(sample.Model->RoundingThreshold(), threshold);
        EXPECT_EQ(sample.Run->Changed(), changed);
        EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(keys::kLrDataSet), sample.Run.get(), -1), chosen);

        view.StopAt = 0;
        presenter.ChooseDataSet(presenter.DataSetShown());
        ASSERT_TRUE(presenter.Analysed());
        EXPECT_EQ(presenter.Area(), whole.Area());
        EXPECT_EQ(presenter.YoudenThreshold(), whole.YoudenThreshold());
        EXPECT_EQ(presenter.RocCurve().X, whole.RocCurve().X);
        for (int t = 0; t < int(AnalysisTableId::Count); ++t)
            EXPECT_EQ(presenter.Table(AnalysisTableId(t)).CopyText(), whole.Table(AnalysisTableId(t)).CopyText()) << t;
        EXPECT_EQ(presenter.SummaryText(), whole.SummaryText());
    }
}

namespace {

// Youden's index of the cut c: sensitivity + specificity - 1 with class 1 at
// the outputs on the line's side of c (at or above it for a rising line, at
// or below for a falling one).
double YoudenIndex(const std::vector<double>& t, const std::vector<double>& o, double c, bool falling)
{
    double tp = 0, fp = 0, pos = 0, neg = 0;
    for (std::size_t i = 0; i < o.size(); ++i) {
        const bool one = falling ? o[i] <= c : o[i] >= c;
        (t[i] == 1 ? pos : neg) += 1;
        (t[i] == 1 ? tp : fp) += one ? 1 : 0;
    }
    return tp / pos - fp / neg;
}

TEST(YoudenThreshold, IsTheBestCutOnTheSideTheLineReads)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> uniform(0, 1);
    struct Case {
        const char* Name;
        double Direction; // of the line the data follow
        bool Falling;     // the model's line
    };
    const Case cases[] = {{"rising", 1, false}, {"falling", -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> t, o;
        for (int i = 0; i < 300; ++i) {
            const double x = std::round((uniform(random) * 4 - 2) * 100) / 100;
            o.push_back(x);
            t.push_back(uniform(random) < 1 / (1 + std::exp(-2.5 * c.Direction * (x - 0.3))) ? 1.0 : 0.0);
        }
        double best = -2;
        for (double cut : o)
            best = std::max(best, YoudenIndex(t, o, cut, c.Falling));
        double threshold = std::numeric_limits<double>::quiet_NaN();
        ASSERT_TRUE(results::ThresholdsCalculator::YoudenThreshold(t, o, 1.0, threshold, {}, c.Falling));
        EXPECT_NEAR(YoudenIndex(t, o, threshold, c.Falling), best, 1e-12);
        EXPECT_GT(best, 0.3) << "the line's side separates the classes";
        EXPECT_NEAR(threshold, 0.3, 0.6);
    }
}

} // namespace
