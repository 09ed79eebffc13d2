// Whether a run's data allow its conversion to classification: a binary
// response in every data set.
#include "HistoryFixture.h"

#include "library/settings/AnalysisHelper.h"
#include "platform/core/SqliteConnection.h"
#include "tests/support/MissingSamples.h"

#include <QFile>
#include <QVariant>

using namespace historytest;

namespace {

TEST(AnalysisHelperTest, BinaryResponsesAllowTheConversion)
{
    SampleRun classes;
    if (!classes.Open("BreastCancer.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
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
            MRVN_SAMPLES_NOT_BUILT();
        const QString path = sample.Run->Path();
        StoreQuantileRows(path);
        ASSERT_EQ(StoredQuantileRows(path), 6) << c.Sample;
        EXPECT_EQ(settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(sample.Run.get()), c.Removed) << c.Sample;
        EXPECT_EQ(StoredQuantileRows(path), c.RowsAfter) << c.Sample;
    }
}

// The file change counter of a SQLite file's header: every commit that wrote
// the file moves it.
quint32 ChangeCounter(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24))
        return 0;
    const QByteArray bytes = file.read(4);
    if (bytes.size() != 4)
        return 0;
    return (quint32(quint8(bytes[0])) << 24) | (quint32(quint8(bytes[1])) << 16) | (quint32(quint8(bytes[2])) << 8)
           | quint32(quint8(bytes[3]));
}

// Removing an analysis writes the run file only when it holds one: a file
// with nothing stored is not touched, so the run's next save still knows what
// the file holds and writes nothing (a write behind the run's back makes that
// save rewrite the whole run, and the removal's commit syncs the file on the
// caller's thread).
TEST(AnalysisHelperTest, RemovingTheAnalysisWritesTheFileOnlyWhenItHoldsOne)
{
    struct Case {
        const char* Sample;
        bool Stored;      // quantile rows in the file before the removal
        bool Removed;     // what the removal answers
        bool FileWritten; // by the removal
    };
    const Case cases[] = {
        {"BreastCancerLogistic.gep", false, true, false},
        {"BreastCancerLogistic.gep", true, true, true},
        {"BreastCancer.gep", true, false, false},
        {"BreastCancer.gep", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Sample) + (c.Stored ? ", stored" : ", nothing stored"));
        SampleRun sample;
        if (!sample.Open(c.Sample, 1))
            MRVN_SAMPLES_NOT_BUILT();
        const QString path = sample.Run->Path();
        if (c.Stored)
            StoreQuantileRows(path);
        // Saved, the run knows what its file holds.
        ASSERT_TRUE(sample.Run->Save(path, 6));
        const quint32 before = ChangeCounter(path);
        ASSERT_NE(before, 0u);

        EXPECT_EQ(settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(sample.Run.get()), c.Removed);
        EXPECT_EQ(ChangeCounter(path) != before, c.FileWritten);
        EXPECT_EQ(StoredQuantileRows(path), c.Stored && !c.Removed ? 6 : 0);

        const long skipped = sample.Run->SkippedWrites();
        ASSERT_TRUE(sample.Run->Save(path, 7));
        EXPECT_EQ(sample.Run->SkippedWrites(), skipped + (c.FileWritten ? 0 : 1))
            << "the save after the removal rewrites the run only when the file changed";
    }
}

} // namespace
