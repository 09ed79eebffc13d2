#include "DataFileFixture.h"

#include "platform/datalib/Normalize.h"
#include "platform/datalib/Partition.h"
#include "platform/datalib/Records.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

using datalibtest::DataFile;
using namespace datalib;

class RecordsTest : public DataFile {
protected:
    // Training records 1..6 (x0 = 10 * id, responses 0,1,0,1,0,1) and
    // validation records 7, 8.
    void MakeSmall() { Make({{10, 0}, {20, 1}, {30, 0}, {40, 1}, {50, 0}, {60, 1}}, {{70, 0}, {80, 1}}); }

    long Delete(const std::vector<long>& ids, std::int64_t& deleted, long type = normalization::kNone,
                const ContinueCallback& goOn = {})
    {
        return DeleteRecordsEx(m_path, ids, type, false, 0.0, 1.0, deleted, {}, goOn);
    }
};

struct DeletionCase {
    const char* Name;
    std::vector<long> Ids;
    long Result;
    std::int64_t Deleted;
    std::vector<std::int64_t> Training;
    std::vector<std::int64_t> Validation;
};

TEST_F(RecordsTest, DeletesTheRecordsOfBothSetsOrRefusesAndChangesNothing)
{
    const DeletionCase cases[] = {
        {"from both sets, an id twice", {2, 7, 2}, kSuccess, 2, {1, 3, 4, 5, 6}, {8}},
        {"unknown ids among known ones", {3, 99}, kSuccess, 1, {1, 2, 4, 5, 6}, {7, 8}},
        {"only unknown ids", {99, 0}, kFailed, 0, {1, 2, 3, 4, 5, 6}, {7, 8}},
        {"no ids", {}, kFailed, 0, {1, 2, 3, 4, 5, 6}, {7, 8}},
        // Every training record of response 1: one class would be left.
        {"one class left", {2, 4, 6}, kConstantResponse, 0, {1, 2, 3, 4, 5, 6}, {7, 8}},
        {"every training record", {1, 2, 3, 4, 5, 6}, kConstantResponse, 0, {1, 2, 3, 4, 5, 6}, {7, 8}},
        // The validation set may keep one class.
        {"one class left in validation", {8}, kSuccess, 1, {1, 2, 3, 4, 5, 6}, {7}},
    };
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeSmall();
        const std::string before = Bytes();
        std::int64_t deleted = -1;
        EXPECT_EQ(Delete(c.Ids, deleted), c.Result);
        EXPECT_EQ(deleted, c.Deleted);
        EXPECT_EQ(Ids("TrainingSet"), c.Training);
        EXPECT_EQ(Ids("TestingSet"), c.Validation);
        if (c.Result != kSuccess) {
            EXPECT_TRUE(before == Bytes()) << "a deletion that did not happen changed the file";
        }
        std::filesystem::remove(m_path);
    }
}

TEST_F(RecordsTest, NormalisedDataAreNormalisedAgainOverTheRecordsLeft)
{
    MakeSmall();
    ASSERT_EQ(NormalizeDataSets({}, {}, m_path, normalization::kUnitRange, false, 0.0, 1.0), kSuccess);
    // x0 was 10 .. 60 over the training set: 0, 0.2, .. 1.
    EXPECT_EQ(Column("TrainingSet", 0), (std::vector<double>{0.0, 0.2, 0.4, 0.6, 0.8, 1.0}));
    std::int64_t deleted = 0;
    // The records of the smallest and the largest x0 go: 20 .. 50 left.
    ASSERT_EQ(Delete({1, 6}, deleted, normalization::kUnitRange), kSuccess);
    EXPECT_EQ(deleted, 2);
    const std::vector<double> left = Column("TrainingSet", 0);
    ASSERT_EQ(left.size(), 4u);
    const double expected[] = {0.0, 1.0 / 3, 2.0 / 3, 1.0};
    for (std::size_t i = 0; i < left.size(); ++i)
        EXPECT_NEAR(left[i], expected[i], 1e-12) << i;
    // The response of a classification run stays as it is.
    EXPECT_EQ(Column("TrainingSet", 1), (std::vector<double>{1, 0, 1, 0}));
}

// The un-normalised values of the records deleted go from the Backup twins
// too, also for a record a partition moved to the other set: undoing the
// normalisation gives back the records left, as they were.
TEST_F(RecordsTest, DeletedRecordsLeaveTheBackupsAndUndoingGivesBackTheRecordsLeft)
{
    struct Case {
        const char* Name;
        bool Repartitioned; // record 6 moved to the validation set before the deletion
        std::vector<long> Ids;
        std::vector<std::int64_t> Training, Validation; // ids left in each set
    };
    const Case cases[] = {
        {"from both sets", false, {1, 7}, {2, 3, 4, 5, 6}, {8}},
        {"a record moved to the other set", true, {2, 6}, {1, 3, 4, 5}, {7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeSmall();
        ASSERT_EQ(NormalizeDataSets({}, {}, m_path, normalization::kUnitRange, false, 0.0, 1.0), kSuccess);
        if (c.Repartitioned) {
            ASSERT_EQ(PartitionDataSets(m_path, 5, 3, kPartitions, 0), kSuccess);
        }
        std::int64_t deleted = 0;
        ASSERT_EQ(Delete(c.Ids, deleted, normalization::kUnitRange), kSuccess);
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(Ids("TrainingSetBackup"), c.Training);
        EXPECT_EQ(Ids("TestingSetBackup"), c.Validation);
        ASSERT_EQ(NormalizeDataSets({}, {}, m_path, normalization::kNone, false, 0.0, 1.0), kSuccess);
        EXPECT_EQ(Ids("TrainingSet"), c.Training);
        EXPECT_EQ(Ids("TestingSet"), c.Validation);
        // x0 is 10 times the id.
        std::vector<double> training, validation;
        for (const std::int64_t id : c.Training)
            training.push_back(10.0 * static_cast<double>(id));
        for (const std::int64_t id : c.Validation)
            validation.push_back(10.0 * static_cast<double>(id));
        EXPECT_EQ(Column("TrainingSet", 0), training);
        EXPECT_EQ(Column("TestingSet", 0), validation);
        std::filesystem::remove(m_path);
    }
}

} // namespace
