// Scoring the records of a database table (an SQLite file) with the model of
// a run of 100,000 records, through the real main window: the Scoring
// panel's Stop pressed while the records are scored, after the first batch,
// half-way and after the last, writes the header and the records scored so
// far (in place of a file already there, as the user agreed at Start),
// leaves the run and its files as they were and the window answering; then
// the same scoring runs to its end and writes an output for every record,
// the same outputs as the records scored from a text file, and those of each
// stopped file are its first ones.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/datasel/DataSelector.h"
#include "library/datasel/DataTree.h"
#include "library/scoring/ScoringPresenter.h"
#include "library/scoring/ctlScoring.h"
#include "platform/core/runfile/SqliteDb.h"
#include "shell/BaseChild.h"
#include "support/GeneratedRun.h"
#include "support/ScoringAnswers.h"

#include <QFile>
#include <QPushButton>
#include <QTabWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
// The records the generated run trains on (the rest validate): the records
// of the table.
constexpr long kTraining = kRecords - kRecords / 10;

// The last field of each line of a file, the first line passed over.
QStringList Outputs(const QString& path, QChar separator)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList outputs;
    file.readLine();
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty())
            outputs << line.section(separator, -1);
    }
    return outputs;
}

// Holds the scoring's thread after the batch that reaches `at` records
// until the window's thread let it go, so that the Stop lands there.
class BatchHold {
public:
    explicit BatchHold(long at) : m_at(at) {}
    ~BatchHold() { Release(); }
    BatchHold(const BatchHold&) = delete;
    BatchHold& operator=(const BatchHold&) = delete;

    void Reached(long records)
    {
        if (records < m_at || Held.exchange(true))
            return;
        std::unique_lock lock(m_mutex);
        m_released.wait_for(lock, std::chrono::seconds(60), [this] { return m_free; });
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_free = true;
        }
        m_released.notify_all();
    }
    std::atomic<bool> Held{false};

private:
    long m_at;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_free = false;
};

class ScoringDatabaseStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        testsupport::GeneratedRun spec;
        spec.Records = kRecords;
        spec.Seed = 37;
        spec.Source = QStringLiteral("scored.csv");
        spec.Response = [](const std::vector<double>& x) { return x[0] * x[1] - x[2] + x[4]; };
        s_run = Folder() + QStringLiteral("/scored.gep");
        const wizard::NewRunData run =
            testsupport::WriteGeneratedRun(spec, QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), s_run);
        s_inputs = Folder() + QStringLiteral("/scored-inputs.csv");
        ASSERT_TRUE(testsupport::WriteInputs(run.Training, s_inputs, 17));
        // The table: a record number first, the inputs, the response last.
        s_database = Folder() + QStringLiteral("/records.db");
        QFile::remove(s_database);
        runfile::SqliteDb db(QFile::encodeName(s_database).toStdString(), runfile::SqliteDb::Mode::Create);
        const std::size_t inputs = run.Training.Columns.size() - 1;
        std::string create = "CREATE TABLE records (id INTEGER", insert = "INSERT INTO records VALUES (?";
        for (std::size_t c = 0; c <= inputs; ++c) {
            create += ", " + runfile::QuoteIdentifier(run.Training.Columns[c].Label.toStdString()) + " REAL";
            insert += ", ?";
        }
        db.Exec(create + ")");
        db.Begin();
        auto statement = db.Prepare(insert + ")");
        for (int r = 0; r < run.Training.Rows; ++r) {
            statement.Bind(1, r + 1);
            for (std::size_t c = 0; c <= inputs; ++c)
                statement.Bind(int(c) + 2, run.Training.Columns[c].Values[std::size_t(r)]);
            statement.Run();
            statement.Reset();
        }
        db.Commit();
    }

protected:
    static QString s_run, s_inputs, s_database;
};

QString ScoringDatabaseStopJourney::s_run;
QString ScoringDatabaseStopJourney::s_inputs;
QString ScoringDatabaseStopJourney::s_database;

// Where the Stop is pressed, and whether an output file is there before.
struct StopPoint {
    const char* Name;
    long AfterRecords;
    bool OutputThere;
};

TEST_F(ScoringDatabaseStopJourney, StoppedKeepsTheRecordsScoredAndLeavesTheRunAsItWasThenScoresEveryRecord)
{
    shell::BaseChild* window = OpenFile(s_run);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("3"))) << "the generated run did not evolve";
    const auto run = RunOf(window);
    ASSERT_GT(run->Models()->Count(), 0);
    ASSERT_TRUE(ShowView(window, QStringLiteral("Scoring")));
    auto* panel = qobject_cast<scoring::ctlScoring*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    scoring::ScoringPresenter& presenter = panel->Presenter();
    QStringList told;
    const QString output = Folder() + QStringLiteral("/db-scores.txt");
    testsupport::AnswerScoring(*panel, told, output, scoring::sourcetab::kDatabases);
    QString error;
    ASSERT_TRUE(panel->Tree()->OpenDatabase(s_database, error)) << error.toStdString();
    const auto training = run->GetDataset(IRun::kTraining);
    QStringList inputs;
    for (int c = 0; c < training->TerminalCount(); ++c)
        inputs << training->GetLabel(c);
    ASSERT_TRUE(panel->Tree()->ChooseTable(QStringLiteral("records"), inputs));
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdFileOutput")));
    auto* stop = panel->findChild<QPushButton*>(QStringLiteral("cmdStop"));
    ASSERT_NE(stop, nullptr);
    const QByteArray userFile = Checksum(s_run);
    const QByteArray database = Checksum(s_database);
    const long models = run->Models()->Count();
    const long current = run->Models()->CurrentIndex();
    const QByteArray earlierOutput = "an earlier output\r\n";
    const QString header = inputs.join(u' ') + QStringLiteral(" OUTPUT");
    // The outputs each stop kept.
    std::vector<QStringList> kept;

    const StopPoint points[] = {
        {"after the first batch", 1, false},
        {"half-way", kTraining / 2, true},
        {"after the last batch", kTraining, true},
    };
    for (const StopPoint& point : points) {
        SCOPED_TRACE(point.Name);
        QFile::remove(output);
        if (point.OutputThere) {
            QFile earlier(output);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write(earlierOutput);
        }
        BatchHold hold(point.AfterRecords);
        presenter.BatchObserver = [&](long records) { hold.Reached(records); };
        ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
        ASSERT_TRUE(presenter.Running());
        ASSERT_TRUE(Shell().WaitFor([&] { return hold.Held.load(); }, 120000)) << "the scoring never got there";
        EXPECT_TRUE(stop->isEnabled()) << "the panel's Stop is grey while it scores";
        EXPECT_TRUE(ClickButton(window, QStringLiteral("cmdStop")));
        hold.Release();
        ASSERT_TRUE(Shell().WaitFor([&] { return !presenter.Running(); }, 60000)) << "Stop did not end the scoring";
        presenter.BatchObserver = nullptr;
        EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
        EXPECT_TRUE(presenter.LastOutcome().Stopped);
        EXPECT_FALSE(presenter.LastOutcome().Completed);
        const long records = presenter.LastOutcome().Records;
        EXPECT_GE(records, point.AfterRecords);
        // The header and every record scored before the stop, an earlier file replaced.
        QFile written(output);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the stop left no output file";
        EXPECT_EQ(QString::fromUtf8(written.readLine()).trimmed(), header);
        written.close();
        kept.push_back(Outputs(output, u' '));
        EXPECT_EQ(kept.back().size(), records);
        EXPECT_EQ(presenter.Legend,
                  QStringLiteral("Stopped after %1 records; %1 evaluated and saved to file.")
                      .arg(QLocale().toString(qlonglong(records))));
        EXPECT_FALSE(stop->isEnabled());
        EXPECT_TRUE(Button(window, QStringLiteral("cmdStart"))->isEnabled());
        EXPECT_EQ(run->Models()->Count(), models);
        EXPECT_EQ(run->Models()->CurrentIndex(), current);
        EXPECT_EQ(Checksum(s_run), userFile) << "the stop changed the run's file";
        EXPECT_EQ(Checksum(s_database), database) << "the scoring changed its source";
        EXPECT_TRUE(Shell().MenuReachable(cmd::kPartitionDataSets)) << "the window does not answer";
    }

    // Started again, it scores every record of the table.
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    ASSERT_TRUE(Shell().WaitFor([&] { return !presenter.Running(); }, 120000));
    ASSERT_TRUE(presenter.LastOutcome().Completed) << presenter.LastOutcome().Error.toStdString();
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    EXPECT_EQ(presenter.LastOutcome().Records, kTraining);
    EXPECT_EQ(presenter.SampleNo.trimmed(), QLocale().toString(qlonglong(kTraining)));
    const QStringList fromTable = Outputs(output, u' ');
    ASSERT_EQ(fromTable.size(), kTraining);
    for (const QStringList& stopped : kept)
        EXPECT_TRUE(stopped == fromTable.mid(0, stopped.size())) << "a stopped file's outputs are not the first ones";

    // The same records from the text file: the same outputs, in the same
    // order.
    const QString fromText = Folder() + QStringLiteral("/text-scores.txt");
    QFile::remove(fromText);
    panel->AskOutputPathHook = [&] { return fromText; };
    panel->findChild<QTabWidget*>(QStringLiteral("tcMain"))->setCurrentIndex(scoring::sourcetab::kTextFiles);
    ASSERT_TRUE(panel->Selector()->ChooseFile(s_inputs));
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdFileOutput")));
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    ASSERT_TRUE(Shell().WaitFor([&] { return !presenter.Running(); }, 120000));
    ASSERT_TRUE(presenter.LastOutcome().Completed) << presenter.LastOutcome().Error.toStdString();
    EXPECT_EQ(Outputs(fromText, u' '), fromTable);
    EXPECT_EQ(Checksum(s_run), userFile) << "the user's file changed without a save";
}

} // namespace
} // namespace journeys
