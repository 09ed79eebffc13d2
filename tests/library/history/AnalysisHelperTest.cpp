// Whether a run's data allow its conversion to classification: a binary
// response in every data set.
#include "HistoryFixture.h"

#include "library/settings/AnalysisHelper.h"
#include "platform/core/SqliteConnection.h"

#include <QVariant>

using namespace historytest;

namespace {

TEST(AnalysisHelperTest, BinaryResponsesAllowTheConversion)
{
    SampleRun classes;
    if (!classes.Open("BreastCancer.gep", 1))
        GTEST_SKIP() << "sample runs not built";
    QString message;
    EXPECT_TRUE(classes.Run->GetDataset(IRun::kTraining)->IsBinaryResponse());
    EXPECT_TRUE(settings::AnalysisHelper::CanConvertToClassification(classes.Run.get(), message));
    EXPECT_TRUE(message.isEmpty());

    SampleRun numbers;
    ASSERT_TRUE(numbers.Open("Diabetes.gep", 1));
    EXPECT_FALSE(numbers.Run->GetDataset(IRun::kTraining)->IsBinaryResponse());
    EXPECT_FALSE(settings::AnalysisHelper::CanConvertToClassification(numbers.Run.get(), message));
    EXPECT_FALSE(message.isEmpty());
}

} // namespace

namespace {

long long StoredQuantileRows(const QString& path)
{
    core::SqliteConnection db;
    if (!db.Open(path))
        return -1;
    long long rows = 0;
    for (const char* table : {"ModelDecileTable", "ModelDecileValues"}) {
        auto reader = db.ExecuteQuery(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
        if (reader && reader->ReadNext())
            rows += reader->GetLong(0);
    }
    return rows;
}

void StoreQuantileRows(const QString& path)
{
    core::SqliteConnection db;
    ASSERT_TRUE(db.Open(path));
    for (int decile = 1; decile <= 3; ++decile) {
        db.Execute(QStringLiteral("INSERT INTO ModelDecileTable (DataSet, ModelId, Decile, Records, Positives, "
                                  "MinValue, MaxValue) VALUES (1, 1, ?, 10, 4, 0.1, 0.9)"),
                   {QVariant(decile)});
        db.Execute(QStringLiteral("INSERT INTO ModelDecileValues (DataSet, ModelId, Decile, Value) VALUES (1, 1, ?, "
                                  "0.5)"),
                   {QVariant(decile)});
    }
}

// The stored analysis of a logistic-regression run goes with its models; a
// classification run keeps its tables.
TEST(AnalysisHelperTest, RemovingTheAnalysisEmptiesTheStoredQuantileTablesOfLogisticRuns)
{
    struct Case {
        const char* Sample;
        bool Removed;
        long long RowsAfter;
    };
    const Case cases[] = {{"BreastCancerLogistic.gep", true, 0}, {"BreastCancer.gep", false, 6}};
    for (const Case& c : cases) {
        SampleRun sample;
        if (!sample.Open(c.Sample, 1))
            GTEST_SKIP() << "sample runs not built";
        const QString path = sample.Run->Path();
        StoreQuantileRows(path);
        ASSERT_EQ(StoredQuantileRows(path), 6) << c.Sample;
        EXPECT_EQ(settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(sample.Run.get()), c.Removed) << c.Sample;
        EXPECT_EQ(StoredQuantileRows(path), c.RowsAfter) << c.Sample;
    }
}

} // namespace
