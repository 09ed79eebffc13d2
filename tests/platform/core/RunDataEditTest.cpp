// The run's data preparation members on a small prepared run: categories,
// classes, missing values and statistics, inside and outside a data edit.
#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetEdit.h"
#include "interfaces/IDataSetTransform.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "platform/core/Run.h"
#include "platform/core/RunParameters.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/SqliteInterrupt.h"
#include "support/AskEvery.h"
#include "support/FileDigest.h"
#include "support/PreparedRunFixture.h"
#include "support/WriteLock.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

namespace {

using prepfixture::PreparedRun;

std::vector<double> Column(IRun& run, int set, int column)
{
    std::vector<double> values;
    const auto data = run.GetDataset(set);
    for (int r = 0; r < data->Rows(); ++r)
        values.push_back(data->GetItem(column, r));
    return values;
}

TEST(RunDataEdit, CategoriesOfACategoricalAndOfANumericColumn)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    EXPECT_EQ(std::vector<int>{1}, run.CategoryMaps());
    EXPECT_TRUE(run.IsCategorical(1));
    EXPECT_FALSE(run.IsCategorical(0));
    const auto colours = run.CategoryMap(1);
    ASSERT_EQ(3u, colours.size());
    EXPECT_EQ("red", colours[0].Representation.toStdString());
    EXPECT_EQ(1.0, colours[0].Mapping);
    EXPECT_EQ(3, colours[0].Count);
    EXPECT_EQ("blue", colours[2].Representation.toStdString());
    // A column without categories lists its distinct values.
    const auto x = run.CategoryMap(0);
    ASSERT_EQ(8u, x.size());
    EXPECT_EQ("0", x[0].Representation.toStdString());
    EXPECT_EQ("8", x[7].Representation.toStdString());
}

TEST(RunDataEdit, SwappedCategoriesKeepTheirRecordsApartAndCommit)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    run.BeginDataEdit();
    // red 1 -> 2 while green still stands for 2, then green 2 -> 1.
    run.SetCategoryValue(QStringLiteral("d1"), QStringLiteral("red"), 2);
    run.SetCategoryValue(QStringLiteral("d1"), QStringLiteral("green"), 1);
    run.CommitDataEdit();
    EXPECT_EQ((std::vector<double>{2, 1, 3, 2, 1, 2}), Column(run, IRun::kTraining, 1));
    EXPECT_EQ((std::vector<double>{3, 1}), Column(run, IRun::kValidation, 1));
    EXPECT_EQ("red", run.CategoryMap(1)[0].Representation.toStdString());
    EXPECT_EQ(2.0, run.CategoryMap(1)[0].Mapping);
    EXPECT_EQ(1.0, run.CategoryMap(1)[1].Mapping);
}

TEST(RunDataEdit, CancelUndoesEveryChangeAndASecondCancelDoesNoHarm)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    run.BeginDataEdit();
    run.SetCategoryValue(QStringLiteral("d1"), QStringLiteral("blue"), 9);
    run.SetMissingMapping(0, QStringLiteral("?"), 42, IDataSetTransform::kUserDefined);
    run.ApplyMissingMapping(0);
    run.CancelDataEdit();
    run.CancelDataEdit();
    EXPECT_EQ((std::vector<double>{1, 2, 3, 1, 2, 1}), Column(run, IRun::kTraining, 1));
    EXPECT_EQ(0.0, run.GetDataset(IRun::kTraining)->GetItem(0, 2));
    EXPECT_EQ(0.0, run.MissingValues(0).at(0).Value);
    EXPECT_EQ(3.0, run.CategoryMap(1).at(2).Mapping);
}

TEST(RunDataEdit, UnknownCategoriesAndColumnsAreRefused)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    EXPECT_ANY_THROW(run.SetCategoryValue(QStringLiteral("d1"), QStringLiteral("purple"), 4));
    EXPECT_ANY_THROW(run.SetCategoryValue(QStringLiteral("colour"), QStringLiteral("red"), 4));
    EXPECT_ANY_THROW(run.SetMissingMapping(0, QStringLiteral("NA"), 4, IDataSetTransform::kUserDefined));
    EXPECT_ANY_THROW(run.SetMissingMapping(0, QStringLiteral("?"), 4, 9));
}

TEST(RunDataEdit, MissingValuesAreReplacedInTheRecordsThatMissedThem)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    EXPECT_EQ(std::vector<int>{0}, run.MissingMappings());
    ASSERT_EQ(1u, run.MissingValues(0).size());
    EXPECT_EQ("?", run.MissingValues(0)[0].Representation.toStdString());
    EXPECT_EQ(1, run.MissingInfo(0));
    // The average of the values brought in, without the missing one: 33 / 7.
    const double average = run.GetColumnStatistic(0, QStringLiteral("Average"));
    EXPECT_DOUBLE_EQ(33.0 / 7.0, average);
    run.SetMissingMapping(0, QStringLiteral("?"), average, IDataSetTransform::kAverage);
    run.ApplyMissingMapping(0);
    EXPECT_EQ((std::vector<double>{1, 2, average, 4, 5, 6}), Column(run, IRun::kTraining, 0));
    EXPECT_EQ((std::vector<double>{7, 8}), Column(run, IRun::kValidation, 0));
    EXPECT_EQ(IDataSetTransform::kAverage, run.MissingValues(0)[0].Type);
}

struct StatisticCase {
    const char* Name;
    double Expected;
};

TEST(RunDataEdit, ColumnStatisticsLeaveOutMissingValues)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    // x without the missing record: 1 2 4 5 6 7 8.
    const StatisticCase cases[] = {
        {"Average", 33.0 / 7.0}, {"Median", 5}, {"MidRange", 4.5}, {"Minimum", 1}, {"Maximum", 8},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.Expected, run.GetColumnStatistic(0, QString::fromLatin1(c.Name))) << c.Name;
    EXPECT_ANY_THROW(run.GetColumnStatistic(0, QStringLiteral("Mode")));
}

// The figures of GetColumnStatistic, each of a column read once.
struct FigureCase {
    const char* Name;
    double ColumnFigures::*Figure;
};

const FigureCase kFigures[] = {
    {"Minimum", &ColumnFigures::Minimum}, {"Maximum", &ColumnFigures::Maximum},   {"Average", &ColumnFigures::Average},
    {"Median", &ColumnFigures::Median},   {"MidRange", &ColumnFigures::Midrange},
};

struct FiguresReadCase {
    const char* Name;
    // The run keeps no original data: the training set's values stand in.
    bool DropOriginalData;
};

TEST(RunDataEdit, ColumnFiguresReadOnAnotherThreadEqualThoseOfTheColumnStatistics)
{
    const FiguresReadCase cases[] = {{"from the original data", false}, {"from the training set", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PreparedRun prepared;
        auto& run = *prepared.Run;
        if (c.DropOriginalData) {
            runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
            db.Exec("DROP TABLE OriginalData");
        }
        const std::vector<int> columns = {0, 1, 2};
        std::unique_ptr<IColumnFiguresRead> read = run.BeginColumnFigures(columns);
        ASSERT_NE(read, nullptr);
        std::vector<double> shares;
        bool whole = false;
        std::thread reader([&] { whole = read->Read([&](double share) { shares.push_back(share); }, {}); });
        reader.join();
        ASSERT_TRUE(whole);
        ASSERT_FALSE(shares.empty());
        EXPECT_EQ(shares.back(), 1.0);
        const std::vector<ColumnFigures> figures = read->Figures();
        ASSERT_EQ(figures.size(), columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            for (const FigureCase& f : kFigures)
                EXPECT_EQ(figures[i].*f.Figure, run.GetColumnStatistic(columns[i], QString::fromLatin1(f.Name)))
                    << "column " << columns[i] << ", " << f.Name;
        // x: 1 2 4 5 6 7 8 brought in; 1 2 0 4 5 6 in the training set.
        EXPECT_EQ(figures[0].Average, c.DropOriginalData ? 18.0 / 6.0 : 33.0 / 7.0);
    }
}

TEST(RunDataEdit, ColumnFiguresAreReadInOneGoWhileTheRunWritesAndAStoppedReadKeepsNothing)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    run.BeginDataEdit();
    run.SetMissingMapping(0, QStringLiteral("?"), 3.0, IDataSetTransform::kUserDefined);
    EXPECT_EQ(run.BeginColumnFigures({0}), nullptr) << "another connection would not see the edit";
    EXPECT_EQ(run.GetColumnFigures(0).Median, 5.0);
    run.CancelDataEdit();

    // Stopped at the first question, and after the first of two columns.
    for (const int questions : {0, 1}) {
        SCOPED_TRACE(questions);
        std::unique_ptr<IColumnFiguresRead> read = run.BeginColumnFigures({0, 1});
        ASSERT_NE(read, nullptr);
        double told = 0.0;
        EXPECT_FALSE(read->Read([&](double share) { told = share; }, [&] { return questions > 0 && told < 0.5; }));
        EXPECT_TRUE(read->Figures().empty());
    }
}

// Statistics stored with the run that no longer describe its data sets are
// dropped: they are worked out from the data sets again.
TEST(RunDataEdit, ForgottenStatisticsAreWorkedOutFromTheDataSets)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    ASSERT_TRUE(run.SaveStatistics());
    {
        runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("UPDATE DataSetStatistics SET Centroid = 99 WHERE DataSetId = 1 AND ColumnIndex = 0");
    }
    EXPECT_EQ(run.GetDataSetStatistic(IRun::kTraining, 0, QStringLiteral("Centroid")), 99.0);
    run.ForgetStatistics();
    // x in training: 1 2 0 4 5 6.
    EXPECT_DOUBLE_EQ(run.GetDataSetStatistic(IRun::kTraining, 0, QStringLiteral("Centroid")), 3.0);
    run.ForgetStatistics(); // nothing stored: nothing to drop
}

TEST(RunDataEdit, ClassCountsOfATrainingColumn)
{
    PreparedRun prepared;
    double low = 0, high = 0, average = 0, median = 0, midrange = 0;
    // Training x as held: 1 2 0 4 5 6.
    prepared.Run->GetClassCounts(0, IRun::kTraining, low, high, average, median, midrange);
    EXPECT_EQ(0, low);
    EXPECT_EQ(6, high);
    EXPECT_DOUBLE_EQ(3, average);
    EXPECT_DOUBLE_EQ(3, median);
    EXPECT_DOUBLE_EQ(3, midrange);
    EXPECT_EQ(1.0, prepared.Run->MajorityClass(1)); // red, 3 of 6
}

TEST(RunDataEdit, TheResponseOfAClassificationRunMustStandForZeroAndOne)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    QString message;
    EXPECT_TRUE(run.ApplyMapping(message));
    run.BeginDataEdit();
    run.SetCategoryValue(QStringLiteral("d2"), QStringLiteral("1"), 2);
    EXPECT_FALSE(run.ApplyMapping(message));
    EXPECT_FALSE(message.isEmpty());
    run.CancelDataEdit();

    PreparedRun regression(0);
    regression.Run->SetCategoryValue(QStringLiteral("d2"), QStringLiteral("1"), 2);
    EXPECT_TRUE(regression.Run->ApplyMapping(message));
}

TEST(RunDataEdit, PositiveClassAndTheLastMerge)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    EXPECT_EQ("1", run.PositiveClass().toStdString());
    EXPECT_EQ("1", run.GetColumnCategories(2).toStdString());
    EXPECT_TRUE(run.GetColumnCategories(1).isEmpty());
    run.SetPositiveClass(QStringLiteral("blue"));
    QString last;
    double positive = 0, negative = 1;
    run.MergeClasses(last, positive, negative);
    EXPECT_EQ("blue", last.toStdString());
    EXPECT_EQ(1.0, positive);
    EXPECT_EQ(0.0, negative);
}

TEST(RunDataEdit, ValidationSetRemovedAndLoadedAgain)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    run.RemoveDataSet(IRun::kValidation);
    EXPECT_FALSE(run.HasTestingSet());
    run.LoadDataSet(IRun::kValidation);
    EXPECT_FALSE(run.HasTestingSet()) << "the table went with the set";
    EXPECT_ANY_THROW(run.RemoveDataSet(IRun::kTraining));
}

TEST(RunDataEdit, StoredStatisticsAreReadBackAndComputedWhenAbsent)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    EXPECT_DOUBLE_EQ(3.0, run.GetDataSetStatistic(IRun::kTraining, 0, QStringLiteral("Centroid")));
    ASSERT_TRUE(run.SaveStatistics());
    EXPECT_DOUBLE_EQ(6.0, run.GetDataSetStatistic(IRun::kTraining, 0, QStringLiteral("Maximum")));
    EXPECT_DOUBLE_EQ(7.5, run.GetDataSetStatistic(IRun::kValidation, 0, QStringLiteral("Centroid")));
    EXPECT_ANY_THROW(run.GetDataSetStatistic(IRun::kTraining, 0, QStringLiteral("Centroid; DROP TABLE Models")));
}

// ------------------------------------------------ the ends of a data edit

using testsupport::FileDigest;

// What the file holds as another connection reads it: x of the training set.
std::vector<double> TrainingXInFile(const QString& path)
{
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto s = db.Prepare("SELECT d0 FROM TrainingSet ORDER BY row");
    std::vector<double> values;
    while (s.Step())
        values.push_back(s.GetDouble(0));
    return values;
}

struct UndoCase {
    const char* Name;
    // Read the data sets again inside the edit, after its writes.
    bool ReadInside;
};

// An edit that wrote the file alone is rolled back without the data sets
// being read again: the run holds the very sets it held. One that had them
// read (they told the edit's values) has them read again.
TEST(RunDataEdit, AnEditUndoneInTheFileKeepsTheDataSetsUnlessItHadThemRead)
{
    const UndoCase cases[] = {{"the file written alone", false}, {"the data sets read inside", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PreparedRun prepared;
        auto& run = *prepared.Run;
        const auto training = run.GetDataset(IRun::kTraining);
        const QByteArray before = FileDigest(run.Path());
        run.SetChanged(false);
        run.BeginDataEdit();
        run.SetCategoryValue(QStringLiteral("d1"), QStringLiteral("blue"), 9);
        run.SetMissingMapping(0, QStringLiteral("?"), 42, IDataSetTransform::kUserDefined);
        run.ApplyMissingMapping(0);
        if (c.ReadInside) {
            run.ReloadDataSets();
            ASSERT_EQ(42.0, run.GetDataset(IRun::kTraining)->GetItem(0, 2));
        }
        run.UndoDataEditInFile();
        run.UndoDataEditInFile();
        EXPECT_EQ((std::vector<double>{1, 2, 0, 4, 5, 6}), Column(run, IRun::kTraining, 0));
        EXPECT_EQ((std::vector<double>{1, 2, 3, 1, 2, 1}), Column(run, IRun::kTraining, 1));
        EXPECT_EQ(run.GetDataset(IRun::kTraining) == training, !c.ReadInside);
        EXPECT_EQ(0.0, run.MissingValues(0).at(0).Value);
        EXPECT_EQ(FileDigest(run.Path()), before);
        EXPECT_FALSE(run.Changed()) << "the undone edit left the run marked changed";
        EXPECT_NO_THROW(run.BeginDataEdit()) << "the edit was left open";
        run.CancelDataEdit();
    }
}

// Kept in the file, the edit is there for every connection; the run reads
// its data sets when it is asked to.
TEST(RunDataEdit, AnEditKeptInTheFileLeavesTheReadingToTheCaller)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    const auto training = run.GetDataset(IRun::kTraining);
    run.SetChanged(false);
    run.BeginDataEdit();
    run.SetMissingMapping(0, QStringLiteral("?"), 42, IDataSetTransform::kUserDefined);
    run.ApplyMissingMapping(0);
    run.KeepDataEditInFile();
    EXPECT_TRUE(run.Changed());
    EXPECT_EQ(run.GetDataset(IRun::kTraining), training) << "the data sets were read at the commit";
    EXPECT_EQ((std::vector<double>{1, 2, 42, 4, 5, 6}), TrainingXInFile(run.Path()));
    run.ReloadDataSets();
    EXPECT_EQ((std::vector<double>{1, 2, 42, 4, 5, 6}), Column(run, IRun::kTraining, 0));
    EXPECT_NO_THROW(run.BeginDataEdit()) << "the edit was left open";
    run.CancelDataEdit();
}

// Whatever marks the run changed also tells whoever shows the mark (the tab's
// and the title's "*"), and an undone edit takes the mark back the same way.
TEST(RunDataEdit, EveryChangeOfTheMarkIsTold)
{
    struct Case {
        const char* Name;
        std::function<void(core::Run&)> Change;
        bool Marked;
    };
    const Case cases[] = {
        {"data sets changed", [](core::Run& run) { run.NotifyDataSetsChanged(); }, true},
        {"validation set deleted", [](core::Run& run) { run.DeleteValidationSet({}, {}); }, true},
        {"records deleted", [](core::Run& run) { run.DeleteRecords({1}, {}, {}); }, true},
        {"edit kept in the file",
         [](core::Run& run) {
             run.BeginDataEdit();
             run.SetMissingMapping(0, QStringLiteral("?"), 42, IDataSetTransform::kUserDefined);
             run.ApplyMissingMapping(0);
             run.KeepDataEditInFile();
         },
         true},
        {"edit undone",
         [](core::Run& run) {
             run.BeginDataEdit();
             run.SetMissingMapping(0, QStringLiteral("?"), 42, IDataSetTransform::kUserDefined);
             run.ApplyMissingMapping(0);
             run.UndoDataEditInFile();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PreparedRun prepared;
        auto& run = *prepared.Run;
        run.SetChanged(false);
        // The mark as a listener shows it: what the run said when it last told.
        bool shown = false;
        QObject::connect(&run, &core::Run::Retitled, [&] { shown = run.Changed(); });
        c.Change(run);
        EXPECT_EQ(run.Changed(), c.Marked);
        EXPECT_EQ(shown, c.Marked) << "the mark changed without a word";
    }
}

// The data sets read again on another thread: stopped at the first or the
// last question of the reading, the run keeps the ones it holds and Adopt
// tells the stop; read to the end, the run takes the file's records.
TEST(RunDataEdit, DataSetsReadAgainAndStoppedKeepTheOnesTheRunHolds)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    const auto training = run.GetDataset(IRun::kTraining);
    run.BeginDataEdit();
    run.SetMissingMapping(0, QStringLiteral("?"), 42, IDataSetTransform::kUserDefined);
    run.ApplyMissingMapping(0);
    run.KeepDataEditInFile();
    ASSERT_EQ((std::vector<double>{1, 2, 0, 4, 5, 6}), Column(run, IRun::kTraining, 0));
    const auto readAsking = [&run](const std::function<bool()>& goOn) {
        std::unique_ptr<IDataSetsRead> read = run.BeginReloadDataSets();
        EXPECT_NE(read, nullptr);
        if (read)
            std::thread([&] { read->ReadUnlessStopped(goOn); }).join();
        return read;
    };
    std::atomic<int> questions{0};
    const auto counted = readAsking([&] {
        ++questions;
        return true;
    });
    ASSERT_GT(questions.load(), 0);
    for (const int stopAt : {1, questions.load()}) {
        SCOPED_TRACE(stopAt);
        std::atomic<int> asked{0};
        std::unique_ptr<IDataSetsRead> read = readAsking([&] { return ++asked < stopAt; });
        ASSERT_NE(read, nullptr);
        try {
            read->Adopt();
            ADD_FAILURE() << "a stopped reading was taken";
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), runfile::kReadStopped);
        }
        EXPECT_EQ(run.GetDataset(IRun::kTraining), training);
        EXPECT_EQ((std::vector<double>{1, 2, 0, 4, 5, 6}), Column(run, IRun::kTraining, 0));
    }
    ASSERT_NE(counted, nullptr);
    counted->Adopt();
    EXPECT_EQ((std::vector<double>{1, 2, 42, 4, 5, 6}), Column(run, IRun::kTraining, 0));
}

// ------------------------------------------ missing values off the thread

const std::vector<IDataSetTransform::MissingChange> kMedianOfX = {
    {0, QStringLiteral("?"), 5.0, IDataSetTransform::kMedian}};

TEST(RunDataEdit, MissingValuesMappedOnAnotherThreadAreInTheFileAndTheDataSets)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    run.SetChanged(false);
    std::unique_ptr<IDataSetsWrite> write = run.BeginMissingMappings(kMedianOfX);
    ASSERT_NE(write, nullptr);
    std::vector<double> shares;
    bool written = false;
    std::thread writer([&] { written = write->Write([&](double share) { shares.push_back(share); }, {}); });
    writer.join();
    ASSERT_TRUE(written);
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);
    // In the file before the run takes them.
    EXPECT_EQ((std::vector<double>{1, 2, 5, 4, 5, 6}), TrainingXInFile(run.Path()));
    EXPECT_EQ(0.0, run.GetDataset(IRun::kTraining)->GetItem(0, 2));
    write->Adopt();
    EXPECT_EQ((std::vector<double>{1, 2, 5, 4, 5, 6}), Column(run, IRun::kTraining, 0));
    EXPECT_EQ((std::vector<double>{7, 8}), Column(run, IRun::kValidation, 0));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 1, 2, 1}), Column(run, IRun::kTraining, 1));
    ASSERT_EQ(1u, run.MissingValues(0).size());
    EXPECT_EQ(5.0, run.MissingValues(0)[0].Value);
    EXPECT_EQ(IDataSetTransform::kMedian, run.MissingValues(0)[0].Type);
    EXPECT_TRUE(run.Changed());
}

TEST(RunDataEdit, MissingValuesAreNotMappedOffTheThreadWhileTheRunWrites)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    run.BeginDataEdit();
    EXPECT_EQ(run.BeginMissingMappings(kMedianOfX), nullptr) << "another connection would wait for the edit";
    run.CancelDataEdit();
    EXPECT_NE(run.BeginMissingMappings(kMedianOfX), nullptr);
}

// A mapping that fails writes nothing and tells why on Adopt.
TEST(RunDataEdit, AFailedMappingOffTheThreadLeavesTheFileAsItWas)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    const QByteArray before = FileDigest(run.Path());
    const auto training = run.GetDataset(IRun::kTraining);
    // The first change is recorded before the second is refused.
    std::unique_ptr<IDataSetsWrite> write = run.BeginMissingMappings(
        {{0, QStringLiteral("?"), 5.0, IDataSetTransform::kMedian}, {0, QStringLiteral("NA"), 1.0, 0}});
    ASSERT_NE(write, nullptr);
    EXPECT_FALSE(write->Write({}, {}));
    EXPECT_THROW(write->Adopt(), MrvnError);
    EXPECT_EQ(FileDigest(run.Path()), before);
    EXPECT_EQ(run.GetDataset(IRun::kTraining), training);
    EXPECT_EQ(0.0, run.MissingValues(0).at(0).Value);
}

using testsupport::AskEvery;

// Stopped anywhere before its commit (at the k-th of the N questions a
// whole mapping asks: after the recording, after each statement writing the
// records, and every few steps of SQLite's while the data sets are read
// back), the mapping leaves the file byte for byte as it was and
// the run with the data sets it held; a mapping begun again then runs to
// its end.
TEST(RunDataEdit, AMappingStoppedOffTheThreadLeavesTheRunAndItsFileAsTheyWere)
{
    const AskEvery often(50);
    long questions = 0;
    {
        PreparedRun counted;
        std::unique_ptr<IDataSetsWrite> write = counted.Run->BeginMissingMappings(kMedianOfX);
        ASSERT_NE(write, nullptr);
        ASSERT_TRUE(write->Write({}, [&] {
            ++questions;
            return true;
        }));
    }
    ASSERT_GT(questions, 20) << "the mapping asked too seldom to be stopped part-way";
    const long stops[] = {0, 1, questions / 4, questions / 2, 3 * questions / 4, questions - 1};
    for (const long stopAt : stops) {
        SCOPED_TRACE("stopped at question " + std::to_string(stopAt) + " of " + std::to_string(questions));
        PreparedRun prepared;
        auto& run = *prepared.Run;
        run.SetChanged(false);
        const QByteArray before = FileDigest(run.Path());
        const auto training = run.GetDataset(IRun::kTraining);
        std::unique_ptr<IDataSetsWrite> write = run.BeginMissingMappings(kMedianOfX);
        ASSERT_NE(write, nullptr);
        long asked = 0;
        EXPECT_FALSE(write->Write({}, [&] { return asked++ < stopAt; }));
        EXPECT_GT(asked, stopAt);
        EXPECT_ANY_THROW(write->Adopt());
        EXPECT_EQ(FileDigest(run.Path()), before) << "the stopped mapping changed the file";
        EXPECT_EQ(run.GetDataset(IRun::kTraining), training);
        EXPECT_EQ(0.0, run.GetDataset(IRun::kTraining)->GetItem(0, 2));
        EXPECT_EQ(0.0, run.MissingValues(0).at(0).Value);
        EXPECT_EQ(IDataSetTransform::kUserDefined, run.MissingValues(0).at(0).Type);
        EXPECT_FALSE(run.Changed());

        std::unique_ptr<IDataSetsWrite> again = run.BeginMissingMappings(kMedianOfX);
        ASSERT_NE(again, nullptr) << "the stopped mapping left a write under way";
        ASSERT_TRUE(again->Write({}, {}));
        again->Adopt();
        EXPECT_EQ((std::vector<double>{1, 2, 5, 4, 5, 6}), Column(run, IRun::kTraining, 0));
        EXPECT_EQ((std::vector<double>{1, 2, 5, 4, 5, 6}), TrainingXInFile(run.Path()));
    }
}


// A write of the run given right after a stopped mapping, and x of the
// training records in the file afterwards (before it, x of the third record
// misses its value and stands at 0).
struct FollowingWrite {
    const char* Name;
    std::function<void(core::Run&)> Write;
    std::vector<double> XInFile; // x of the training records afterwards
};

const std::vector<FollowingWrite>& FollowingWrites()
{
    static const std::vector<FollowingWrite> writes = {
        {"a data edit (reads, then writes)",
         [](core::Run& run) {
             run.BeginDataEdit();
             run.SetMissingMapping(0, QStringLiteral("?"), 42, IDataSetTransform::kUserDefined);
             run.ApplyMissingMapping(0);
             run.CommitDataEdit();
         },
         {1, 2, 42, 4, 5, 6}},
        {"a save of a changed setting",
         [](core::Run& run) {
             run.Parameters()->Add(core::RunParameters::SplitKey(QLatin1String(runfile::keys::kNotes)),
                                   {QStringLiteral("after the stop"), kParamString});
             run.Save(run.Path(), 0);
             EXPECT_EQ("after the stop",
                       runfile::GetParamText(runfile::RunFileReader(run.Path().toStdString()).ReadParameters(),
                                             runfile::keys::kNotes, ""));
         },
         {1, 2, 0, 4, 5, 6}},
        {"the mapping again",
         [](core::Run& run) {
             std::unique_ptr<IDataSetsWrite> again = run.BeginMissingMappings(kMedianOfX);
             ASSERT_NE(again, nullptr);
             ASSERT_TRUE(again->Write({}, {}));
             again->Adopt();
         },
         {1, 2, 5, 4, 5, 6}},
    };
    return writes;
}

// A stopped mapping's rollback ends on a thread of its own, holding the
// file meanwhile (held here for a while). A write of the run given at once
// waits for the rollback instead of failing as busy; the file then holds
// what the write wrote and nothing of the stopped mapping.
TEST(RunDataEdit, AWriteRightAfterAStoppedMappingWaitsForItsRollback)
{
    for (const FollowingWrite& c : FollowingWrites()) {
        SCOPED_TRACE(c.Name);
        PreparedRun prepared;
        auto& run = *prepared.Run;
        // The rollback waits until the write below has been given.
        std::promise<void> given;
        const std::shared_future<void> started = given.get_future().share();
        const auto held = std::make_shared<std::atomic<bool>>(false);
        core::Run::RollbackProbe() = [held, started] {
            *held = true;
            started.wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
        std::unique_ptr<IDataSetsWrite> write = run.BeginMissingMappings(kMedianOfX);
        ASSERT_NE(write, nullptr);
        // Stopped once the records were written.
        bool recordsWritten = false;
        const bool written = write->Write([&](double share) { recordsWritten = recordsWritten || share >= 0.39; },
                                          [&] { return !recordsWritten; });
        given.set_value();
        EXPECT_FALSE(written);
        try {
            c.Write(run);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the write failed: " << error.what();
        }
        core::Run::RollbackProbe() = nullptr;
        EXPECT_TRUE(*held) << "the stopped mapping had no rollback to wait for";
        EXPECT_EQ(c.XInFile, TrainingXInFile(run.Path()));
    }
}

// ------------------------------ missing values written a stretch at a time

// Mappings written off the run's thread change the records of `rows` rows
// of the original data per statement while the object lives.
class StretchOf {
public:
    explicit StretchOf(std::int64_t rows) : m_was(core::Run::MappingStretch().exchange(rows)) {}
    ~StretchOf() { core::Run::MappingStretch() = m_was; }
    StretchOf(const StretchOf&) = delete;
    StretchOf& operator=(const StretchOf&) = delete;

private:
    std::int64_t m_was;
};

// x of the records of a data table as another connection reads it.
std::vector<double> XInFile(const QString& path, const char* table)
{
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto s = db.Prepare(std::string("SELECT d0 FROM ") + table + " ORDER BY row");
    std::vector<double> values;
    while (s.Step())
        values.push_back(s.GetDouble(0));
    return values;
}

// The prepared run's records 1, 3, 6, 7 and 8 miss x in the original data
// (the first and last of either data set, and record 3): a mapping of x
// writes its replacement into each of them.
void MissXOfTheEnds(const QString& path)
{
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
    db.Exec("UPDATE OriginalData SET d0 = NULL WHERE row IN (1, 3, 6, 7, 8)");
}
// x of the records afterwards, replaced by 5 (kMedianOfX).
const std::vector<double> kTrainingXMapped = {5, 2, 5, 4, 5, 5};
const std::vector<double> kValidationXMapped = {5, 5};

// Where a mapping is, from the shares it tells: its first share once the
// replacements are recorded, one share per stretch of the records written,
// the last of them the share of all the records written; the go-on
// questions asked in between are those asked after the statements that
// write the records.
struct WritingWatch {
    // The share a mapping tells once its records are written.
    static constexpr double kRecordsWritten = 0.4;
    bool Recorded = false;
    bool Written = false;
    long Stretches = 0;
    long Questions = 0;

    void Told(double share)
    {
        if (!Recorded) {
            Recorded = true;
            return;
        }
        if (Written)
            return;
        ++Stretches;
        Written = share >= kRecordsWritten - 1e-9;
    }
    bool Writing() const { return Recorded && !Written; }
};

// Whatever the rows per statement (one, a few, a number that does not
// divide the records, all of them and more), a mapping writes its
// replacement into every record that misses x, the first and last of
// either data set included, and into no other record or variable.
TEST(RunDataEdit, AMappingWrittenAStretchOfRowsAtATimeReachesEveryRecordThatMissesTheValue)
{
    for (const std::int64_t rows : {1, 2, 3, 5, 7, 8, 1000}) {
        SCOPED_TRACE(std::to_string(rows) + " rows per statement");
        const StretchOf stretch(rows);
        PreparedRun prepared;
        auto& run = *prepared.Run;
        MissXOfTheEnds(run.Path());
        std::unique_ptr<IDataSetsWrite> write = run.BeginMissingMappings(kMedianOfX);
        ASSERT_NE(write, nullptr);
        WritingWatch watch;
        ASSERT_TRUE(write->Write([&](double share) { watch.Told(share); }, {}));
        write->Adopt();
        EXPECT_EQ(watch.Stretches, (8 + std::min<std::int64_t>(rows, 8) - 1) / std::min<std::int64_t>(rows, 8));
        EXPECT_EQ(kTrainingXMapped, XInFile(run.Path(), "TrainingSet"));
        EXPECT_EQ(kValidationXMapped, XInFile(run.Path(), "TestingSet"));
        EXPECT_EQ(kTrainingXMapped, Column(run, IRun::kTraining, 0));
        EXPECT_EQ(kValidationXMapped, Column(run, IRun::kValidation, 0));
        EXPECT_EQ((std::vector<double>{1, 2, 3, 1, 2, 1}), Column(run, IRun::kTraining, 1));
        EXPECT_EQ((std::vector<double>{3, 2}), Column(run, IRun::kValidation, 1));
    }
}

// Holds the rollback of a stopped mapping at its start until Release (or
// the end of the object; at most a minute), so that the file can be looked
// at before it.
class HeldRollback {
public:
    HeldRollback()
    {
        core::Run::RollbackProbe() = [entered = m_entered, released = m_released.get_future().share()] {
            *entered = true;
            released.wait_for(std::chrono::minutes(1));
        };
    }
    ~HeldRollback()
    {
        Release();
        core::Run::RollbackProbe() = nullptr;
    }
    HeldRollback(const HeldRollback&) = delete;
    HeldRollback& operator=(const HeldRollback&) = delete;
    void Release()
    {
        if (!m_done) {
            m_done = true;
            m_released.set_value();
        }
    }
    bool Entered() const { return *m_entered; }

private:
    std::shared_ptr<std::atomic<bool>> m_entered = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> m_released;
    bool m_done = false;
};

// The go-on questions asked while a whole mapping of the prepared run
// (its ends missing x too) writes its records two rows per statement, and
// the stretches it writes them in.
WritingWatch CountedWriting()
{
    PreparedRun counted;
    MissXOfTheEnds(counted.Run->Path());
    std::unique_ptr<IDataSetsWrite> write = counted.Run->BeginMissingMappings(kMedianOfX);
    WritingWatch watch;
    if (!write) {
        ADD_FAILURE() << "no mapping to count";
        return watch;
    }
    EXPECT_TRUE(write->Write([&](double share) { watch.Told(share); },
                             [&] {
                                 if (watch.Writing())
                                     ++watch.Questions;
                                 return true;
                             }));
    return watch;
}

// Written two rows of the original data per statement (four stretches of a
// statement per data set), a mapping stopped after any statement that
// writes its records (inside the first stretch, after it, half-way, inside
// the last stretch, after it) returns with its transaction open: the file
// is still held for the rollback, which is done on a thread of its own
// (held here until the file was looked at), so that the stop waits for no
// rollback. The run's next use of its file waits for the rollback; the file
// is then byte for byte as it was, the run holds the data sets it held, and
// the mapping begun again writes every record that misses x.
TEST(RunDataEdit, AMappingStoppedBetweenTheStatementsWritingItsRecordsRollsBackAfterItReturned)
{
    const StretchOf two(2);
    const WritingWatch counted = CountedWriting();
    ASSERT_EQ(counted.Stretches, 4);
    ASSERT_GE(counted.Questions, 2 * counted.Stretches) << "not asked after each statement";
    const long n = counted.Questions, perStretch = counted.Questions / counted.Stretches;
    const struct {
        const char* Where;
        long At; // the question answered no
    } stops[] = {
        {"inside the first stretch", 1},
        {"after the first stretch", perStretch},
        {"half-way", n / 2},
        {"inside the last stretch", n - 1},
        {"after the last stretch", n},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(std::string("stopped ") + stop.Where + " (question " + std::to_string(stop.At) + " of "
                     + std::to_string(n) + ")");
        PreparedRun prepared;
        auto& run = *prepared.Run;
        MissXOfTheEnds(run.Path());
        run.SetChanged(false);
        const QByteArray before = FileDigest(run.Path());
        const auto training = run.GetDataset(IRun::kTraining);
        std::unique_ptr<IDataSetsWrite> write = run.BeginMissingMappings(kMedianOfX);
        ASSERT_NE(write, nullptr);
        {
            HeldRollback held;
            WritingWatch watch;
            EXPECT_FALSE(write->Write([&](double share) { watch.Told(share); },
                                      [&] { return !watch.Writing() || ++watch.Questions < stop.At; }));
            EXPECT_EQ(watch.Questions, stop.At);
            EXPECT_TRUE(testsupport::WriteLockHeld(run.Path()))
                << "the stopped mapping rolled back before it returned";
            held.Release();
            // The run's next use of its file waits for the rollback.
            EXPECT_EQ(0.0, run.MissingValues(0).at(0).Value);
            EXPECT_TRUE(held.Entered()) << "the stopped mapping had no rollback to wait for";
        }
        EXPECT_FALSE(testsupport::WriteLockHeld(run.Path())) << "the rollback left the file held";
        EXPECT_EQ(FileDigest(run.Path()), before) << "the stopped mapping changed the file";
        EXPECT_ANY_THROW(write->Adopt());
        EXPECT_EQ(run.GetDataset(IRun::kTraining), training);
        EXPECT_FALSE(run.Changed());

        std::unique_ptr<IDataSetsWrite> again = run.BeginMissingMappings(kMedianOfX);
        ASSERT_NE(again, nullptr) << "the stopped mapping left a write under way";
        ASSERT_TRUE(again->Write({}, {}));
        again->Adopt();
        EXPECT_EQ(kTrainingXMapped, XInFile(run.Path(), "TrainingSet"));
        EXPECT_EQ(kValidationXMapped, XInFile(run.Path(), "TestingSet"));
        EXPECT_EQ(kTrainingXMapped, Column(run, IRun::kTraining, 0));
    }
}

// A write of the run given at once after a mapping stopped between two
// stretches of its records, or inside the last, waits for the rollback
// (held a while) instead of failing as busy; the file then holds what the
// write wrote and nothing of the stopped mapping.
TEST(RunDataEdit, AWriteRightAfterAMappingStoppedAmongItsStretchesWaitsForItsRollback)
{
    const StretchOf two(2);
    // The prepared run as it is (only record 3 misses x): the stretches
    // are the same, the questions too.
    const WritingWatch counted = CountedWriting();
    ASSERT_EQ(counted.Stretches, 4);
    const long n = counted.Questions, perStretch = counted.Questions / counted.Stretches;
    ASSERT_GE(perStretch, 2);
    for (const long stopAt : {perStretch, n - 1}) {
        for (const FollowingWrite& c : FollowingWrites()) {
            SCOPED_TRACE(std::string(c.Name) + " after a stop at question " + std::to_string(stopAt) + " of "
                         + std::to_string(n));
            PreparedRun prepared;
            auto& run = *prepared.Run;
            std::promise<void> given;
            const std::shared_future<void> started = given.get_future().share();
            const auto held = std::make_shared<std::atomic<bool>>(false);
            core::Run::RollbackProbe() = [held, started] {
                *held = true;
                started.wait_for(std::chrono::minutes(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            };
            std::unique_ptr<IDataSetsWrite> write = run.BeginMissingMappings(kMedianOfX);
            ASSERT_NE(write, nullptr);
            WritingWatch watch;
            const bool written = write->Write([&](double share) { watch.Told(share); },
                                              [&] { return !watch.Writing() || ++watch.Questions < stopAt; });
            const bool heldForRollback = testsupport::WriteLockHeld(run.Path());
            given.set_value();
            EXPECT_FALSE(written);
            EXPECT_TRUE(heldForRollback) << "the stopped mapping rolled back before it returned";
            try {
                c.Write(run);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "the write failed: " << error.what();
            }
            core::Run::RollbackProbe() = nullptr;
            EXPECT_TRUE(*held) << "the stopped mapping had no rollback to wait for";
            EXPECT_EQ(c.XInFile, TrainingXInFile(run.Path()));
        }
    }
}

// ------------------------------------------ categories off the thread

using Changes = std::vector<IDataSetEdit::CategoryChange>;

// The colour (d1) of the records of a data table as another connection
// reads it.
std::vector<double> ColourInFile(const QString& path, const char* table)
{
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto s = db.Prepare(std::string("SELECT d1 FROM ") + table + " ORDER BY row");
    std::vector<double> values;
    while (s.Step())
        values.push_back(s.GetDouble(0));
    return values;
}

std::vector<double> ColourMappings(core::Run& run)
{
    std::vector<double> mappings;
    for (const auto& c : run.CategoryMap(1))
        mappings.push_back(c.Mapping);
    return mappings;
}

// The prepared run's colours: red 1, green 2, blue 3; the training records
// red, green, blue, red, green, red, the validation ones blue, green.
const std::vector<double> kTrainingColours = {1, 2, 3, 1, 2, 1};
const std::vector<double> kValidationColours = {3, 2};

struct CategoryCase {
    const char* Name;
    Changes Given;
    std::vector<double> Mappings; // red, green, blue afterwards
    std::vector<double> Training, Validation;
};

const std::vector<CategoryCase>& CategoryCases()
{
    static const std::vector<CategoryCase> cases = {
        {"red and green swap their numbers",
         {{1, QStringLiteral("red"), 2}, {1, QStringLiteral("green"), 1}},
         {2, 1, 3},
         {2, 1, 3, 2, 1, 2},
         {3, 1}},
        {"the three numbers go round",
         {{1, QStringLiteral("red"), 2}, {1, QStringLiteral("green"), 3}, {1, QStringLiteral("blue"), 1}},
         {2, 3, 1},
         {2, 3, 1, 2, 3, 2},
         {1, 3}},
        {"red takes green's number, green keeps it",
         {{1, QStringLiteral("red"), 2}},
         {2, 2, 3},
         {2, 2, 3, 2, 2, 2},
         {3, 2}},
        {"blue stands for a fraction",
         {{1, QStringLiteral("blue"), 0.25}},
         {1, 2, 0.25},
         {1, 2, 0.25, 1, 2, 1},
         {0.25, 2}},
        {"a change to the number it stands for",
         {{1, QStringLiteral("green"), 2}},
         {1, 2, 3},
         kTrainingColours,
         kValidationColours},
    };
    return cases;
}

// Whatever the rows per statement (one, a few, a number that does not
// divide the records, all of them and more), the categories' numbers and
// every record of the changed categories, the first and last of either
// data set included, are written at once, each record told apart by the
// number its category stood for before: swapped numbers swap the records.
TEST(RunDataEdit, CategoriesMappedOffTheThreadAreInTheFileAndTheDataSets)
{
    for (const std::int64_t rows : {1, 2, 3, 1000}) {
        const StretchOf stretch(rows);
        for (const CategoryCase& c : CategoryCases()) {
            SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(rows) + " rows per statement");
            PreparedRun prepared;
            auto& run = *prepared.Run;
            run.SetChanged(false);
            std::unique_ptr<IDataSetsWrite> write = run.BeginCategoryMappings(c.Given);
            ASSERT_NE(write, nullptr);
            std::vector<double> shares;
            bool written = false;
            std::thread writer([&] { written = write->Write([&](double share) { shares.push_back(share); }, {}); });
            writer.join();
            ASSERT_TRUE(written);
            EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
            ASSERT_FALSE(shares.empty());
            EXPECT_EQ(shares.back(), 1.0);
            // In the file before the run takes them.
            EXPECT_EQ(c.Training, ColourInFile(run.Path(), "TrainingSet"));
            EXPECT_EQ(c.Validation, ColourInFile(run.Path(), "TestingSet"));
            EXPECT_EQ(kTrainingColours, Column(run, IRun::kTraining, 1));
            write->Adopt();
            EXPECT_EQ(c.Training, Column(run, IRun::kTraining, 1));
            EXPECT_EQ(c.Validation, Column(run, IRun::kValidation, 1));
            EXPECT_EQ(c.Mappings, ColourMappings(run));
            EXPECT_EQ((std::vector<double>{1, 2, 0, 4, 5, 6}), Column(run, IRun::kTraining, 0)) << "x was changed";
            EXPECT_TRUE(run.Changed());
        }
    }
}

// A twin table holding records whose record numbers are not its key (in
// another order than the record numbers) has them written too, each by the
// number of its own category, whatever the rows per statement.
TEST(RunDataEdit, ATwinTableHoldingRecordsHasItsCategoriesMappedToo)
{
    for (const std::int64_t rows : {1, 4, 1000}) {
        SCOPED_TRACE(std::to_string(rows) + " rows per statement");
        const StretchOf stretch(rows);
        PreparedRun prepared;
        auto& run = *prepared.Run;
        {
            runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
            db.Exec("DROP TABLE IF EXISTS TrainingSetBackup");
            db.Exec("CREATE TABLE TrainingSetBackup (d0 FLOAT, d1 FLOAT, d2 FLOAT, row INTEGER)");
            db.Exec("INSERT INTO TrainingSetBackup SELECT d0, d1, d2, row FROM TrainingSet ORDER BY row DESC");
        }
        std::unique_ptr<IDataSetsWrite> write =
            run.BeginCategoryMappings({{1, QStringLiteral("red"), 2}, {1, QStringLiteral("green"), 1}});
        ASSERT_NE(write, nullptr);
        ASSERT_TRUE(write->Write({}, {}));
        write->Adopt();
        EXPECT_EQ((std::vector<double>{2, 1, 3, 2, 1, 2}), ColourInFile(run.Path(), "TrainingSetBackup"));
        EXPECT_EQ((std::vector<double>{2, 1, 3, 2, 1, 2}), ColourInFile(run.Path(), "TrainingSet"));
    }
}

// An unknown category or variable, or a number that is not finite, is
// refused on Adopt with nothing written, even after other changes were.
TEST(RunDataEdit, ARefusedCategoryMappingOffTheThreadLeavesTheFileAsItWas)
{
    const std::pair<const char*, Changes> refused[] = {
        {"an unknown category", {{1, QStringLiteral("red"), 5}, {1, QStringLiteral("purple"), 4}}},
        {"a variable without categories", {{1, QStringLiteral("red"), 5}, {0, QStringLiteral("red"), 4}}},
        {"a number that is not finite", {{1, QStringLiteral("red"), 5}, {1, QStringLiteral("blue"), NAN}}},
    };
    for (const auto& [name, changes] : refused) {
        SCOPED_TRACE(name);
        PreparedRun prepared;
        auto& run = *prepared.Run;
        const QByteArray before = FileDigest(run.Path());
        const auto training = run.GetDataset(IRun::kTraining);
        std::unique_ptr<IDataSetsWrite> write = run.BeginCategoryMappings(changes);
        ASSERT_NE(write, nullptr);
        EXPECT_FALSE(write->Write({}, {}));
        EXPECT_THROW(write->Adopt(), MrvnError);
        EXPECT_EQ(FileDigest(run.Path()), before);
        EXPECT_EQ(run.GetDataset(IRun::kTraining), training);
        EXPECT_EQ((std::vector<double>{1, 2, 3}), ColourMappings(run));
    }
}

TEST(RunDataEdit, CategoriesAreNotMappedOffTheThreadWhileTheRunWrites)
{
    PreparedRun prepared;
    auto& run = *prepared.Run;
    const Changes swap = {{1, QStringLiteral("red"), 2}, {1, QStringLiteral("green"), 1}};
    run.BeginDataEdit();
    EXPECT_EQ(run.BeginCategoryMappings(swap), nullptr) << "another connection would wait for the edit";
    run.CancelDataEdit();
    EXPECT_NE(run.BeginCategoryMappings(swap), nullptr);
}

// Written two rows per statement (three stretches of the training set, one
// of the validation set), a swap of red and green stopped once the numbers
// of the categories are recorded, after the first stretch of records,
// half-way, before or after the last stretch, or while the data sets are
// read back returns with its transaction open (the rollback is done on a
// thread of its own, held here until the file was looked at). The run's
// next use of its file waits for the rollback; the file is then byte for
// byte as it was, the run holds the data sets it held, and the swap begun
// again writes every record.
TEST(RunDataEdit, ACategoryMappingStoppedAnywhereLeavesTheRunAndItsFileAsTheyWere)
{
    const StretchOf two(2);
    const Changes swap = {{1, QStringLiteral("red"), 2}, {1, QStringLiteral("green"), 1}};
    WritingWatch counted;
    {
        PreparedRun prepared;
        std::unique_ptr<IDataSetsWrite> write = prepared.Run->BeginCategoryMappings(swap);
        ASSERT_NE(write, nullptr);
        ASSERT_TRUE(write->Write([&](double share) { counted.Told(share); },
                                 [&] {
                                     if (counted.Writing())
                                         ++counted.Questions;
                                     return true;
                                 }));
    }
    ASSERT_EQ(counted.Stretches, 4);
    // Once the numbers are recorded, then after each statement.
    ASSERT_EQ(counted.Questions, 5) << "not asked after each statement";
    const long statements = counted.Questions - 1;
    // The question answered no: the first is asked before anything is
    // opened, the second once the numbers are recorded.
    const struct {
        const char* Where;
        long At;
    } stops[] = {
        {"once the numbers are recorded", 1},
        {"after the first stretch", 2},
        {"half-way", 1 + statements / 2},
        {"before the last stretch", statements},
        {"after the last stretch", statements + 1},
        {"while the data sets are read back", statements + 2},
    };
    const AskEvery often(50);
    for (const auto& stop : stops) {
        SCOPED_TRACE(std::string("stopped ") + stop.Where);
        PreparedRun prepared;
        auto& run = *prepared.Run;
        run.SetChanged(false);
        const QByteArray before = FileDigest(run.Path());
        const auto training = run.GetDataset(IRun::kTraining);
        std::unique_ptr<IDataSetsWrite> write = run.BeginCategoryMappings(swap);
        ASSERT_NE(write, nullptr);
        {
            HeldRollback held;
            long asked = 0;
            EXPECT_FALSE(write->Write({}, [&] { return asked++ < stop.At; }));
            EXPECT_EQ(asked, stop.At + 1);
            EXPECT_TRUE(testsupport::WriteLockHeld(run.Path()))
                << "the stopped mapping rolled back before it returned";
            held.Release();
            // The run's next use of its file waits for the rollback.
            EXPECT_EQ((std::vector<double>{1, 2, 3}), ColourMappings(run));
            EXPECT_TRUE(held.Entered()) << "the stopped mapping had no rollback to wait for";
        }
        EXPECT_FALSE(testsupport::WriteLockHeld(run.Path())) << "the rollback left the file held";
        EXPECT_EQ(FileDigest(run.Path()), before) << "the stopped mapping changed the file";
        EXPECT_ANY_THROW(write->Adopt());
        EXPECT_EQ(run.GetDataset(IRun::kTraining), training);
        EXPECT_EQ(kTrainingColours, Column(run, IRun::kTraining, 1));
        EXPECT_FALSE(run.Changed());

        std::unique_ptr<IDataSetsWrite> again = run.BeginCategoryMappings(swap);
        ASSERT_NE(again, nullptr) << "the stopped mapping left a write under way";
        ASSERT_TRUE(again->Write({}, {}));
        again->Adopt();
        EXPECT_EQ((std::vector<double>{2, 1, 3, 2, 1, 2}), ColourInFile(run.Path(), "TrainingSet"));
        EXPECT_EQ((std::vector<double>{3, 1}), Column(run, IRun::kValidation, 1));
    }
}

// The response of a class-like run stands for exactly the two classes 0
// and 1, whatever the order or repetitions of its categories' numbers; any
// numbers do for the response of another run.
TEST(RunDataEdit, AResponseMappingIsAcceptedOnlyWithTheClassesZeroAndOne)
{
    const std::pair<long, bool> kinds[] = {{categories::kFunctionFinding, false},
                                           {categories::kClassification, true},
                                           {categories::kLogicSynthesis, true},
                                           {categories::kLogisticRegression, true}};
    const std::pair<std::vector<double>, bool> cases[] = {
        {{0, 1}, true}, {{1, 0, 1}, true}, {{0, 1, 2}, false}, {{1, 1}, false}, {{0, 2}, false}, {{}, false}};
    for (const auto& [category, classLike] : kinds) {
        PreparedRun prepared(category);
        for (const auto& [mappings, accepted] : cases) {
            SCOPED_TRACE("category " + std::to_string(category) + ", " + std::to_string(mappings.size()) + " numbers");
            QString message;
            EXPECT_EQ(prepared.Run->AcceptsResponseMapping(mappings, message), accepted || !classLike);
            EXPECT_EQ(message.isEmpty(), accepted || !classLike);
        }
    }
}

} // namespace
