/*
 * Tests how the response column of a run file is turned into two classes, either by merging
 * categories around one class or by splitting numbers at a threshold. Each test writes a small
 * file through the DataFile fixture, calls the operation on its path, then reads columns and
 * bookkeeping tables back with fresh connections. Refused and stopped merges are checked by
 * comparing the bytes of the whole file before and after. Loops delete the file at the end of each
 * round, because creating a run file over an existing one throws.
 */
#include "DataFileFixture.h"

#include "platform/datalib/Classes.h"

namespace {

using datalibtest::DataFile;
using namespace datalib;

class ClassesTest : public DataFile {
protected:
    // Training responses 0,1,2,0,1,2 and validation 2,0; response categories
    // "red" 0, "green" 1, "blue" 2.
    void MakeThreeColours()
    {
        Make({{1, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 1}, {6, 2}}, {{7, 2}, {8, 0}});
        auto db = Open();
        // Columns are named d0, d1 and so on; with one input per record the response is d1, which
        // Column reads as index 1.
        auto s = db.Prepare("INSERT INTO DataSetColumnCategories (Name, NominalValue, NumericValue, CategoryCount) "
                            "VALUES ('d1', ?, ?, ?)");
        const std::pair<const char*, double> colours[] = {{"red", 0}, {"green", 1}, {"blue", 2}};
        for (const auto& [text, value] : colours) {
            // SQLite does not accept new bindings on a statement that has run until it is reset;
            // before the first run this does nothing.
            s.Reset();
            s.Bind(1, text).Bind(2, value).Bind(3, 3).Run();
        }
    }

    std::vector<std::pair<std::string, double>> Categories()
    {
        auto db = Open();
        std::vector<std::pair<std::string, double>> out;
        auto s = db.Prepare("SELECT NominalValue, NumericValue FROM DataSetColumnCategories WHERE Name = 'd1' "
                            "ORDER BY NumericValue");
        while (s.Step())
            out.emplace_back(s.GetText(0), s.GetDouble(1));
        return out;
    }
};

TEST_F(ClassesTest, MergingSinglesOutOneCategoryInBothSets)
{
    MakeThreeColours();
    ASSERT_EQ(kSuccess, MergeResponseClassesEx(m_path, "blue", kMergedPositive, kMergedNegative));
    // Blue is stored as 2, so training 0,1,2,0,1,2 becomes 0,0,1,0,0,1 and validation 2,0 becomes
    // 1,0.
    EXPECT_EQ((std::vector<double>{0, 0, 1, 0, 0, 1}), Column("TrainingSet", 1));
    EXPECT_EQ((std::vector<double>{1, 0}), Column("TestingSet", 1));
    // The input column must come through untouched.
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6}), Column("TrainingSet", 0));
    // Red and green collapse into one category named after the class they are not; Categories
    // sorts by number, so the negative one comes first.
    const std::vector<std::pair<std::string, double>> expected = {{"Not blue", 0.0}, {"blue", 1.0}};
    EXPECT_EQ(expected, Categories());
    auto db = Open();
    // The replaced number, 2 for blue, is kept beside the new pair.
    auto s = db.Prepare("SELECT PositiveClass, OriginalPositiveValue, NewPositiveValue, NewNegativeValue "
                        "FROM ResponseEncoding");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ("blue", s.GetText(0));
    EXPECT_EQ(2.0, s.GetDouble(1));
    EXPECT_EQ(1.0, s.GetDouble(2));
    EXPECT_EQ(0.0, s.GetDouble(3));
}

TEST_F(ClassesTest, MergingANumericResponseNamesTheClassByItsValue)
{
    // No category rows exist here, so the class is given as the text of its number; 2.5 stands in
    // records 1 and 4.
    Make({{1, 2.5}, {2, 4}, {3, 7}, {4, 2.5}});
    ASSERT_EQ(kSuccess, MergeResponseClassesEx(m_path, "2.5", 1.0, 0.0));
    EXPECT_EQ((std::vector<double>{1, 0, 0, 1}), Column("TrainingSet", 1));
}

TEST_F(ClassesTest, MergeRefusalsChangeNothing)
{
    struct Case {
        const char* Name;
        std::string Class;
        double Positive;
        double Negative;
    };
    const Case cases[] = {
        {"unknown class", "purple", 1, 0},
        {"empty class", "", 1, 0},
        {"the same value for both", "red", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeThreeColours();
        const std::string before = Bytes();
        EXPECT_EQ(kFailed, MergeResponseClassesEx(m_path, c.Class, c.Positive, c.Negative));
        // Comparing inside EXPECT_TRUE keeps two whole binary files out of the failure message.
        EXPECT_TRUE(before == Bytes());
        std::filesystem::remove(m_path);
    }
}

TEST_F(ClassesTest, MergeRefusesAClassMissingFromTheTrainingSet)
{
    // Class 2 occurs only in validation, so merging around it would leave every training record in
    // the negative class.
    Make({{1, 0}, {2, 1}, {3, 0}}, {{4, 2}});
    const std::string before = Bytes();
    EXPECT_EQ(kFailed, MergeResponseClassesEx(m_path, "2", 1, 0));
    EXPECT_TRUE(before == Bytes());
}

TEST_F(ClassesTest, StoppedMergeLeavesTheFileByteForByte)
{
    for (int stopAt = 1; stopAt <= 3; ++stopAt) {
        SCOPED_TRACE(stopAt);
        MakeThreeColours();
        const std::string before = Bytes();
        int asked = 0;
        // The callback returns false at question number stopAt, which ends the work. With 3 it
        // answers true twice first, so the merge has to ask at least three times for this to fail
        // as expected.
        EXPECT_EQ(kFailed, MergeResponseClassesEx(m_path, "red", 1, 0, {}, [&] { return ++asked < stopAt; }));
        EXPECT_TRUE(before == Bytes());
        std::filesystem::remove(m_path);
    }
}

struct DiscretiseCase {
    const char* Name;
    long Kind;
    // Used only by the user-defined kind. The others get -99, which would put every record in
    // class 1 if it were applied.
    double Threshold;
    std::vector<double> Training;
    std::vector<double> Validation;
    // The threshold expected in the file afterwards, given or computed.
    double Kept;
};

TEST_F(ClassesTest, DiscretisationSplitsAboveTheThreshold)
{
    // Training responses 1, 2, 3, 10: average 4, midrange 5.5, median 2.5.
    const DiscretiseCase cases[] = {
        {"user defined", kUserDefined, 2.0, {0, 0, 1, 1}, {1, 0}, 2.0},
        {"average", kAverage, -99, {0, 0, 0, 1}, {1, 0}, 4.0},
        {"midrange", kMidrange, -99, {0, 0, 0, 1}, {1, 0}, 5.5},
        {"median", kMedian, -99, {0, 0, 1, 1}, {1, 0}, 2.5},
    };
    for (const DiscretiseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Make({{1, 1}, {2, 2}, {3, 3}, {4, 10}}, {{5, 6}, {6, 0}});
        // The split is strict: at 2.0 the responses 1, 2, 3, 10 give 0, 0, 1, 1. Statistics come
        // from training alone; with validation's 6 and 0 included, the average would be about 3.67
        // and the midrange 5.
        ASSERT_EQ(kSuccess, ChangeDiscretization(m_path, c.Kind, c.Threshold));
        EXPECT_EQ(c.Training, Column("TrainingSet", 1));
        EXPECT_EQ(c.Validation, Column("TestingSet", 1));
        auto db = Open();
        auto s = db.Prepare("SELECT ColumnIndex, Average FROM DiscretizedByAverageColumn");
        ASSERT_TRUE(s.Step());
        EXPECT_EQ(1, s.GetInt64(0));
        EXPECT_DOUBLE_EQ(c.Kept, s.GetDouble(1));
        std::filesystem::remove(m_path);
    }
}

TEST_F(ClassesTest, DiscretisationRefusesOneClass)
{
    // Nothing lies above 10, the largest response, nor above 100, and everything lies above 0.5,
    // so each threshold would leave a single class.
    for (double threshold : {10.0, 0.5, 100.0}) {
        SCOPED_TRACE(threshold);
        Make({{1, 1}, {2, 2}, {3, 3}, {4, 10}});
        const std::string before = Bytes();
        EXPECT_EQ(kFailed, ChangeDiscretization(m_path, kUserDefined, threshold));
        EXPECT_TRUE(before == Bytes());
        std::filesystem::remove(m_path);
    }
    Make({{1, 1}, {2, 2}});
    // A threshold of 1.5 would split 1 and 2 properly, so the refusal can only come from the
    // unknown kind 9.
    EXPECT_EQ(kFailed, ChangeDiscretization(m_path, 9, 1.5));
}

TEST(ResponseStatistics, OddAndEvenCounts)
{
    const ResponseStatistics odd = ComputeResponseStatistics({5, 1, 3});
    EXPECT_EQ(1, odd.Minimum);
    EXPECT_EQ(5, odd.Maximum);
    EXPECT_EQ(3, odd.Average);
    EXPECT_EQ(3, odd.Median);
    EXPECT_EQ(3, odd.Midrange);
    // Sorted, the values are 1, 2, 3, 10: the median is the mean of the middle pair, 2.5, the
    // average 16 / 4 and the midrange 11 / 2. The input is unsorted on purpose, since the median
    // depends on order.
    const ResponseStatistics even = ComputeResponseStatistics({10, 1, 3, 2});
    EXPECT_EQ(2.5, even.Median);
    EXPECT_EQ(4, even.Average);
    EXPECT_EQ(5.5, even.Midrange);
}

} // namespace
