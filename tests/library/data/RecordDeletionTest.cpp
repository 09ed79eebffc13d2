// Record deletion on copies of the sample runs: one transaction with the
// re-normalisation, refusals and stops that change nothing, deleted records
// that never come back.
#include "library/results/ResultsFixture.h"

#include "interfaces/IRunParameters.h"
#include "library/data/RecordDeletion.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/SqliteConnection.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/datalib/Normalize.h"
#include "tests/support/MissingSamples.h"

#include <QVariant>

#include <algorithm>
#include <set>

using namespace resultstest;
namespace keys = runfile::keys;

namespace {

// Each test opens its own sample, changes it through the deletion or the normalisation, and
// compares the database tables with what the run reports.
class RecordDeletionTest : public testing::Test {
protected:
    bool Open(const char* file) { return sample.Open(file); }

    // The run's own connection, so the queries read the same database that the deletion works on.
    // The run's data store must be a core::SqliteConnection, as the result of the cast is
    // dereferenced at once.
    runfile::SqliteDb& Db() { return dynamic_cast<core::SqliteConnection*>(sample.Run->DataStore())->Db(); }

    // The table name is joined into the SQL text, so pass plain literals. COUNT(*) yields a row
    // even for an empty table, which is why the result of Step is not looked at.
    long Count(const char* table)
    {
        auto s = Db().Prepare(std::string("SELECT COUNT(*) FROM ") + table);
        s.Step();
        return static_cast<long>(s.GetInt64(0));
    }

    // Smallest and largest value of one column; column 0 reads MIN(d0) and MAX(d0).
    std::pair<double, double> Range(const char* table, int column)
    {
        auto s = Db().Prepare("SELECT MIN(d" + std::to_string(column) + "), MAX(d" + std::to_string(column) + ") FROM "
                              + table);
        s.Step();
        return {s.GetDouble(0), s.GetDouble(1)};
    }

    // The set is sorted, so its first element is the smallest record ID.
    std::set<long> Ids(const char* table)
    {
        std::set<long> ids;
        auto s = Db().Prepare(std::string("SELECT row FROM ") + table);
        while (s.Step())
            ids.insert(static_cast<long>(s.GetInt64(0)));
        return ids;
    }

    // Normalises the run onto 0 .. 1 as the normalisation dialog would.
    void NormaliseUnitRange()
    {
        foundation::RunHelper::SetParam(QString::fromLatin1(keys::kNormalizationType), 2, sample.Run.get());
        ASSERT_EQ(datalib::NormalizeDataSets({}, {}, Db(), datalib::normalization::kUnitRange, true, 0, 1),
                  datalib::kSuccess);
        // The normalisation wrote to the tables directly; the run's data sets have to be read
        // again to match them.
        sample.Run->ReloadDataSets();
    }

    FixedModelSample sample;
};

// Deletes three records across both tables, checks the new scaling, then undoes the normalisation
// to see that the deleted records stay away.
TEST_F(RecordDeletionTest, DeletingFromANormalisedRunRenormalisesOverTheRecordsLeft)
{
    if (!Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    NormaliseUnitRange();
    const long training = Count("TrainingSet");
    const long validation = Count("TestingSet");
    // The record holding the largest value of d0 goes: the others are scaled
    // again so that the largest left is 1.
    long largest = 0;
    {
        auto s = Db().Prepare("SELECT row FROM TrainingSet ORDER BY d0 DESC LIMIT 1");
        s.Step();
        largest = static_cast<long>(s.GetInt64(0));
    }
    const long firstValidation = *Ids("TestingSet").begin();
    // Cleared here so that a set flag afterwards can only come from the deletion.
    sample.Run->SetChanged(false);
    // Four entries but three records, since ID 3 is listed twice: two leave the training table and
    // one the validation table. The counts below rely on ID 3 being a training record other than
    // the largest.
    const auto outcome = datapanel::DeleteRecordsAndRenormalize(*sample.Run, {largest, 3, 3, firstValidation}, {}, {});
    ASSERT_EQ(outcome.Result, datalib::kSuccess);
    EXPECT_EQ(outcome.Deleted, 3);
    EXPECT_TRUE(sample.Run->Changed());
    EXPECT_EQ(Count("TrainingSet"), training - 2);
    EXPECT_EQ(Count("TestingSet"), validation - 1);
    // The test does not reload the data sets itself, so this shows that the deletion also brought
    // the run's own copy up to date.
    EXPECT_EQ(sample.Run->GetDataset(IRun::kTraining)->Rows(), training - 2);
    const auto [low, high] = Range("TrainingSet", 0);
    EXPECT_DOUBLE_EQ(low, 0.0);
    EXPECT_DOUBLE_EQ(high, 1.0);

    // Restoring the data brings back the values, not the deleted records.
    ASSERT_EQ(datalib::NormalizeDataSets({}, {}, Db(), datalib::normalization::kNone, true, 0, 1), datalib::kSuccess);
    EXPECT_EQ(Count("TrainingSet"), training - 2);
    EXPECT_FALSE(Ids("TrainingSet").count(largest));
    EXPECT_FALSE(Ids("TestingSet").count(firstValidation));
    // The join counts the records whose d0 and d10 equal the original values exactly. A record
    // that is still scaled, or has no original row, would bring the count below training - 2.
    auto s = Db().Prepare("SELECT COUNT(*) FROM TrainingSet t JOIN OriginalData o ON o.row = t.row WHERE o.d0 = t.d0 "
                          "AND o.d10 = t.d10");
    s.Step();
    EXPECT_EQ(s.GetInt64(0), training - 2) << "every record left has its original values again";
}

// Three calls that must fail, each followed by checks against the state recorded at the start.
TEST_F(RecordDeletionTest, ARefusalOrAStopChangesNothing)
{
    if (!Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    NormaliseUnitRange();
    const long training = Count("TrainingSet");
    const auto before = Range("TrainingSet", 0);
    // Every positive training record: the response would be one class.
    std::vector<long> positives;
    {
        // Taking the largest d30 finds the positives whatever number stands for them. Deleting
        // them all leaves a single value in the response.
        auto s = Db().Prepare("SELECT row FROM TrainingSet WHERE d30 = (SELECT MAX(d30) FROM TrainingSet)");
        while (s.Step())
            positives.push_back(static_cast<long>(s.GetInt64(0)));
    }
    const QVariant samples =
        foundation::RunHelper::GetParam(QString::fromLatin1(keys::kTrainSamples), sample.Run.get());
    // Cleared once for the first two calls; neither may set it.
    sample.Run->SetChanged(false);
    auto outcome = datapanel::DeleteRecordsAndRenormalize(*sample.Run, positives, {}, {});
    EXPECT_EQ(outcome.Result, datalib::kConstantResponse);
    EXPECT_EQ(Count("TrainingSet"), training);
    EXPECT_FALSE(sample.Run->Changed());

    // A stop after the deletion, before the re-normalisation is committed.
    int asked = 0;
    // The callback returns true to go on: calls 1 to 3 do, and the fourth returns false and stops
    // the work.
    outcome = datapanel::DeleteRecordsAndRenormalize(*sample.Run, {1, 2}, {}, [&] { return ++asked < 4; });
    EXPECT_EQ(outcome.Result, datalib::kFailed);
    // kFailed is also the result for unknown IDs, so this check proves that the work got as far as
    // the stop.
    EXPECT_GE(asked, 4);
    EXPECT_EQ(Count("TrainingSet"), training);
    EXPECT_EQ(sample.Run->GetDataset(IRun::kTraining)->Rows(), training);
    // Compared without tolerance: the stop must leave the very same values, not ones scaled again.
    EXPECT_EQ(Range("TrainingSet", 0), before);
    // The stored sample count has to go back together with the tables, or it would disagree with
    // the records.
    EXPECT_EQ(foundation::RunHelper::GetParam(QString::fromLatin1(keys::kTrainSamples), sample.Run.get()), samples);
    EXPECT_FALSE(sample.Run->Changed());

    // IDs of no record delete nothing and report it.
    outcome = datapanel::DeleteRecordsAndRenormalize(*sample.Run, {999999}, {}, {});
    EXPECT_EQ(outcome.Result, datalib::kFailed);
    EXPECT_EQ(Count("TrainingSet"), training);
}

// Needs no sample run, as the message depends only on the category passed in.
TEST_F(RecordDeletionTest, RefusalMessagesNameTheKindOfResponse)
{
    EXPECT_TRUE(datapanel::ConstantResponseMessage(categories::kFunctionFinding)
                    .startsWith(QStringLiteral("Unable to proceed: The Response Variable is a constant")));
    EXPECT_TRUE(datapanel::ConstantResponseMessage(categories::kClassification)
                    .contains(QStringLiteral("only 1 kind of class")));
}

} // namespace
