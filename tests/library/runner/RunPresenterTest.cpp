#include "library/runner/RunPresenter.h"

#include "RunPanelFixture.h"
#include "library/foundation/PromptRecorder.h"
#include "library/runner/FitnessFunctionHelpers.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/StringHelpers.h"
#include "library/runner/DLLcomm.h"
#include "library/runner/RunControlHelpers.h"
#include "platform/automation/NumberText.h"
#include "platform/core/CoreDataSet.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/Problem.h"
#include "tests/support/GeneratedRun.h"
#include "tests/support/MissingSamples.h"
#include "tests/support/RunFileModels.h"
#include "tests/support/WriteHold.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace runner;
using runnertest::SampleRun;
using runnertest::ScriptedEngine;
namespace k = runfile::keys;

namespace {

void SetParam(const std::shared_ptr<core::Run>& run, const char* key, const QVariant& value)
{
    foundation::RunHelper::SetParam(QLatin1String(key), value, run.get());
}

// A presenter on a sample run with its messages and events recorded.
struct Panel final : IRunView {
    Panel(const std::shared_ptr<IEvolutionEngine>& engine, const std::shared_ptr<core::Run>& run) : Presenter(engine)
    {
        Presenter.SetView(this);
        Presenter.SetRun(run);
    }
    ~Panel() override { Presenter.SetView(nullptr); }
    void Inform(const QString& text, bool error) override { Messages.push_back({text, error}); }
    void Raise(int event, QVariantList&) override { Events.push_back(event); }
    void Refreshed() override
    {
        if (OnRefreshed)
            OnRefreshed();
    }
    int Count(int event) const { return static_cast<int>(std::count(Events.begin(), Events.end(), event)); }
    void StopAfter(long generations)
    {
        Presenter.Inputs().Choose(stop::kGenerationNumber);
        Presenter.Inputs().EditValue(QString::number(generations));
    }

    RunPresenter Presenter;
    std::vector<std::pair<QString, bool>> Messages;
    std::vector<int> Events;
    std::function<void()> OnRefreshed;
};

// Runs the event loop until `done` or a time limit.
template <class F>
bool Until(F done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

// One pass of the event loop: the calls queued before it run, those they
// queue wait for the next pass.
void OneTurn()
{
    QCoreApplication::processEvents();
    QThread::msleep(1);
}

// The models the run's working file holds.
std::size_t ModelsOnDisk(const core::Run& run)
{
    runfile::RunFileReader reader(run.Path().toStdString());
    return reader.ReadModels(false).size();
}

using testsupport::WriteHold;

// Makes every write of rows into a table of the run's working file fail
// from now on (or lets them through again), through a connection of its own.
void RefuseWrites(const core::Run& run, const std::string& table, bool refuse)
{
    runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
    const std::string trigger = runfile::QuoteIdentifier("refuse_" + table);
    db.Exec(refuse ? "CREATE TRIGGER " + trigger + " BEFORE INSERT ON " + runfile::QuoteIdentifier(table)
                         + " BEGIN SELECT RAISE(ABORT, 'rows refused'); END"
                   : "DROP TRIGGER " + trigger);
}

// Holds the run's save after the engine: the hook is handed to the panel
// as the engine's end reaches it, before the end's save begins.
void HoldTheEndsSave(Panel& panel, std::function<void()> hook)
{
    panel.OnRefreshed = [&panel, hook] {
        if (!panel.Presenter.Runs().empty() && !panel.Presenter.BeforeSaveWrite)
            panel.Presenter.BeforeSaveWrite = hook;
    };
}

// The rows of a table of a run file as texts, in the order of their row
// ids, the numbers exactly, without the row id's alias "Id" (kept for the
// models, where it is the model's number the other tables name).
std::vector<std::string> TableRows(const std::string& path, const std::string& table)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
    auto s = db.Prepare("SELECT * FROM " + runfile::QuoteIdentifier(table) + " ORDER BY rowid");
    std::vector<std::string> rows;
    while (s.Step()) {
        std::string row;
        for (int c = 0; c < s.ColumnCount(); ++c) {
            if (s.ColumnName(c) == "Id" && table != "Models")
                continue;
            char number[64];
            switch (s.ColumnType(c)) {
            case 1: row += std::to_string(s.GetInt64(c)); break;
            case 2:
                std::snprintf(number, sizeof number, "%a", s.GetDouble(c));
                row += number;
                break;
            case 5: row += "NULL"; break;
            default: row += s.GetText(c); break;
            }
            row += '|';
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

using testsupport::OutputsOnDisk;

class RunPresenterTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!m_sample.Exists())
            MRVN_SAMPLES_NOT_BUILT();
        m_sample.Open();
        m_run = m_sample.Run;
    }
    SampleRun m_sample{"Diabetes.gep"};
    std::shared_ptr<core::Run> m_run;
    std::shared_ptr<ScriptedEngine> m_engine = std::make_shared<ScriptedEngine>();
};

// --- Stop inputs ------------------------------------------------------------

TEST(StopInputs, TheListDependsOnTheCategory)
{
    EXPECT_EQ(StopInputs::Conditions(true).size(), 8u);
    const auto classes = StopInputs::Conditions(false);
    ASSERT_EQ(classes.size(), 10u);
    EXPECT_EQ(classes[3].first, stop::kAccuracyThreshold);
    EXPECT_EQ(classes[4].second, QStringLiteral("Max Fitness"));
}

TEST(StopInputs, LimitsAndDefaults)
{
    struct Case {
        long Condition;
        const char* Typed;
        const char* Shown;
    };
    const Case cases[] = {
        {stop::kGenerationNumber, "-5", "0"},      {stop::kGenerationNumber, "3000000000", "2000000000"},
        {stop::kRSquareThreshold, "1.7", "1"},     {stop::kAccuracyThreshold, "250", "100"},
        {stop::kFitnessThreshold, "5000", "1000"}, {stop::kGenerationNumber, "250", "250"},
    };
    for (const Case& c : cases) {
        StopInputs in;
        in.MaxFitness = [] { return 1000.0; };
        in.Choose(c.Condition);
        in.EditValue(QLatin1String(c.Typed));
        EXPECT_EQ(in.ValueText(), QLatin1String(c.Shown)) << c.Typed;
    }
    StopInputs in;
    in.MaxFitness = [] { return 350.0; };
    in.Choose(stop::kFitnessThreshold);
    EXPECT_EQ(in.ValueText(), QStringLiteral("350")) << "1000 limited to the maximum fitness";
    in.Choose(stop::kMaximumFitness);
    EXPECT_FALSE(in.ValueEnabled());
    EXPECT_DOUBLE_EQ(in.StopConditionValue(), 350);
    in.EditRuns(QStringLiteral("0"));
    EXPECT_EQ(in.RunsText(), QStringLiteral("1"));
    in.EditRuns(QStringLiteral("abc"));
    in.LeaveRuns();
    EXPECT_EQ(in.RunCount(), 1);
}

TEST(StopInputs, EmptyOrWrongStopValuesAreRefusedWithTheirMessage)
{
    struct Messages final : runner::IStopInputsView {
        void Inform(const QString& t) override { told.push_back(t); }
        std::vector<QString> told;
    } view;
    std::vector<QString>& told = view.told;
    StopInputs in;
    in.SetView(&view);
    in.Choose(stop::kGenerationNumber);
    in.EditValue(QString());
    EXPECT_EQ(in.StopConditionValue(), -1);
    in.EditValue(QStringLiteral("ten"));
    EXPECT_EQ(in.StopConditionValue(), -1);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], QStringLiteral("Empty Stop Condition."));
    EXPECT_EQ(told[1], QStringLiteral("Invalid Stop Condition."));
    in.EditValue(QStringLiteral("2.5"));
    EXPECT_EQ(in.StopConditionValue(), 2) << "halves to even";
}

TEST(StopInputs, RandomConditionsDrawBetweenTheBoundsAndSwapThem)
{
    StopInputs in;
    in.Seed(7);
    in.Choose(stop::kRandomGenerationNumber);
    EXPECT_EQ(in.FromText(), QStringLiteral("10"));
    EXPECT_EQ(in.ToText(), QStringLiteral("1000"));
    EXPECT_TRUE(in.ShowsRange());
    std::set<double> draws;
    for (int i = 0; i < 20; ++i) {
        const double v = in.StopConditionValue();
        EXPECT_GE(v, 10);
        EXPECT_LT(v, 1000);
        draws.insert(v);
    }
    EXPECT_GT(draws.size(), 10u) << "each read draws anew";
    in.Choose(stop::kRandomRSquareThreshold);
    in.EditFrom(QStringLiteral("0.8"));
    in.EditTo(QStringLiteral("0.2"));
    const double v = in.StopConditionValue();
    EXPECT_EQ(in.FromText(), QStringLiteral("0.2"));
    EXPECT_EQ(in.ToText(), QStringLiteral("0.8"));
    EXPECT_GE(v, 0.2);
    EXPECT_LT(v, 0.8);
}

// --- Result messages ----------------------------------------------------------

TEST(RunResultMessages, EveryCodeHasItsMessage)
{
    struct Case {
        long Code;
        bool Several;
        RunResultMessage::Kind Kind;
        const char* Start;
    };
    const Case cases[] = {
        {0, false, RunResultMessage::None, ""},
        {1, false, RunResultMessage::None, ""},
        {2, false, RunResultMessage::None, ""},
        {-12004, false, RunResultMessage::None, ""},
        {-2, false, RunResultMessage::Error, "Data set file not found.\r\nThe data file and the run file"},
        {-4, false, RunResultMessage::Information, "UDF calculation errors.\r\n\r\nPlease check"},
        {-6, false, RunResultMessage::Information, "UDF calculation errors."},
        {-8, false, RunResultMessage::Information,
         "Unable to proceed: The Response Variable is a constant in the "
         "Training data."},
        {-10, false, RunResultMessage::Information, "Wrong settings.\r\n\r\nset_gen#Head"},
        {-12006, false, RunResultMessage::Information, "It wasn't possible to start the run after 77 tries"},
        {-12006, true, RunResultMessage::None, ""},
        {-2147024882, false, RunResultMessage::Error, "Out of memory.\r\nThe run settings exceed"},
        {-5, false, RunResultMessage::Error, "There was an error in the run (-5).\r\nRestart the application"},
        {-12003, false, RunResultMessage::Error, "There was an error in the run (-12003)."},
    };
    for (const Case& c : cases) {
        const RunResultMessage m =
            RunControlHelpers::ResultMessage(c.Code, c.Several, 77, true, QStringLiteral("set_gen#Head is too large"));
        EXPECT_EQ(m.Type, c.Kind) << c.Code;
        if (*c.Start == 0)
            EXPECT_TRUE(m.Text.isEmpty()) << c.Code;
        else
            EXPECT_TRUE(m.Text.startsWith(QLatin1String(c.Start))) << c.Code << ": " << m.Text.toStdString();
    }
    EXPECT_TRUE(RunControlHelpers::ResultMessage(-8, false, 1, false, {})
                    .Text.contains(QStringLiteral("only 1 kind of class in the Training dataset.")));
    EXPECT_TRUE(RunControlHelpers::ResultHoldsModels(0, 0));
    EXPECT_TRUE(RunControlHelpers::ResultHoldsModels(3, 0));
    EXPECT_FALSE(RunControlHelpers::ResultHoldsModels(1, 0));
    EXPECT_TRUE(RunControlHelpers::ResultHoldsModels(1, 3));
    EXPECT_FALSE(RunControlHelpers::ResultHoldsModels(2, 5));
}

// --- The driver with a scripted engine --------------------------------------------

TEST_F(RunPresenterTest, StoredStopValuesShowAsTyped)
{
    // The run keeps the value as a number; the box shows it whole, as typed.
    const std::pair<const char*, const char*> cases[] = {
        {"100000000", "100000000"}, {"2000000000", "2000000000"}, {"0.25", "0.25"}, {"50", "50"}};
    for (const auto& [typed, shown] : cases) {
        SCOPED_TRACE(typed);
        {
            Panel panel(m_engine, m_run);
            panel.Presenter.Inputs().Choose(stop::kGenerationNumber);
            panel.Presenter.Inputs().EditValue(QLatin1String(typed));
            panel.Presenter.SaveInputs();
        }
        Panel again(m_engine, m_run);
        again.Presenter.LoadInputs();
        EXPECT_EQ(again.Presenter.Inputs().ValueText(), QLatin1String(shown));
    }
}

TEST_F(RunPresenterTest, StartPassesTheRunAndTheStopInputsToTheEngine)
{
    Panel panel(m_engine, m_run);
    panel.StopAfter(50);
    panel.Presenter.Start();
    EXPECT_TRUE(m_run->IsBusy());
    panel.Presenter.WaitForSeries();
    ASSERT_EQ(m_engine->Calls.size(), 1u);
    const EvolveArguments& a = m_engine->Calls[0];
    EXPECT_EQ(a.Continue, 0);
    EXPECT_TRUE(a.Program.empty());
    EXPECT_EQ(a.StopCondition, stop::kGenerationNumber);
    EXPECT_EQ(a.StopValue, 50);
    EXPECT_EQ(a.HasTestingSet, -1) << "the sample keeps a fifth for validation";
    EXPECT_EQ(a.RunPath, m_run->Path().toStdString());
    EXPECT_EQ(a.RunFilePath, foundation::StringHelpers::EscapeBackslashes(m_run->OriginalPath()).toStdString());
    EXPECT_FALSE(a.RandomConstants);
    EXPECT_GT(a.StartupTries, 0);
    // The records the run holds go with the run, as its file has them.
    for (const auto& [held, set, table] : {std::tuple{a.Training, IRun::kTraining, runfile::DataTable::Training},
                                           std::tuple{a.Testing, IRun::kValidation, runfile::DataTable::Testing}}) {
        ASSERT_TRUE(held);
        const auto* own = dynamic_cast<const core::CoreDataSet*>(m_run->GetDataset(set).get());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(held.get(), &own->Data()) << "the run's own records, not a copy";
        const runfile::DataMatrix file = runfile::RunFileReader(a.RunPath).ReadData(table);
        EXPECT_EQ(held->Values, file.Values);
        EXPECT_EQ(held->RowIds, file.RowIds);
    }
    // The result file lay in a private folder that is gone after the run.
    EXPECT_FALSE(a.ResultFile.empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(a.ResultFile).parent_path()));
    EXPECT_EQ(panel.Events, (std::vector<int>{RunPresenter::BeforeRunStarts, RunPresenter::BeforeRunStartsEx,
                                              RunPresenter::RunFinished}));
    EXPECT_FALSE(m_run->IsBusy());
    EXPECT_FALSE(panel.Presenter.Locked());
    EXPECT_EQ(panel.Presenter.Label(QStringLiteral("lblVal(0)")), QStringLiteral(" 3"));
    EXPECT_EQ(panel.Presenter.Label(QStringLiteral("lblVal(1)")), QStringLiteral(" 30"));
    EXPECT_EQ(panel.Presenter.Label(QStringLiteral("lblVal(4)")), QStringLiteral("3 / 3 :: 0"));
    EXPECT_TRUE(panel.Messages.empty());

    // The random-constants engine serves the kinds other than 0 and 1.
    foundation::RunHelper::StoreParam(QLatin1String(k::kEngineKind), 2, 2, m_run.get());
    ASSERT_EQ(m_run->EngineKind(), 2);
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    ASSERT_EQ(m_engine->Calls.size(), 2u);
    EXPECT_TRUE(m_engine->Calls[1].RandomConstants);
}

TEST_F(RunPresenterTest, TheTimeOfTheLastChangeIsWhenTheBestFitnessLastChanged)
{
    // The best fitness changes in generations 2 and 4, then stays.
    m_engine->Fitnesses = {10, 20, 20, 30, 30, 30};
    Panel panel(m_engine, m_run);
    panel.StopAfter(6);
    // A clock an hour later per generation shown.
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0));
    panel.Presenter.Clock = [&] {
        return base.addSecs(3600 * panel.Presenter.Label(QStringLiteral("lblVal(0)")).trimmed().toLong());
    };
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    ASSERT_TRUE(panel.Messages.empty());
    EXPECT_EQ(panel.Presenter.Label(QStringLiteral("lblVal(0)")), QStringLiteral(" 6"));
    EXPECT_EQ(panel.Presenter.Label(QStringLiteral("lblVal(5)")).toStdString(),
              QLocale().toString(base.addSecs(3600 * 4), QLocale::ShortFormat).toStdString());
}

TEST_F(RunPresenterTest, EachResultCodeIsReportedAndTheRunEndsUnlocked)
{
    struct Case {
        long Code;
        const char* Message; // empty: none
        bool Error;
    };
    const Case cases[] = {
        {1, "", false},
        // This engine writes no models: a failed load is told, not hidden.
        {0, "The new models could not be added to the run's history.", true},
        {-2, "Data set file not found.", true},
        {-4, "UDF calculation errors.", false},
        {-8, "Unable to proceed: The Response Variable is a constant", false},
        {-12006, "It wasn't possible to start the run after", false},
        {-5, "There was an error in the run (-5).", true},
    };
    for (const Case& c : cases) {
        m_engine->Code = c.Code;
        Panel panel(m_engine, m_run);
        panel.StopAfter(10);
        panel.Presenter.Start();
        panel.Presenter.WaitForSeries();
        if (*c.Message == 0) {
            EXPECT_TRUE(panel.Messages.empty()) << c.Code;
        } else {
            ASSERT_EQ(panel.Messages.size(), 1u) << c.Code;
            EXPECT_TRUE(panel.Messages[0].first.startsWith(QLatin1String(c.Message))) << c.Code;
            EXPECT_EQ(panel.Messages[0].second, c.Error) << c.Code;
        }
        EXPECT_EQ(panel.Count(RunPresenter::RunFinished), 1) << c.Code;
        EXPECT_FALSE(m_run->IsBusy());
    }
}

TEST_F(RunPresenterTest, TheEnginesReasonIsShownForRefusedSettings)
{
    m_engine->Code = -10;
    m_engine->Message = "set_gen#Head 3000 is above its limit 1000";
    Panel panel(m_engine, m_run);
    panel.StopAfter(10);
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    ASSERT_EQ(panel.Messages.size(), 1u);
    EXPECT_EQ(panel.Messages[0].first,
              QStringLiteral("Wrong settings.\r\n\r\nset_gen#Head 3000 is above its limit 1000"));
}

TEST_F(RunPresenterTest, ASeriesRunsItsRunsAndStopEndsIt)
{
    Panel panel(m_engine, m_run);
    panel.StopAfter(10);
    panel.Presenter.Inputs().EditRuns(QStringLiteral("3"));
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    EXPECT_EQ(m_engine->Calls.size(), 3u);
    EXPECT_EQ(panel.Count(RunPresenter::RunFinished), 3);
    EXPECT_EQ(panel.Presenter.Label(QStringLiteral("lblRuns")), QStringLiteral("3"));

    // STOP during the second run of three ends the series after it.
    auto engine = std::make_shared<ScriptedEngine>();
    engine->Endless = true;
    engine->DelayMs = 2;
    engine->GenerationLimits = {5};
    Panel second(engine, m_run);
    second.Presenter.Inputs().EditRuns(QStringLiteral("3"));
    second.Presenter.Start();
    ASSERT_TRUE(Until([&] {
        // The engine's thread appends to Calls under the lock.
        std::lock_guard<std::mutex> guard(engine->Lock);
        return engine->Calls.size() == 2 && engine->Generation > 3;
    }));
    second.Presenter.Stop();
    second.Presenter.WaitForSeries();
    EXPECT_EQ(engine->Calls.size(), 2u);
    EXPECT_EQ(second.Count(RunPresenter::RunFinished), 2);
    EXPECT_TRUE(second.Presenter.StopRequested());
    ASSERT_FALSE(engine->Interrupted.empty());
    EXPECT_EQ(engine->Interrupted.back(), m_run->Path().toStdString()) << "a custom fitness script is interrupted";
}

TEST_F(RunPresenterTest, ARunThatFailsItsChecksStopsTheSeriesWithoutLockingAnything)
{
    Panel panel(m_engine, m_run);
    panel.Presenter.Inputs().Choose(stop::kGenerationNumber);
    panel.Presenter.Inputs().EditValue(QString());
    panel.Presenter.Inputs().EditRuns(QStringLiteral("3"));
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    EXPECT_TRUE(m_engine->Calls.empty());
    EXPECT_TRUE(panel.Events.empty()) << "no unlock without a lock";
    ASSERT_EQ(panel.Messages.size(), 2u);
    EXPECT_EQ(panel.Messages[0].first, QStringLiteral("Empty Stop Condition."));
    EXPECT_EQ(panel.Messages[1].first, QStringLiteral("Invalid stop condition."));
    EXPECT_FALSE(m_run->IsBusy());
}

TEST_F(RunPresenterTest, WrongFitnessSettingsStopTheRunBeforeTheEngineWithTheirMessage)
{
    // Quantile MSE with no bins, then with more bins than ten per record.
    const struct {
        const char* Bins;
        const char* Message;
    } cases[] = {{"0", "The number of Bins cannot be zero."},
                 {"1000000", "The number of Bins cannot be higher than ten times the number of training records."}};
    for (const auto& c : cases) {
        PromptRecorder prompts;
        m_run->SetFitnessFunction(runfile::fitness::kQuantileMSE);
        SetParam(m_run, runfile::keys::kBins, QString::fromLatin1(c.Bins));
        Panel panel(m_engine, m_run);
        panel.StopAfter(5);
        panel.Presenter.Start();
        panel.Presenter.WaitForSeries();
        EXPECT_TRUE(m_engine->Calls.empty()) << c.Bins;
        EXPECT_TRUE(panel.Events.empty()) << "no unlock without a lock";
        ASSERT_EQ(prompts.Shown.size(), 1) << c.Bins;
        EXPECT_TRUE(prompts.Shown[0].startsWith(QStringLiteral("Wrong settings.")));
        EXPECT_TRUE(prompts.Shown[0].endsWith(QLatin1String(c.Message))) << prompts.Shown[0].toStdString();
        EXPECT_FALSE(m_run->IsBusy());
    }
    // Bins the data allows: the engine runs.
    PromptRecorder prompts;
    SetParam(m_run, runfile::keys::kBins, QStringLiteral("10"));
    Panel panel(m_engine, m_run);
    panel.StopAfter(2);
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    EXPECT_EQ(m_engine->Calls.size(), 1u);
    EXPECT_TRUE(prompts.Shown.isEmpty());
}

TEST_F(RunPresenterTest, StopWhileTheEngineRunsIsAnsweredAtItsNextCallback)
{
    m_engine->Endless = true;
    m_engine->DelayMs = 1;
    Panel panel(m_engine, m_run);
    panel.StopAfter(1000000);
    panel.Presenter.Start();
    ASSERT_TRUE(Until([&] { return m_engine->Generation >= 20; }));
    EXPECT_TRUE(panel.Presenter.Locked());
    EXPECT_TRUE(panel.Presenter.IsRunning());
    // During the run STOP is the only command and the inputs are locked.
    RunPresenter::Controls c = panel.Presenter.ControlStates();
    EXPECT_TRUE(c.Stop);
    for (bool on : {c.Start, c.Continue, c.Simplify, c.Complexify, c.Inputs, c.Value})
        EXPECT_FALSE(on);
    // Unticked "Update Charts" stops the charts following the run, not
    // the charts outside it.
    EXPECT_TRUE(panel.Presenter.ChartsFollow());
    panel.Presenter.SetUpdateCharts(false);
    EXPECT_FALSE(panel.Presenter.ChartsFollow());
    panel.Presenter.Stop();
    // STOP stays on until the run has come to its end; a second press
    // changes nothing.
    EXPECT_TRUE(panel.Presenter.ControlStates().Stop);
    panel.Presenter.Stop();
    panel.Presenter.WaitForSeries();
    ASSERT_EQ(m_engine->GenerationsPerCall.size(), 1u);
    EXPECT_LT(m_engine->GenerationsPerCall[0], 1000000);
    EXPECT_FALSE(panel.Presenter.Locked());
    EXPECT_EQ(panel.Presenter.Runs().back().Code, 1);
    c = panel.Presenter.ControlStates();
    EXPECT_TRUE(c.Start && c.Inputs && c.Value);
    EXPECT_FALSE(c.Stop);
    EXPECT_TRUE(panel.Presenter.ChartsFollow());
}

TEST_F(RunPresenterTest, OutsideARunTheLabelsOfTheReadOutsAreLeftToThem)
{
    Panel panel(m_engine, m_run);
    RunPresenter& p = panel.Presenter;
    ASSERT_FALSE(p.HasModels());
    // Usage, status and confusion cells are the read-outs' own; without a
    // model the program size is the presenter's.
    for (const char* name : {"lblVal(8)", "lblVal(9)", "lblVal(3)", "lblConfMatrix2(0)"})
        EXPECT_EQ(p.LabelToShow(QLatin1String(name)), std::nullopt) << name;
    EXPECT_EQ(p.LabelToShow(QStringLiteral("lblVal(7)")), QStringLiteral(" --"));
    // Without a model only START takes a click.
    const RunPresenter::Controls idle = p.ControlStates();
    EXPECT_TRUE(idle.Start && idle.Inputs);
    EXPECT_FALSE(idle.Continue || idle.Simplify || idle.Complexify || idle.Stop);
    EXPECT_EQ(p.LabelToShow(QStringLiteral("lblVal(1)")), QStringLiteral(" --"));
    // A value without text is emptied; a caption without one keeps its own.
    EXPECT_EQ(p.LabelToShow(QStringLiteral("lblVal(5)")), QString());
    EXPECT_EQ(p.LabelToShow(QStringLiteral("Label1(4)")), std::nullopt);
    // The stop value takes input for every condition but the maximum fitness.
    p.Inputs().Choose(stop::kMaximumFitness);
    EXPECT_FALSE(p.ControlStates().Value);
    p.Inputs().Choose(stop::kGenerationNumber);
    EXPECT_TRUE(p.ControlStates().Value);
    // A regression run has no confusion matrix, live or not.
    EXPECT_FALSE(p.ControlStates().Classes);
    EXPECT_FALSE(p.LiveConfusion());
    // With a model, its program size is the read-outs' too.
    Panel real(RealEngine(), m_run);
    real.StopAfter(3);
    real.Presenter.Start();
    real.Presenter.WaitForSeries();
    ASSERT_TRUE(real.Presenter.HasModels());
    EXPECT_EQ(real.Presenter.LabelToShow(QStringLiteral("lblVal(7)")), std::nullopt);
    const RunPresenter::Controls after = real.Presenter.ControlStates();
    EXPECT_TRUE(after.Start && after.Continue && after.Simplify && after.Complexify);
}

// --- With the real engine -------------------------------------------------------------

TEST_F(RunPresenterTest, StartPutsTheNewModelsInTheHistoryAndContinueGoesOnFromTheBest)
{
    Panel panel(RealEngine(), m_run);
    const long before = m_run->Models()->Count();
    panel.StopAfter(30);
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    ASSERT_TRUE(panel.Messages.empty()) << panel.Messages[0].first.toStdString();
    ASSERT_EQ(panel.Presenter.Runs().size(), 1u);
    EXPECT_EQ(panel.Presenter.Runs()[0].Code, 0);
    EXPECT_GT(m_run->Models()->Count(), before);
    const auto best = m_run->Models()->CurrentModel();
    ASSERT_TRUE(best);
    EXPECT_GT(best->TrainingFitness(), 0);
    EXPECT_EQ(panel.Presenter.Label(QStringLiteral("lblVal(0)")), QStringLiteral(" 30"));
    EXPECT_EQ(panel.Presenter.Label(QStringLiteral("lblTrainFitness")),
              panel.Presenter.Label(QStringLiteral("lblVal(1)")));
    EXPECT_NE(panel.Presenter.Label(QStringLiteral("lblTestFitness")), QStringLiteral(" --")) << "validated";
    // The label shows the fitness in the general form.
    double kept = 0;
    ASSERT_TRUE(automation::NumberText::ParseUser(panel.Presenter.Label(QStringLiteral("lblTrainFitness")), kept));
    EXPECT_NEAR(kept, best->TrainingFitness(), 1e-12 * std::fabs(best->TrainingFitness()));
    EXPECT_EQ(panel.Presenter.LabelToShow(QStringLiteral("lblTrainFitness")).value_or(QString()).trimmed(),
              automation::NumberText::FormatUser(best->TrainingFitness()));

    panel.Presenter.Continue();
    panel.Presenter.WaitForSeries();
    ASSERT_TRUE(panel.Messages.empty()) << panel.Messages[0].first.toStdString();
    EXPECT_EQ(panel.Presenter.Runs().back().Code, 0);
    EXPECT_GE(m_run->Models()->CurrentModel()->TrainingFitness(), best->TrainingFitness())
        << "a continued run keeps the best it started from";
}

TEST_F(RunPresenterTest, TheAdaptiveComplexityIncreaseRunsAsALoopOfRuns)
{
    {
        Panel seed(RealEngine(), m_run);
        seed.StopAfter(5);
        seed.Presenter.Start();
        seed.Presenter.WaitForSeries();
        ASSERT_TRUE(m_run->Models()->HasCurrentModel());
    }
    const long genes = m_run->Models()->CurrentModel()->Genes();
    SetParam(m_run, k::kACIEnabled, 1);
    SetParam(m_run, k::kACIGenerations, 3);
    SetParam(m_run, k::kACICycles, 2);
    SetParam(m_run, k::kACIMaxComplexity, static_cast<int>(genes + 1));
    m_engine->Fitnesses = {5};
    m_engine->Endless = true;
    Panel panel(m_engine, m_run);
    panel.StopAfter(1000000);
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    // Run, mass extinction, one more gene, mass extinction, then the limit.
    ASSERT_EQ(m_engine->Calls.size(), 4u);
    EXPECT_EQ(m_engine->Calls[0].Continue, 0);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_NE(m_engine->Calls[i].Continue, 0) << i;
    EXPECT_EQ(m_engine->GenerationsPerCall, (std::vector<long>{3, 3, 3, 3}));
    EXPECT_EQ(m_run->Models()->CurrentModel()->Genes(), genes + 1);
    EXPECT_EQ(panel.Count(RunPresenter::BeforeRunStartsEx), 4);
    EXPECT_EQ(panel.Count(RunPresenter::RunFinished), 4);
    EXPECT_FALSE(m_run->IsBusy());
    EXPECT_TRUE(panel.Messages.empty());
}

// The adaptive complexity increase with the real engine: the run stops at a
// stretch without change, has its mass extinctions, gains a gene and goes on
// evolving programs of the new size, which the working file holds too; a
// Continue afterwards evolves them further.
TEST(RunPresenterRealEngine, TheAdaptiveComplexityIncreaseGoesOnWithTheAddedGene)
{
    const QString extinction = QStringLiteral("Creating Mass Extinction...");
    const QString increase = QStringLiteral("Increasing Complexity...");
    struct Case {
        long Cycles;
        bool Extinctions; // a mass extinction comes before the gene and after it
    };
    const Case cases[] = {{1, false}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cycles " << c.Cycles);
        SampleRun sample("Diabetes.gep");
        if (!sample.Exists())
            MRVN_SAMPLES_NOT_BUILT();
        sample.Open();
        const std::shared_ptr<core::Run> run = sample.Run;
        const long genes = foundation::RunHelper::GetParamWhole(QLatin1String(k::kGenes), run.get(), 0);
        ASSERT_GT(genes, 0);
        SetParam(run, k::kACIEnabled, 1);
        SetParam(run, k::kACIGenerations, 4);
        SetParam(run, k::kACICycles, static_cast<int>(c.Cycles));
        SetParam(run, k::kACIMaxComplexity, static_cast<int>(genes + 1));
        Panel panel(RealEngine(), run);
        // The steps end the run, not the stop value.
        panel.StopAfter(100000);
        // The status texts of the steps as the panel shows them, in order.
        std::vector<QString> steps;
        QString shown;
        panel.OnRefreshed = [&] {
            const QString status = panel.Presenter.Label(QStringLiteral("lblVal(3)"));
            if (status != shown && (status == extinction || status == increase))
                steps.push_back(status);
            shown = status;
        };
        panel.Presenter.Start();
        ASSERT_TRUE(Until([&] { return !panel.Presenter.SeriesActive(); }, 120000)) << "the steps never ended";
        panel.OnRefreshed = nullptr;
        ASSERT_TRUE(panel.Messages.empty()) << panel.Messages[0].first.toStdString();

        // One gene up to the largest complexity; with two cycles a mass
        // extinction comes first, and the last stop is one too (the limit
        // is checked only once its cycles are through).
        ASSERT_FALSE(steps.empty()) << "no step of the increase was shown";
        EXPECT_EQ(std::count(steps.begin(), steps.end(), increase), 1);
        if (c.Extinctions) {
            EXPECT_EQ(steps.front(), extinction);
            EXPECT_EQ(steps.back(), extinction);
        } else {
            EXPECT_EQ(steps, std::vector<QString>{increase});
        }
        const auto& runs = panel.Presenter.Runs();
        ASSERT_EQ(runs.size(), steps.size() + 1);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_TRUE(RunControlHelpers::CompletedRun(runs[i].Code)) << "run " << i << ": " << runs[i].Code;
            EXPECT_EQ(runs[i].ComplexityStep, i > 0) << i;
            EXPECT_GT(runs[i].Generations, 0) << "run " << i << " evolved nothing";
        }
        // Every model has the new gene, the ones of the run before the step
        // and the ones evolved after it, and the run's settings say so.
        EXPECT_EQ(foundation::RunHelper::GetParamWhole(QLatin1String(k::kGenes), run.get(), 0), genes + 1);
        ASSERT_TRUE(run->Models()->HasCurrentModel());
        for (const auto& model : run->Models()->Items())
            EXPECT_EQ(model->Genes(), genes + 1) << "model " << model->Index();
        EXPECT_FALSE(run->IsBusy());
        {
            runfile::RunFileReader reader(run->Path().toStdString());
            long stored = 0;
            ASSERT_TRUE(reader.ReadParameters().at(k::kGenes).TryLong(stored));
            EXPECT_EQ(stored, genes + 1);
            for (const runfile::StoredModel& model : reader.ReadModels(false))
                EXPECT_EQ(model.Genes, genes + 1) << "stored model " << model.Index;
        }

        // Continue evolves the programs of the new size further.
        const double before = run->Models()->CurrentModel()->TrainingFitness();
        SetParam(run, k::kACIEnabled, 0);
        panel.StopAfter(20);
        panel.Presenter.Continue();
        ASSERT_TRUE(Until([&] { return !panel.Presenter.SeriesActive(); }, 120000));
        ASSERT_TRUE(panel.Messages.empty()) << panel.Messages[0].first.toStdString();
        EXPECT_TRUE(RunControlHelpers::CompletedRun(panel.Presenter.Runs().back().Code))
            << panel.Presenter.Runs().back().Code;
        EXPECT_EQ(panel.Presenter.Runs().back().Generations, 20);
        EXPECT_EQ(run->Models()->CurrentModel()->Genes(), genes + 1);
        EXPECT_GE(run->Models()->CurrentModel()->TrainingFitness(), before);
    }
}

TEST_F(RunPresenterTest, TheEndOfARunSpansSeveralTurnsAndNoCommandRunsBeforeItsLast)
{
    Panel panel(RealEngine(), m_run);
    const long before = m_run->Models()->Count();
    panel.StopAfter(5);
    panel.Presenter.Start();
    for (int i = 0; i < 60000 && panel.Presenter.Runs().empty(); ++i)
        OneTurn();
    ASSERT_EQ(panel.Presenter.Runs().size(), 1u) << "the engine's end reached the panel";
    // Between the parts of the end the window takes input: START, Continue
    // and STOP are pressed; the run stays busy and locked until the last part.
    int turns = 0;
    while (panel.Presenter.SeriesActive() && turns < 60000) {
        EXPECT_TRUE(m_run->IsBusy()) << "turn " << turns;
        EXPECT_TRUE(panel.Presenter.Locked()) << "turn " << turns;
        EXPECT_EQ(panel.Count(RunPresenter::RunFinished), 0) << "turn " << turns;
        panel.Presenter.Start();
        panel.Presenter.Continue();
        panel.Presenter.Stop();
        OneTurn();
        ++turns;
    }
    EXPECT_GE(turns, 3) << "the history, the run's save and the rest fall in turns of their own";
    EXPECT_FALSE(panel.Presenter.SeriesActive());
    EXPECT_FALSE(m_run->IsBusy());
    EXPECT_FALSE(panel.Presenter.Locked());
    EXPECT_EQ(panel.Count(RunPresenter::BeforeRunStarts), 1) << "no command started a run during the end";
    EXPECT_EQ(panel.Count(RunPresenter::RunFinished), 1);
    ASSERT_TRUE(panel.Messages.empty()) << panel.Messages[0].first.toStdString();
    // Nothing of the run was lost: its models are in the history and in the
    // working file, and the labels show its end.
    EXPECT_GT(m_run->Models()->Count(), before);
    EXPECT_EQ(ModelsOnDisk(*m_run), static_cast<std::size_t>(m_run->Models()->Count()));
    EXPECT_EQ(panel.Presenter.Label(QStringLiteral("lblTrainFitness")),
              panel.Presenter.Label(QStringLiteral("lblVal(1)")));
    EXPECT_EQ(panel.Presenter.Runs()[0].Code, 0);
}

TEST_F(RunPresenterTest, APanelClosedDuringTheEndOfARunStillKeepsTheRunsModels)
{
    const long before = m_run->Models()->Count();
    {
        Panel panel(RealEngine(), m_run);
        panel.StopAfter(5);
        panel.Presenter.Start();
        for (int i = 0; i < 60000 && panel.Presenter.Runs().empty(); ++i)
            OneTurn();
        ASSERT_EQ(panel.Presenter.Runs().size(), 1u);
        ASSERT_TRUE(panel.Presenter.SeriesActive()) << "the end is under way";
    }
    EXPECT_FALSE(m_run->IsBusy());
    EXPECT_GT(m_run->Models()->Count(), before);
    EXPECT_EQ(ModelsOnDisk(*m_run), static_cast<std::size_t>(m_run->Models()->Count()));
}

TEST_F(RunPresenterTest, WhileTheEndsSaveWritesTheWindowTurnsAndNoCommandRunsButStopEndsTheSeries)
{
    Panel panel(RealEngine(), m_run);
    panel.StopAfter(5);
    panel.Presenter.Inputs().EditRuns(QStringLiteral("3"));
    const long before = m_run->Models()->Count();
    // The first run's end: its save is held on its thread.
    WriteHold hold;
    HoldTheEndsSave(panel, hold.Hook());
    panel.Presenter.Start();
    ASSERT_TRUE(Until([&] { return hold.Entered() > 0; }));
    ASSERT_EQ(panel.Presenter.Runs().size(), 1u);
    int timerTurns = 0;
    for (int turn = 0; turn < 20; ++turn) {
        QTimer::singleShot(0, [&] { ++timerTurns; });
        EXPECT_TRUE(panel.Presenter.SaveUnderWay()) << "turn " << turn;
        EXPECT_TRUE(panel.Presenter.SeriesActive()) << "turn " << turn;
        EXPECT_TRUE(panel.Presenter.Locked()) << "turn " << turn;
        EXPECT_TRUE(m_run->IsBusy()) << "turn " << turn;
        panel.Presenter.Start();
        panel.Presenter.Continue();
        panel.Presenter.SimplifyModel();
        OneTurn();
    }
    EXPECT_EQ(timerTurns, 20) << "the event loop went on while the run was being written";
    EXPECT_EQ(panel.Count(RunPresenter::BeforeRunStarts), 1) << "no command started a run during the save";
    EXPECT_EQ(panel.Count(RunPresenter::RunFinished), 0);
    // STOP ends the series: the run being closed keeps its models.
    panel.Presenter.Stop();
    hold.Release();
    ASSERT_TRUE(Until([&] { return !panel.Presenter.SeriesActive(); }));
    EXPECT_EQ(panel.Presenter.Runs().size(), 1u) << "no run of the series followed STOP";
    EXPECT_EQ(panel.Count(RunPresenter::RunFinished), 1);
    ASSERT_TRUE(panel.Messages.empty()) << panel.Messages[0].first.toStdString();
    EXPECT_FALSE(m_run->IsBusy());
    EXPECT_FALSE(panel.Presenter.Locked());
    EXPECT_FALSE(panel.Presenter.SaveUnderWay());
    EXPECT_GT(m_run->Models()->Count(), before);
    EXPECT_EQ(ModelsOnDisk(*m_run), static_cast<std::size_t>(m_run->Models()->Count()));
    // The next save finds the models' ids taken: nothing is written twice.
    ASSERT_TRUE(m_run->Save(m_run->Path(), 0));
    EXPECT_EQ(ModelsOnDisk(*m_run), static_cast<std::size_t>(m_run->Models()->Count()));
}

TEST_F(RunPresenterTest, AFailedSaveAtTheEndIsReportedAndTheRunIsStillUnmarked)
{
    Panel panel(RealEngine(), m_run);
    panel.StopAfter(5);
    const std::size_t before = ModelsOnDisk(*m_run);
    WriteHold hold;
    hold.Release();
    HoldTheEndsSave(panel, hold.Hook([&] { RefuseWrites(*m_run, "Models", true); }));
    panel.Presenter.Start();
    ASSERT_TRUE(Until([&] { return !panel.Presenter.SeriesActive(); }));
    EXPECT_EQ(hold.Entered(), 1);
    ASSERT_EQ(panel.Messages.size(), 1u);
    EXPECT_TRUE(panel.Messages[0].second) << "an error box";
    EXPECT_TRUE(panel.Messages[0].first.contains(QStringLiteral("rows refused")))
        << panel.Messages[0].first.toStdString();
    EXPECT_FALSE(m_run->IsBusy());
    EXPECT_FALSE(panel.Presenter.Locked());
    EXPECT_EQ(panel.Count(RunPresenter::RunFinished), 1);
    // The file holds what it held; the models stay in the history and reach
    // the file with the next save.
    EXPECT_EQ(ModelsOnDisk(*m_run), before);
    ASSERT_GT(static_cast<std::size_t>(m_run->Models()->Count()), before);
    RefuseWrites(*m_run, "Models", false);
    ASSERT_TRUE(m_run->Save(m_run->Path(), 0));
    EXPECT_EQ(ModelsOnDisk(*m_run), static_cast<std::size_t>(m_run->Models()->Count()));
}

TEST_F(RunPresenterTest, TheEngineStartsOnlyOnceTheSaveBeforeItHasSucceeded)
{
    // A save that fails stops the run before the engine.
    {
        Panel panel(m_engine, m_run);
        panel.StopAfter(5);
        WriteHold hold;
        hold.Release();
        panel.Presenter.BeforeSaveWrite = hold.Hook([&] { RefuseWrites(*m_run, "RunParameters", true); });
        panel.Presenter.Start();
        ASSERT_TRUE(Until([&] { return !panel.Presenter.SeriesActive(); }));
        RefuseWrites(*m_run, "RunParameters", false);
        EXPECT_EQ(hold.Entered(), 1);
        EXPECT_TRUE(m_engine->Calls.empty());
        ASSERT_EQ(panel.Messages.size(), 1u);
        EXPECT_TRUE(panel.Messages[0].first.startsWith(QStringLiteral("The run could not start.")));
        EXPECT_TRUE(panel.Messages[0].first.contains(QStringLiteral("rows refused")));
        EXPECT_FALSE(m_run->IsBusy());
        EXPECT_FALSE(panel.Presenter.Locked());
    }
    // Held, the engine waits; STOP pressed meanwhile stops the engine at
    // its first callback (an endless script would never end otherwise).
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "STOP pressed" : "released");
        auto engine = std::make_shared<ScriptedEngine>();
        engine->Endless = stop;
        Panel panel(engine, m_run);
        panel.StopAfter(5);
        SetParam(m_run, k::kRandomFrom, stop ? QStringLiteral("1") : QStringLiteral("2")); // the file must change
        WriteHold hold;
        panel.Presenter.BeforeSaveWrite = hold.Hook();
        panel.Presenter.Start();
        ASSERT_TRUE(Until([&] { return hold.Entered() > 0; }));
        for (int turn = 0; turn < 5; ++turn) {
            EXPECT_TRUE(panel.Presenter.Locked());
            EXPECT_TRUE(m_run->IsBusy());
            panel.Presenter.Start();
            OneTurn();
        }
        EXPECT_TRUE(engine->Calls.empty());
        if (stop)
            panel.Presenter.Stop();
        hold.Release();
        ASSERT_TRUE(Until([&] { return !panel.Presenter.SeriesActive(); }));
        EXPECT_EQ(engine->Calls.size(), 1u);
        ASSERT_EQ(panel.Presenter.Runs().size(), 1u);
        EXPECT_EQ(panel.Presenter.Runs()[0].Code, stop ? engine->StoppedCode : engine->Code);
        EXPECT_EQ(panel.Count(RunPresenter::BeforeRunStarts), 1);
        EXPECT_EQ(panel.Count(RunPresenter::RunFinished), 1);
        EXPECT_TRUE(panel.Messages.empty());
        EXPECT_FALSE(m_run->IsBusy());
        EXPECT_FALSE(panel.Presenter.Locked());
    }
}

TEST_F(RunPresenterTest, APanelClosedWhileTheEndsSaveWritesKeepsTheRunsModelsOnDisk)
{
    const long before = m_run->Models()->Count();
    WriteHold hold;
    std::thread release;
    {
        Panel panel(RealEngine(), m_run);
        panel.StopAfter(5);
        HoldTheEndsSave(panel, hold.Hook());
        panel.Presenter.Start();
        ASSERT_TRUE(Until([&] { return hold.Entered() > 0; }));
        // The write goes on once the panel has begun closing.
        release = std::thread([&] {
            QThread::msleep(50);
            hold.Release();
        });
    }
    release.join();
    EXPECT_FALSE(m_run->IsBusy());
    EXPECT_GT(m_run->Models()->Count(), before);
    EXPECT_EQ(ModelsOnDisk(*m_run), static_cast<std::size_t>(m_run->Models()->Count()));
}

// The outputs a model fresh from the engine brings, taken as the bridge's
// sample, against the bridge's test of the same model on the saved run.
TEST(RunPresenterOutputs, TheOutputsANewModelBringsAreThoseTheBridgeReadsBack)
{
    struct Case {
        const char* File;
        long RowSelection;
        bool InMemory;
    };
    const Case cases[] = {
        {"Diabetes.gep", engine::rows::kAll, true},
        {"BreastCancer.gep", engine::rows::kAll, true},
        {"BreastCancerLogistic.gep", engine::rows::kAll, true},
        {"Multiplexer6.gep", engine::rows::kAll, true},
        {"Sunspots.gep", engine::rows::kAll, true},
        // The engine evolved on every other record: its outputs are not
        // those of the training records in order.
        {"Diabetes.gep", engine::rows::kOdd, false},
    };
    for (const Case& c : cases) {
        SampleRun sample(c.File);
        if (!sample.Exists())
            MRVN_SAMPLES_NOT_BUILT();
        sample.Open();
        SetParam(sample.Run, k::kTrainRowSelection, QVariant::fromValue(c.RowSelection));
        Panel panel(RealEngine(), sample.Run);
        panel.StopAfter(5);
        panel.Presenter.Start();
        panel.Presenter.WaitForSeries();
        ASSERT_TRUE(panel.Messages.empty()) << c.File << ": " << panel.Messages[0].first.toStdString();
        IRun& run = *sample.Run;
        const auto model = run.Models()->CurrentModel();
        ASSERT_TRUE(model) << c.File;
        EXPECT_TRUE(panel.Presenter.IsNewModel(*model)) << c.File;
        std::vector<double> outputs, targets;
        std::vector<long> records;
        ASSERT_EQ(DLLcomm::ModelOutputsInMemory(run, *model, outputs, targets, records), c.InMemory) << c.File;
        if (!c.InMemory) {
            EXPECT_TRUE(outputs.empty()) << c.File;
            continue;
        }
        ASSERT_TRUE(DLLcomm::SampleModelOutputs(&run, model.get())) << c.File;
        const std::vector<double> read = model->ResultValues(), readTargets = model->ResultTargets();
        const std::vector<long> readRecords = model->ResultFlag();
        const std::size_t expected = std::min<std::size_t>(run.GetDataset(IRun::kTraining)->Rows(),
                                                           static_cast<std::size_t>(DLLcomm::kMaxSampleRecords));
        ASSERT_EQ(outputs.size(), expected) << c.File;
        ASSERT_EQ(targets.size(), expected) << c.File;
        ASSERT_EQ(records.size(), expected) << c.File;
        ASSERT_GE(read.size(), expected) << c.File;
        for (std::size_t i = 0; i < expected; ++i) {
            ASSERT_DOUBLE_EQ(outputs[i], read[i]) << c.File << ", record " << i;
            ASSERT_EQ(targets[i], readTargets[i]) << c.File << ", record " << i;
            ASSERT_EQ(records[i], readRecords[i]) << c.File << ", record " << i;
        }
        // The bridge's sample replaced the engine's outputs: the model no
        // longer brings those of every record.
        EXPECT_FALSE(DLLcomm::ModelOutputsInMemory(run, *model, outputs, targets, records)) << c.File;
    }
}

TEST_F(RunPresenterTest, OnlyTheModelTheSeriesMadeWithItsOwnProgramIsNew)
{
    Panel panel(RealEngine(), m_run);
    panel.StopAfter(5);
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    IModelHistory* models = m_run->Models();
    // A short run can end with a single model in the history (no better one
    // turned up after the first generation); a second run adds its own.
    if (models->Count() < 2) {
        panel.Presenter.Start();
        panel.Presenter.WaitForSeries();
    }
    ASSERT_GT(models->Count(), 1);
    const auto newest = models->CurrentModel();
    EXPECT_TRUE(panel.Presenter.IsNewModel(*newest));
    EXPECT_FALSE(panel.Presenter.IsNewModel(*models->Item(1)));
    // A changed program (an edit, a neutral gene) no longer has the
    // engine's outputs: the first symbol becomes another terminal of the tail.
    std::vector<int> program = newest->Chromosome();
    ASSERT_FALSE(program.empty());
    const auto other = std::find_if(program.rbegin(), program.rend(), [&](int code) { return code != program[0]; });
    ASSERT_NE(other, program.rend());
    program[0] = *other;
    QString error;
    ASSERT_TRUE(newest->SetChromosome(newest->Genes(), newest->HeadSize(), program, error)) << error.toStdString();
    EXPECT_FALSE(panel.Presenter.IsNewModel(*newest));
}

// Charts that record what the driver feeds them.
struct RecordingCharts final : IRunCharts {
    void PrepareRun(long, double, long, bool) override {}
    void AddGeneration(double best, double, double, double, double) override { Best.push_back(best); }
    void ShowLive(const LiveSnapshot& s) override
    {
        ++Shown;
        LastFirstFitness = s.AllFitnesses.empty() ? -1 : s.AllFitnesses.front();
    }
    QString SaveState(const char*) override { return {}; }
    void RestoreState(const char*, const QString&) override {}

    std::vector<double> Best;
    int Shown = 0;
    double LastFirstFitness = -1;
};

TEST_F(RunPresenterTest, EveryGenerationReachesTheChartsAndThePopulationIsDrawnOncePerFrame)
{
    m_engine->Fitnesses.clear();
    for (int g = 1; g <= 400; ++g)
        m_engine->Fitnesses.push_back(g);
    m_engine->PublishLive = true;
    RecordingCharts charts;
    Panel panel(m_engine, m_run);
    panel.Presenter.SetCharts(&charts);
    panel.Presenter.SetUpdateCharts(true);
    panel.StopAfter(400);
    QElapsedTimer t;
    t.start();
    panel.Presenter.Start();
    ASSERT_TRUE(Until([&] { return !panel.Presenter.SeriesActive(); }));
    const qint64 elapsed = t.elapsed();
    ASSERT_TRUE(panel.Messages.empty());
    // The try, then each generation in order.
    ASSERT_EQ(charts.Best.size(), 401u);
    for (int g = 1; g <= 400; ++g)
        EXPECT_EQ(charts.Best[g], g);
    // The population waits for the next frame (16 ms) and is drawn from the
    // newest data; the run's end draws the last generation's.
    EXPECT_GE(charts.Shown, 1);
    EXPECT_LE(charts.Shown, 3 + elapsed / 16);
    EXPECT_EQ(charts.LastFirstFitness, 400);
    panel.Presenter.SetCharts(nullptr);
}

TEST_F(RunPresenterTest, TheEngineTakesEveryCoreAtThePriorityItHasAlone)
{
    Panel panel(m_engine, m_run);
    panel.StopAfter(3);
    panel.Presenter.SetUpdateCharts(true);
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    panel.Presenter.SetUpdateCharts(false);
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    ASSERT_EQ(m_engine->Calls.size(), 2u);
    // The pool's workers run below the window's thread (ThreadPool); the
    // evolution's own thread at the window's priority, as when called alone.
    const int window = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    for (std::size_t call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(m_engine->Calls[call].Threads, 0u);
        EXPECT_EQ(m_engine->Niceness[call], window);
    }
}

TEST_F(RunPresenterTest, TwoRunsEvolveAtOnceWithoutMixing)
{
    SampleRun other("BreastCancer.gep");
    other.Open();
    Panel a(RealEngine(), m_run);
    Panel b(RealEngine(), other.Run);
    a.StopAfter(40);
    b.StopAfter(40);
    a.Presenter.Start();
    b.Presenter.Start();
    EXPECT_TRUE(a.Presenter.SeriesActive());
    EXPECT_TRUE(b.Presenter.SeriesActive());
    ASSERT_TRUE(Until([&] { return !a.Presenter.SeriesActive() && !b.Presenter.SeriesActive(); }, 120000));
    ASSERT_TRUE(a.Messages.empty());
    ASSERT_TRUE(b.Messages.empty());
    EXPECT_TRUE(m_run->Models()->HasCurrentModel());
    EXPECT_TRUE(other.Run->Models()->HasCurrentModel());
    // Each panel shows its own run's maximum fitness and category.
    double maxA = 0, maxB = 0;
    ASSERT_TRUE(automation::NumberText::ParseUser(a.Presenter.Label(QStringLiteral("lblVal(6)")).trimmed(), maxA));
    ASSERT_TRUE(automation::NumberText::ParseUser(b.Presenter.Label(QStringLiteral("lblVal(6)")).trimmed(), maxB));
    EXPECT_EQ(maxA, m_run->MaxFitness(1));
    EXPECT_EQ(maxB, other.Run->MaxFitness(1));
    EXPECT_TRUE(b.Presenter.Label(QStringLiteral("lblVal(2)")).contains(QLatin1Char('%')));
    EXPECT_FALSE(a.Presenter.Label(QStringLiteral("lblVal(2)")).contains(QLatin1Char('%')));
}

} // namespace

// The best model's figures of a data set that changed since it was tested
// are shown as stale, training and validation each on its own.
TEST_F(RunPresenterTest, FiguresOfChangedDataAreShownAsStaleUntilTheModelIsTestedAgain)
{
    Panel panel(RealEngine(), m_run);
    panel.StopAfter(10);
    panel.Presenter.Start();
    panel.Presenter.WaitForSeries();
    ASSERT_TRUE(panel.Messages.empty()) << panel.Messages[0].first.toStdString();
    const auto best = m_run->Models()->CurrentModel();
    ASSERT_TRUE(best);
    const QString stale = QStringLiteral(" ") + foundation::StaleStats::Text();
    const char* const training[] = {"lblVal(1)", "lblVal(2)", "lblTrainFitness", "lblTrainRsquare"};
    const char* const validation[] = {"lblTestFitness", "lblTestRsquare"};
    const auto shown = [&](const char* name) { return panel.Presenter.Label(QLatin1String(name)); };
    for (const char* name : training)
        EXPECT_NE(shown(name), stale) << name;
    for (const char* name : validation)
        EXPECT_NE(shown(name), stale) << name;

    using foundation::StaleStats;
    struct Case {
        int Marked;
        bool Training, Validation;
    };
    const Case cases[] = {
        {StaleStats::kTesting, false, true},
        {StaleStats::kTraining, true, false},
        {StaleStats::kBoth, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Marked);
        StaleStats::MarkAll(m_run.get(), c.Marked);
        panel.Presenter.ShowCurrentModelStats();
        for (const char* name : training)
            EXPECT_EQ(shown(name) == stale, c.Training) << name;
        for (const char* name : validation)
            EXPECT_EQ(shown(name) == stale, c.Validation) << name;
        StaleStats::MarkCurrent(m_run.get(), *best, StaleStats::kBoth);
        panel.Presenter.ShowCurrentModelStats();
        EXPECT_NE(shown("lblVal(1)"), stale);
        EXPECT_NE(shown("lblTestFitness"), stale);
    }
    // The stored figures themselves were kept.
    EXPECT_GT(best->TrainingFitness(), 0);
}

namespace {

// A generated function-finding run of `records` records in a folder of its
// own, opened as the workbench opens it.
struct GeneratedSample {
    explicit GeneratedSample(int records)
    {
        Folder = std::filesystem::temp_directory_path() / ("mrvn-runend-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(Folder / "work");
        testsupport::GeneratedRun spec;
        spec.Records = records;
        spec.Inputs = 3;
        spec.Seed = 11;
        spec.Response = [](const std::vector<double>& x) { return x[0] * x[1] - 2.0 * x[2]; };
        User = QString::fromStdString((Folder / "generated.gep").string());
        testsupport::WriteGeneratedRun(spec, QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), User);
        Run = Open(User);
    }
    ~GeneratedSample()
    {
        Run.reset();
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    std::shared_ptr<core::Run> Open(const QString& path) const
    {
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString((Folder / "work").string());
        return core::RunFiles::OpenRunFile(path, options);
    }

    std::filesystem::path Folder;
    QString User;
    std::shared_ptr<core::Run> Run;
};

} // namespace

// The save at the end of a run writes the rows a whole save of the run
// writes, table by table: on a generated run whose best models bring more
// outputs than one statement writes, after a first run (whose outputs the
// file then keeps as they are) and a second. Each model's outputs in the
// file are those the engine handed over, in their order, and the file opened
// again holds the same models.
TEST(RunPresenterEnd, TheEndsSaveWritesWhatAWholeSaveWritesAndTheEnginesOutputs)
{
    if (!std::filesystem::exists(MRVN_BIN_DIR "/templates/FF_1_3.db"))
        MRVN_SAMPLES_NOT_BUILT();
    GeneratedSample sample(3000);
    const std::shared_ptr<core::Run>& run = sample.Run;
    const long training = run->GetDataset(IRun::kTraining)->Rows();
    ASSERT_GT(training, 2 * 998) << "the outputs take several statements";
    {
        Panel panel(RealEngine(), run);
        panel.StopAfter(5);
        for (int i = 0; i < 2; ++i) {
            panel.Presenter.Start();
            panel.Presenter.WaitForSeries();
            ASSERT_TRUE(panel.Messages.empty()) << panel.Messages[0].first.toStdString();
            ASSERT_EQ(panel.Presenter.Runs().back().Code, 0);
        }
    }
    const std::string path = run->Path().toStdString();
    IModelHistory* models = run->Models();
    int withOutputs = 0;
    for (long i = 1; i <= models->Count(); ++i) {
        const auto model = models->Item(i);
        ASSERT_GT(model->ModelId(), 0) << "model " << i << " was saved";
        EXPECT_EQ(OutputsOnDisk(run->Path(), model->ModelId()), model->ResultValues()) << "model " << i;
        if (model->ResultCount() == training)
            ++withOutputs;
    }
    EXPECT_EQ(withOutputs, 2) << "each run's best model brought an output per training record";

    const char* const tables[] = {"Models",       "ModelStats", "ModelSizes", "ModelResults",  "ModelRndConsts",
                                  "ModelsExt",    "ModelItems", "ModelsExt5", "ModelsVarImp", "RunParameters",
                                  "FunctionSet"};
    std::map<std::string, std::vector<std::string>> atEnd;
    for (const char* table : tables)
        atEnd[table] = TableRows(path, table);
    // Another connection touched the file: the next save writes the run
    // whole, every model's outputs again.
    {
        runfile::SqliteDb other(path, runfile::SqliteDb::Mode::ReadWrite);
        other.Exec("CREATE TABLE touched (x); DROP TABLE touched");
    }
    ASSERT_TRUE(run->Save(run->Path(), 0));
    for (const char* table : tables)
        EXPECT_EQ(TableRows(path, table), atEnd[table]) << table;

    // Opened again, the run holds the same models with the same outputs.
    const QString copy = QString::fromStdString((sample.Folder / "reopened.gep").string());
    ASSERT_TRUE(QFile::copy(run->Path(), copy));
    const std::shared_ptr<core::Run> reopened = sample.Open(copy);
    ASSERT_EQ(reopened->Models()->Count(), models->Count());
    for (long i = 1; i <= models->Count(); ++i) {
        const auto before = models->Item(i), after = reopened->Models()->Item(i);
        EXPECT_EQ(after->ModelId(), before->ModelId()) << "model " << i;
        EXPECT_EQ(after->Chromosome(), before->Chromosome()) << "model " << i;
        EXPECT_EQ(after->Constants(), before->Constants()) << "model " << i;
        EXPECT_EQ(after->TrainingFitness(), before->TrainingFitness()) << "model " << i;
        EXPECT_EQ(after->ResultValues(), before->ResultValues()) << "model " << i;
    }
    EXPECT_EQ(reopened->Models()->CurrentModel()->ModelId(), models->CurrentModel()->ModelId());
}
