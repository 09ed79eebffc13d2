/*
 * Tests the rules that turn a series of values into records, and the change that applies new
 * settings to a run. The arithmetic is checked by itself first, then through a fake run whose
 * recorded edits, properties and prompts show the order of an applied, refused or undone change.
 * The last test does the same change on a real run file, once stopped and once completed, and
 * compares the stored tables.
 */
#include "library/foundation/TimeSeriesHelpers.h"
#include "interfaces/MrvnError.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"

#include <gtest/gtest.h>

namespace keys = runfile::keys;

using foundation::TimeSeriesHelpers;

TEST(TimeSeriesHelpers, RecordCountRoundsHalvesToEven)
{
    // The results fit samples - t - e * d: 100 - 10 - 88 * 1 gives 2, and 24 - 4 - 2 * 3 gives 14.
    // Halves go to the even neighbour, so 22.5 gives 22 and 23.5 gives 24. The count is not cut
    // off at zero, as the -100 shows.
    const struct {
        double samples;
        int e;
        int d;
        int t;
        int records;
    } cases[] = {
        {100, 88, 1, 10, 2},    {100, 89, 1, 10, 1}, {25, 10, 2, 0, 5}, {25, 9, 2, 0, 7},
        {100, 200, 1, 0, -100}, {27, 1, 2, 1, 24},   {24, 2, 3, 4, 14}, // 24 values, 4 held back, windows span 7
        {24.5, 2, 1, 0, 22},    {25.5, 2, 1, 0, 24},                    // halves to even
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeSeriesHelpers::ComputeRecordCount(c.samples, c.e, c.d, c.t), c.records)
            << c.samples << " " << c.e << " " << c.d << " " << c.t;
}

TEST(TimeSeriesHelpers, RecordCountErrors)
{
    // A delay of 0 raises here, unlike in the run-based functions below, which answer 0 records.
    EXPECT_THROW(TimeSeriesHelpers::ComputeRecordCount(100, 1, 0, 0), MrvnError);
    try {
        // The count would be about 1e12, far beyond a 32-bit int, so error 6 must come instead of
        // a wrapped number.
        TimeSeriesHelpers::ComputeRecordCount(1e12, 1, 1, 0);
        FAIL() << "no overflow";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 6);
    }
}

TEST(TimeSeriesHelpers, InvalidSettingMessages)
{
    // Indexes 3, 4 and 16 have their own messages; others, such as 5 and 0, get the general one.
    const struct {
        int index;
        const char* message;
    } cases[] = {
        {3, "Invalid Embedding Dimension."},
        {4, "Invalid Delay Time."},
        {16, "Invalid number of Testing Predictions."},
        {5, "Invalid Time Series settings."},
        {0, "Invalid Time Series settings."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeSeriesHelpers::GetInvalidSettingMessage(c.index).toStdString(), c.message) << c.index;
}

#include "FakeRun.h"
#include "library/foundation/UserPromptLib.h"
#include "PromptRecorder.h"

class TimeSeriesRun : public testing::Test {
protected:
    // Sets up a time-series run of 100 values with a training set in slot 1. The presenter stores
    // each prompt and answers 1 at once, so no dialog waits for a click.
    TimeSeriesRun()
    {
        m_run.Category = 2;
        m_run.Params.Put(keys::kTestSamples, 100, kParamLong);
        m_training = std::make_shared<FakeDataSet>();
        m_run.DataSets[1] = m_training;
        foundation::LibraryServices::SetHub(&m_hub); // prompts count as modal windows at the hub
        foundation::UserPromptLib::SetPresenter([this](const QString& prompt, long, const QString&) {
            m_prompts << prompt;
            return 1L;
        });
    }
    // The presenter holds this fixture's address and the services hold its hub, so both must be
    // let go before the members are destroyed.
    ~TimeSeriesRun() override
    {
        foundation::UserPromptLib::ResetPresenter();
        foundation::LibraryServices::SetHub(nullptr);
    }

    WindowCountingHub m_hub;
    FakeRun m_run;
    std::shared_ptr<FakeDataSet> m_training;
    QStringList m_prompts;
};

TEST_F(TimeSeriesRun, TestingModeOnlyForTimeSeriesRuns)
{
    m_run.Params.Put(keys::kTsIsTesting, 1, kParamInteger);
    EXPECT_TRUE(TimeSeriesHelpers::IsTimeSeriesTesting(&m_run));
    EXPECT_FALSE(TimeSeriesHelpers::IsNotTimeSeriesTesting(&m_run));
    // The testing flag is still 1 here; the category alone turns the answer to false.
    m_run.Category = 1;
    EXPECT_FALSE(TimeSeriesHelpers::IsTimeSeriesTesting(&m_run));
    EXPECT_TRUE(TimeSeriesHelpers::IsNotTimeSeriesTesting(&m_run));
    m_run.Category = 2;
    m_run.Params.Put(keys::kTsIsTesting, 0, kParamInteger);
    EXPECT_FALSE(TimeSeriesHelpers::IsTimeSeriesTesting(&m_run));
    m_run.Params.Put(keys::kTsTestSamples, 12, kParamLong);
    EXPECT_EQ(TimeSeriesHelpers::GetTestPredictions(&m_run), 12);
}

TEST_F(TimeSeriesRun, SizeRulesNeverDivideByZero)
{
    // One record is not enough: an embedding of 89 leaves 100 - 10 - 89 = 1 and is invalid, while
    // 88 leaves 2 and is valid. A zero embedding or delay gives 0 records and raises nothing.
    const struct {
        int e;
        int d;
        int t;
        bool valid;
        int records;
    } cases[] = {
        {88, 1, 10, true, 2}, {89, 1, 10, false, 1}, {0, 1, 10, false, 0}, {5, 0, 10, false, 0}, {10, 2, 0, true, 80},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeSeriesHelpers::IsTimeSeriesSizeValid(&m_run, c.e, c.d, c.t), c.valid) << c.e << " " << c.d;
        EXPECT_EQ(TimeSeriesHelpers::GetTimeSeriesRecordCount(&m_run, c.e, c.d, c.t), c.records) << c.e << " " << c.d;
    }
}

TEST_F(TimeSeriesRun, TransformSetsThePropertiesInsideOneEdit)
{
    EXPECT_TRUE(TimeSeriesHelpers::ApplyTimeSeriesTransform(&m_run, 5, 2, 10));
    EXPECT_EQ(m_run.Edits, (std::vector<QString>{"begin", "commit"}));
    // The call passes embedding, delay, testing samples, but the properties are set with the delay
    // last. The comparison fixes this order.
    const std::vector<std::pair<QString, QString>> expected{
        {"EmbeddingDimension", "5"}, {"TestingSamples", "10"}, {"DelayTime", "2"}};
    EXPECT_EQ(m_training->Properties, expected);
    EXPECT_EQ(m_training->FormattedAs, 1);
    EXPECT_EQ(m_run.DataSetSaves, 1);
    EXPECT_TRUE(m_prompts.isEmpty());
}

TEST_F(TimeSeriesRun, ASettingThatLeavesNoRecordIsRefusedWithAMessage)
{
    // 100 - 10 - 90 leaves 0 records. The refusal comes before the edit begins, so there is
    // nothing to cancel.
    EXPECT_FALSE(TimeSeriesHelpers::ApplyTimeSeriesTransform(&m_run, 90, 1, 10));
    EXPECT_EQ(m_prompts, QStringList{"The number of Testing samples is not valid. Please use a lower value."});
    EXPECT_TRUE(m_run.Edits.empty());
    EXPECT_TRUE(m_training->Properties.empty());
}

TEST_F(TimeSeriesRun, AFailedChangeIsUndoneWithoutAMessage)
{
    // The two failures come at different steps: first forming the records fails, so no save is
    // counted, then the save itself fails. Both must end in cancel, never in commit, and show no
    // prompt.
    m_training->FormatResult = false;
    EXPECT_FALSE(TimeSeriesHelpers::ApplyTimeSeriesTransform(&m_run, 5, 2, 10));
    EXPECT_EQ(m_run.Edits, (std::vector<QString>{"begin", "cancel"}));
    EXPECT_EQ(m_run.DataSetSaves, 0);

    m_training->FormatResult = true;
    m_run.FailDataSetSave = true;
    m_run.Edits.clear();
    EXPECT_FALSE(TimeSeriesHelpers::ApplyTimeSeriesTransform(&m_run, 5, 2, 10));
    EXPECT_EQ(m_run.Edits, (std::vector<QString>{"begin", "cancel"}));
    EXPECT_TRUE(m_prompts.isEmpty());
}

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/SqliteDb.h"
#include "support/CancelWhileHeld.h"
#include "support/GeneratedRun.h"
#include "support/MissingSamples.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The records and the values held back of the working file, row by row.
std::vector<double> SeriesTables(const IRun& run)
{
    // Opened read-only, so taking the snapshot can't alter the file being compared.
    runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    std::vector<double> cells;
    for (const char* table : {"TrainingSet", "TimeSeriesTestingSet"}) {
        // A file may lack one of the tables; it then adds no cells.
        if (!db.TableExists(table))
            continue;
        // The fixed row order makes two snapshots comparable cell by cell.
        runfile::SqliteStatement rows(db, std::string("SELECT * FROM \"") + table + "\" ORDER BY row");
        while (rows.Step())
            for (int c = 0; c < rows.ColumnCount(); ++c)
                cells.push_back(rows.GetDouble(c));
    }
    return cells;
}

} // namespace

// On a real time-series run the records are formed behind the wait form: its
// Stop, clicked while the writing runs, answers false and leaves the run and
// its file as they were; the window turns meanwhile; the same change then
// completes.
TEST(TimeSeriesHelpersOnARun, StoppedFromTheWaitFormLeavesTheRunThenTheChangeCompletes)
{
    const QString templatePath = QStringLiteral(MRVN_BIN_DIR "/templates/TS_1_5.db");
    if (!QFileInfo::exists(templatePath))
        MRVN_RUNS_NOT_BUILT("the default runs");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("series.gep"));
    testsupport::WriteGeneratedSeries(30000, 10, 3, templatePath, path);
    core::RunFiles::OpenOptions options;
    options.TempFolder = dir.path();
    const std::shared_ptr<IRun> run = core::RunFiles::OpenRunFile(path, options);
    ASSERT_NE(run, nullptr);
    // Taken before the stopped attempt, so any record written and not undone shows up as a
    // difference.
    const std::vector<double> before = SeriesTables(*run);
    ASSERT_EQ(run->GetDataset(IRun::kTraining)->TerminalCount(), 10);
    const int rows = run->GetDataset(IRun::kTraining)->Rows();

    testsupport::CancelWhileItRuns(
        "the change", foundation::WaitHelpers::ProgressProbe(), testsupport::WaitFormCancel, 1e-9,
        [&] { EXPECT_FALSE(TimeSeriesHelpers::ApplyTimeSeriesTransform(run.get(), 8, 2, 5)); });
    EXPECT_EQ(SeriesTables(*run), before) << "a stopped change wrote records";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->TerminalCount(), 10);
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->Rows(), rows);
    EXPECT_EQ(testsupport::WaitFormCancel(), nullptr) << "the wait form stayed";

    ASSERT_TRUE(TimeSeriesHelpers::ApplyTimeSeriesTransform(run.get(), 8, 2, 5));
    const auto training = run->GetDataset(IRun::kTraining);
    EXPECT_EQ(training->TerminalCount(), 8);
    // 30000 values less 5 held back and 8 * 2 for the windows leave 29979 records.
    EXPECT_EQ(training->Rows(), 30000 - 5 - 16);
    // Record j's inputs lag its response by 16, 14, ... 2 values.
    const std::vector<double> after = SeriesTables(*run);
    EXPECT_NE(after, before);
    // 29979 records of 10 cells and 5 held values of 2 cells make 299800.
    EXPECT_EQ(after.size(), std::size_t(training->Rows()) * 10 + 5 * 2); // 9 values and the id; 5 held and ids
    // Neighbouring inputs are 2 values apart, so input 1 of record 0 equals input 0 of record 2.
    // Column 8 is the response, 16 values after the first input, which is input 0 of record 16.
    EXPECT_DOUBLE_EQ(training->GetItem(1, 0), training->GetItem(0, 1 * 2));
    EXPECT_DOUBLE_EQ(training->GetItem(8, 0), training->GetItem(0, 16));
}
