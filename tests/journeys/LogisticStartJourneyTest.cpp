// START on a logistic regression run of 100,000 records with models: the
// run's stored analysis, which START removes, is nothing here, so the
// working file is not written behind the run's back and the saves around
// the run keep the models' stored outputs instead of writing them all again
// (a million rows a model on a large run). STOP pressed while it evolves
// ends the run, the window turning meanwhile; a second run goes to its end
// the same way.
#include "JourneyFixture.h"

#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/ctlRun.h"
#include "platform/core/runfile/SqliteDb.h"
#include "shell/BaseChild.h"
#include "support/EventLoopProbes.h"
#include "support/GeneratedRun.h"


namespace journeys {
namespace {

constexpr int kRecords = 100000;

// The records of the run.
testsupport::GeneratedRun Records()
{
    testsupport::GeneratedRun spec;
    spec.Records = kRecords;
    spec.Inputs = 4;
    spec.Seed = 57;
    spec.Classes = true;
    spec.Logistic = true;
    spec.Source = QStringLiteral("start.csv");
    spec.Response = [](const std::vector<double>& x) { return x[0] + 0.5 * x[1] - x[2] > 0 ? 1.0 : 0.0; };
    return spec;
}

// Adds to the run a table that counts the stored outputs deleted from its
// file by anyone: the run's own connections included.
void CountDeletedOutputs(const QString& path)
{
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
    db.Exec("CREATE TABLE JourneyDeletedOutputs (Rows INTEGER)");
    db.Exec("INSERT INTO JourneyDeletedOutputs VALUES (0)");
    db.Exec("CREATE TRIGGER JourneyCountDeletes AFTER DELETE ON ModelResults BEGIN "
            "UPDATE JourneyDeletedOutputs SET Rows = Rows + 1; END");
}

long long Count(const QString& path, const char* query)
{
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto statement = db.Prepare(query);
    return statement.Step() ? statement.GetInt64(0) : -1;
}

long long DeletedOutputs(const QString& path)
{
    return Count(path, "SELECT Rows FROM JourneyDeletedOutputs");
}

class LogisticStartJourney : public JourneyFixture {};

TEST_F(LogisticStartJourney, StartKeepsTheStoredOutputsOfTheModelsAndStopEndsTheRun)
{
    const QString path = WriteGeneratedRun(QStringLiteral("logistic-start.gep"), Records(), "FF_1_3.db");
    CountDeletedOutputs(path);
    shell::BaseChild* window = OpenFile(path);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    const auto run = RunOf(window);
    ASSERT_NE(run, nullptr);
    const QString working = run->Path();
    ASSERT_TRUE(Evolve(window, QStringLiteral("3")));
    const long models = run->Models()->Count();
    ASSERT_GT(models, 0);
    const long long stored = Count(working, "SELECT COUNT(*) FROM ModelResults");
    ASSERT_GE(stored, kRecords / 2) << "the models' outputs are in the working file";
    const long long deleted = DeletedOutputs(working);

    // START, then STOP once the run shows a model; the window turns all along.
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    SetGenerations(*panel, QStringLiteral("100000000"));
    testsupport::TurnCounter probe;
    ASSERT_TRUE(StartAndWaitForModel(window));
    EXPECT_GT(probe.Turns, 0);
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStop")));
    ASSERT_TRUE(WaitForRunEnd(window, 60000));
    probe.Finish();
    EXPECT_FALSE(panel->Presenter().SeriesActive());
    EXPECT_GE(run->Models()->Count(), models);
    EXPECT_EQ(DeletedOutputs(working), deleted) << "the outputs the file held were written again";
    EXPECT_GE(Count(working, "SELECT COUNT(*) FROM ModelResults"), stored);

    // Once more, to the run's end.
    ASSERT_TRUE(Evolve(window, QStringLiteral("3")));
    EXPECT_EQ(DeletedOutputs(working), deleted) << "the outputs the file held were written again";
    EXPECT_TRUE(ClickButton(window, QStringLiteral("cmdStart"))) << "the Run panel answers after the runs";
    EXPECT_TRUE(ClickButton(window, QStringLiteral("cmdStop")));
    EXPECT_TRUE(WaitForRunEnd(window, 60000));
}

} // namespace
} // namespace journeys
