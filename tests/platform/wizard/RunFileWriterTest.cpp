/*
 * Exercises RunFileWriter end to end: CSV text goes through the importer into a NewRunData, Create
 * turns that and a template database into a run file, and SQL queries read the result back. The
 * tests share no state, as each works in its own temporary folder, which is deleted with its
 * contents when the test ends. Several pass Create a progress callback, which receives a share of
 * the work done and answers true to go on or false to stop. Those tests first let a run finish to
 * learn which shares or how many questions it produces, then repeat it with a stop at a chosen
 * one.
 */
#include "platform/wizard/RunFileWriter.h"
#include "platform/core/CoreDataSet.h"

#include "interfaces/MrvnError.h"
#include "tests/platform/wizard/WizardTestSupport.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>
#include <gtest/gtest.h>

using namespace wizard;
using wizardtest::Param;
using wizardtest::Query;
using wizardtest::QueryOne;

namespace {

// Only the category is set; the other import choices keep their defaults, so the expected values
// in the tests rest on those defaults too.
ImportedData Import(const QString& text, ProblemCategory category)
{
    ImportChoices choices;
    choices.Category = category;
    return DataImporter::Import(DataFileReader::Parse(text), choices);
}

// The share is the part that goes to validation, not to training: 10 records with 0.3 give 7 for
// training and 3 for testing. With the default of 0 nothing is split and Validation stays as
// NewRunData constructs it, which the tests below use as a run without a test set.
NewRunData MakeRun(const QString& text, ProblemCategory category, double share = 0)
{
    NewRunData run;
    run.Category = category;
    // A fixed text that is expected back in train_Path; the data come from the text argument, not
    // from this path.
    run.TrainingSource = QStringLiteral("/data/source.csv");
    ImportedData data = Import(text, category);
    if (share > 0) {
        auto [train, test] = DataImporter::Split(data, share);
        run.Training = std::move(train);
        run.Validation = std::move(test);
    } else {
        run.Training = std::move(data);
    }
    return run;
}

} // namespace

// Checks one classification file table by table. The ten records are built so that the counts
// differ: red falls on 0, 3, 6 and 9, so 4 against 6 blue, the single NA is in record 4, and yes
// and no get 5 each.
TEST(RunFileWriter, WritesDataSetsDescriptionsAndParameters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.gep"));
    QString text = QStringLiteral("colour,w,class\n");
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("%1,%2,%3\n")
                    .arg(i % 3 == 0 ? QStringLiteral("red") : QStringLiteral("blue"))
                    .arg(i == 4 ? QStringLiteral("NA") : QString::number(i))
                    .arg(i % 2 ? "yes" : "no");
    RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("CL_1_3.db")), path,
                          MakeRun(text, ProblemCategory::kClassification, 0.3));

    EXPECT_EQ(QueryOne(path, "SELECT version FROM TemplateInfo"), "5.0");
    EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM TrainingSet"), "7");
    // Row numbers run on from one set to the next instead of starting again, so 7 training records
    // take 1-7 and the 3 testing records take 8-10.
    EXPECT_EQ(QueryOne(path, "SELECT MIN(row) || '-' || MAX(row) FROM TrainingSet"), "1-7");
    EXPECT_EQ(QueryOne(path, "SELECT MIN(row) || '-' || MAX(row) FROM TestingSet"), "8-10");
    EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM OriginalData"), "10");
    // The ranges are inclusive at both ends and must agree with the row numbers above: set 2 runs
    // from 8 to 10, which is 3 records.
    EXPECT_EQ(Query(path, "SELECT SetId || ',' || StartAt || ',' || EndAt || ',' || Records FROM OriginalDataMetaData "
                          "ORDER BY SetId"),
              (std::vector<std::string>{"1,1,7,7", "2,8,10,3"}));
    EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM OriginalDataInitialMetaData"), "2");
    // The original data keep the missing cell; the data sets hold its replacement.
    EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM OriginalData WHERE d1 IS NULL"), "1");
    EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM TrainingSet WHERE d1 IS NULL"), "0");

    // IsNominal goes with a category count, while the numeric column w has NULL there, shown as
    // '-'. Without IFNULL the NULL would turn the whole concatenated row into NULL.
    EXPECT_EQ(Query(path, "SELECT Name || ',' || OriginalLabel || ',' || IsNominal || ',' || IFNULL(Categories, '-') "
                          "|| ',' || MissingCount || ',' || IsResponse FROM DataSetColumn ORDER BY ColumnIndex"),
              (std::vector<std::string>{"d0,colour,1,2,0,0", "d1,w,0,-,1,0", "d2,class,1,2,0,1"}));
    // Categories are numbered in text order, not by first appearance: the first record is red, yet
    // blue gets 0 and red 1. The counts cover both sets, as 6 and 4 add up to all ten records.
    EXPECT_EQ(Query(path, "SELECT Name || ',' || NominalValue || ',' || NumericValue || ',' || CategoryCount FROM "
                          "DataSetColumnCategories ORDER BY Name, NumericValue"),
              (std::vector<std::string>{"d0,blue,0.0,6", "d0,red,1.0,4", "d2,no,0.0,5", "d2,yes,1.0,5"}));
    EXPECT_EQ(QueryOne(path, "SELECT ColumnIndex || ',' || MissingCount || ',' || OriginalValue || ',' || "
                             "ReplacementType FROM MissingMappings"),
              "1,1,NA,1");
    EXPECT_EQ(QueryOne(path, "SELECT PositiveClass FROM ResponseEncoding"), "yes");
    EXPECT_EQ(Query(path, "SELECT label FROM DataSetLabels WHERE SetId = 1 ORDER BY Id"),
              (std::vector<std::string>{"colour", "w", "class"}));

    EXPECT_EQ(Param(path, "set_gen", "ProblemCategory", "intvalue"), "1");
    EXPECT_EQ(Param(path, "data", "train_Samples", "intvalue"), "7");
    EXPECT_EQ(Param(path, "data", "test_Samples", "intvalue"), "3");
    EXPECT_EQ(Param(path, "data", "train_Path", "longtextvalue"), "/data/source.csv");
    EXPECT_EQ(Param(path, "data", "UseTestSet", "longtextvalue"), "1");
    EXPECT_EQ(Param(path, "set_ff", "LimiteOutOfRangeLowerBound", "floatvalue"), "-100.0");
    // A parameter is identified by its namespace and element together. The query lists pairs
    // stored more than once, so an empty result shows that writing a value did not add a second
    // row beside one already there.
    EXPECT_EQ(Query(path, "SELECT COUNT(*) FROM RunParameters GROUP BY namespace, element HAVING COUNT(*) > 1"),
              std::vector<std::string>{});
}

// Uses inputs small enough to work out by hand, one for function finding and one for logistic
// regression, both from the same template. Differences between the two files therefore come from
// the category and the data.
TEST(RunFileWriter, DerivesDefaultsFromTheData)
{
    QTemporaryDir dir;
    const QString ff = dir.filePath(QStringLiteral("ff.gep"));
    // The response y runs from 10 to 30, so half its range is 10 and the bounds become 10 - 10 = 0
    // and 30 + 10 = 40.
    RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("FF_1_3.db")), ff,
                          MakeRun(QStringLiteral("x,y\n1,10\n2,30\n3,20\n"), ProblemCategory::kFunctionFinding));
    // Bounds: min - (max - min) / 2 and max + (max - min) / 2.
    EXPECT_EQ(Param(ff, "set_ff", "LimiteOutOfRangeLowerBound", "floatvalue"), "0.0");
    EXPECT_EQ(Param(ff, "set_ff", "LimiteOutOfRangeUpperBound", "floatvalue"), "40.0");
    EXPECT_EQ(Param(ff, "set_ff", "Bins", "intvalue"), "1");
    EXPECT_EQ(Param(ff, "data", "UseTestSet", "longtextvalue"), "0");
    // Without validation data the table itself is absent, not merely empty, so code reading a run
    // has to check for it before querying.
    EXPECT_EQ(QueryOne(ff, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'TestingSet'"), "0");

    const QString lr = dir.filePath(QStringLiteral("lr.gep"));
    // Three of the four responses are 1, which gives the proportions 0.75 and 0.25 used below.
    RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("FF_1_3.db")), lr,
                          MakeRun(QStringLiteral("x,y\n1,1\n2,0\n3,1\n4,1\n"), ProblemCategory::kLogisticRegression));
    EXPECT_EQ(Param(lr, "set_gen", "ProblemCategory", "intvalue"), "4");
    EXPECT_EQ(Param(lr, "set_ff", "ThresholdType", "intvalue"), "11");
    // Cost/gain from the class proportions 0.75 and 0.25.
    EXPECT_EQ(Param(lr, "set_ff", "CostGainTP", "floatvalue"), "0.25");
    EXPECT_EQ(Param(lr, "set_ff", "CostGainTN", "floatvalue"), "0.75");
    EXPECT_EQ(Param(lr, "set_ff", "CostGainFP", "floatvalue"), "-0.75");
    EXPECT_EQ(Param(lr, "set_ff", "CostGainFN", "floatvalue"), "-0.25");
}

TEST(RunFileWriter, LeavesNoFileBehindWhenItFails)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("new.gep"));
    // One valid run serves all the attempts, so each failure comes from the template or the target
    // path and not from the data.
    const NewRunData run = MakeRun(QStringLiteral("x,y\n1,2\n3,4\n"), ProblemCategory::kFunctionFinding);

    // A template that is no run file: the run cannot be written.
    const QString bogus = wizardtest::WriteText(dir, QStringLiteral("bogus.db"), "not a database at all");
    EXPECT_THROW(RunFileWriter::Create(bogus, target, run), MrvnError);
    EXPECT_THROW(RunFileWriter::Create(dir.filePath(QStringLiteral("absent.db")), target, run), MrvnError);
    EXPECT_THROW(RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("FF_1_3.db")),
                                       dir.filePath(QStringLiteral("no/such/folder/new.gep")), run),
                 MrvnError);
    // Listing the folder, rather than testing for the target alone, also catches a leftover under
    // another name, such as a partly written file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bogus.db")});

    // An existing run keeps its content when the new one fails.
    const QString existing = wizardtest::WriteText(dir, QStringLiteral("existing.gep"), "old content");
    EXPECT_THROW(RunFileWriter::Create(bogus, existing, run), MrvnError);
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old content"));
}

// Carried on, the writing tells its progress in order up to near its end;
// stopped at the first share it tells or at the last one, it raises
// Cancelled and leaves no file, and a run already there stays untouched.
TEST(RunFileWriter, StoppedThroughItsProgressLeavesNoFile)
{
    // The completed file goes into a folder of its own, so that the listing of the other one can
    // be compared exactly after each stopped attempt.
    QTemporaryDir dir, full;
    QString text = QStringLiteral("x,y\n");
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("%1,%2\n").arg(i).arg(i % 7);
    const NewRunData run = MakeRun(text, ProblemCategory::kFunctionFinding, 0.2);
    const QString templatePath = wizardtest::TemplatePath(QStringLiteral("FF_1_3.db"));

    // The shares of a complete run serve as the stopping points below. This relies on the same run
    // telling the same shares each time, since they are later compared for exact equality.
    std::vector<double> told;
    const QString written = full.filePath(QStringLiteral("new.gep"));
    RunFileWriter::Create(templatePath, written, run, [&](double share) {
        told.push_back(share);
        return true;
    });
    EXPECT_EQ(QueryOne(written, "SELECT COUNT(*) FROM TrainingSet"), "8000");
    // Checked with ASSERT because front, back and the middle element are read from here on, which
    // is undefined on an empty vector.
    ASSERT_GE(told.size(), 2u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.front(), 0.0);
    EXPECT_GT(told.back(), 0.75);
    EXPECT_LE(told.back(), 1.0);

    // Created before the loop, so the expected listing is the same for all three cases: this file
    // and nothing else.
    const QString existing = wizardtest::WriteText(dir, QStringLiteral("existing.gep"), "old content");
    struct Case {
        const char* Name;
        QString Target;
        double StopAt; // the first share told at or above it answers false
    };
    const Case cases[] = {
        {"first share", dir.filePath(QStringLiteral("new.gep")), told.front()},
        {"last share", dir.filePath(QStringLiteral("new.gep")), told.back()},
        {"over a run", existing, told[told.size() / 2]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts below any share that can be told, so a writing that never asks fails the
        // comparison with StopAt.
        double last = -1;
        try {
            RunFileWriter::Create(templatePath, c.Target, run, [&](double share) {
                last = share;
                // The shares come in rising order, so the first one that is not below StopAt is
                // StopAt itself. A further, larger share told after the refusal would overwrite
                // last and be noticed below.
                return share < c.StopAt;
            });
            // Reached only if Create returns normally. The catch then checks the error number,
            // because any other failure would raise a MrvnError as well and could pass for a
            // cancelled run.
            ADD_FAILURE() << "the writing went on";
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), RunFileWriter::Cancelled);
        }
        EXPECT_EQ(last, c.StopAt);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("existing.gep")});
    }
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old content"));
}

// The categories of a text column are written with the records and asked
// about as they are: a column of many distinct texts asks more often than
// one of two texts over the same records, and a stop among them is heard.
TEST(RunFileWriter, TheCategoriesWrittenAreToldAndCanBeStopped)
{
    QTemporaryDir dir;
    constexpr int kRecords = 20000;
    // Both texts start from the same header and get the same number of records and the same y
    // values. They differ only in the names, 20000 distinct ones against n0 and n1, so a
    // difference in the number of questions comes from the categories.
    QString many = QStringLiteral("name,y\n"), two = many;
    for (int i = 0; i < kRecords; ++i) {
        many += QStringLiteral("n%1,%2\n").arg(i).arg(i % 7);
        two += QStringLiteral("n%1,%2\n").arg(i % 2).arg(i % 7);
    }
    const QString templatePath = wizardtest::TemplatePath(QStringLiteral("FF_1_3.db"));
    // Runs a full writing that is never stopped and returns how often it asked. Each call needs
    // its own file name, as the files share one folder.
    const auto questions = [&](const NewRunData& run, const QString& name) {
        int asked = 0;
        RunFileWriter::Create(templatePath, dir.filePath(name), run, [&](double) { return ++asked, true; });
        return asked;
    };
    // Kept in a variable because the stopped attempts below must use the same run for manyAsked to
    // apply to them.
    const NewRunData manyRun = MakeRun(many, ProblemCategory::kFunctionFinding);
    const int manyAsked = questions(manyRun, QStringLiteral("many.gep"));
    const int twoAsked = questions(MakeRun(two, ProblemCategory::kFunctionFinding), QStringLiteral("two.gep"));
    EXPECT_EQ(QueryOne(dir.filePath(QStringLiteral("many.gep")), "SELECT COUNT(*) FROM DataSetColumnCategories"),
              std::to_string(kRecords));
    // One question every 4096 categories at least.
    EXPECT_GE(manyAsked - twoAsked, kRecords / 4096) << manyAsked << " against " << twoAsked;

    // Stopped at each of the last questions, among the categories written
    // and after the file was written out: no file.
    for (int k = std::max(1, manyAsked - 8); k <= manyAsked; ++k) {
        SCOPED_TRACE(k);
        const QString target = dir.filePath(QStringLiteral("stopped.gep"));
        int asked = 0;
        // Counts before comparing, so questions 1 to k - 1 are answered true and question k false.
        // With k = 1 the very first one stops the writing.
        EXPECT_THROW(RunFileWriter::Create(templatePath, target, manyRun, [&](double) { return ++asked < k; }),
                     MrvnError);
        // Shows both that the writing got as far as question k and that it asked nothing more
        // after the refusal.
        EXPECT_EQ(asked, k);
        EXPECT_FALSE(QFileInfo::exists(target));
        // The file is built under this name and renamed at the end, so a stop has to remove it as
        // well as leave the target absent.
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
    }
}

// The writing asks its last question once the file is written out, just
// before it takes its name: a Cancel while a large file is written to disk
// is still heard, and nothing but the rename follows it.
TEST(RunFileWriter, TheLastQuestionComesOnceTheFileIsWrittenOut)
{
    QTemporaryDir dir;
    QString text = QStringLiteral("x,y\n");
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("%1,%2\n").arg(i).arg(i % 7);
    const NewRunData run = MakeRun(text, ProblemCategory::kFunctionFinding);
    const QString target = dir.filePath(QStringLiteral("run.gep"));
    // At each question, the records another connection reads from the file
    // being written (those of the last commit).
    std::vector<std::string> seen;
    RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("FF_1_3.db")), target, run, [&](double) {
        // A second connection sees only committed records. The count taken at the last question
        // therefore tells whether the data were already committed by then, not just inserted in an
        // open transaction.
        seen.push_back(QueryOne(target + QStringLiteral(".part"), "SELECT COUNT(*) FROM TrainingSet"));
        EXPECT_FALSE(QFileInfo::exists(target)) << "the file took its name before a question";
        return true;
    });
    ASSERT_FALSE(seen.empty());
    // Only the last entry is fixed; earlier questions may see fewer records, depending on when the
    // writing commits.
    EXPECT_EQ(seen.back(), "5000");
    EXPECT_EQ(QueryOne(target, "SELECT COUNT(*) FROM TrainingSet"), "5000");
}

// Replaces a training set of 2 records by one of 3, so that the testing rows have to move from 3-4
// to 4-5 although their data are not touched.
TEST(RunFileWriter, ReplacesADataSetAndKeepsTheNumbering)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.gep"));
    RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("FF_1_3.db")), path,
                          MakeRun(QStringLiteral("x,y\n1,2\n2,4\n3,6\n4,8\n"), ProblemCategory::kFunctionFinding, 0.5));
    // The variables are read back from the file, and the new data are imported to match them. That
    // is the order a replacement needs, since the new records must fit the columns the run already
    // has.
    const ImportedData variables = RunFileWriter::ReadVariables(path);
    ASSERT_EQ(variables.Columns.size(), 2u);
    EXPECT_EQ(variables.Columns[1].Label, QStringLiteral("y"));

    ImportChoices choices;
    const ImportedData more =
        DataImporter::ImportLike(DataFileReader::Parse(QStringLiteral("x,y\n5,10\n6,12\n7,14\n")), choices, variables);
    // The 1 selects the training set, the same number that SetId uses for it.
    RunFileWriter::ReplaceDataSet(path, 1, more, QStringLiteral("more.csv"));
    EXPECT_EQ(QueryOne(path, "SELECT MIN(row) || '-' || MAX(row) FROM TrainingSet"), "1-3");
    EXPECT_EQ(QueryOne(path, "SELECT MIN(row) || '-' || MAX(row) FROM TestingSet"), "4-5");
    // The original data are replaced along with the set: 3 new training records and the 2 testing
    // records that stayed.
    EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM OriginalData"), "5");
    EXPECT_EQ(Param(path, "data", "train_Samples", "intvalue"), "3");
    EXPECT_EQ(Param(path, "data", "train_Path", "longtextvalue"), "more.csv");
}

// The series holds the squares of 1 to 20, so each value tells its position: 121 is the 11th and
// 256 the 16th. A window shifted by one shows at once in the expected rows.
TEST(RunFileWriter, WindowsATimeSeriesAsTheRunDoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ts.gep"));
    QString text = QStringLiteral("v\n");
    for (int i = 1; i <= 20; ++i)
        text += QString::number(i * i) + QLatin1Char('\n');
    NewRunData testing = MakeRun(text, ProblemCategory::kTimeSeries);
    testing.Embedding = 10;
    testing.Delay = 1;
    testing.Predictions = 5;
    RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("TS_1_5.db")), path, testing);
    // 20 values, 5 held back, embedding 10: 5 records.
    EXPECT_EQ(Param(path, "set_gen", "tsEmbeddDim", "intvalue"), "10");
    EXPECT_EQ(Param(path, "set_gen", "tsTestSamples", "intvalue"), "5");
    EXPECT_EQ(Param(path, "data", "train_Samples", "intvalue"), "5");
    // This is the length of the whole series; the number of values held back is in tsTestSamples.
    EXPECT_EQ(Param(path, "data", "test_Samples", "intvalue"), "20");
    EXPECT_EQ(Param(path, "data", "train_TerminalCount", "intvalue"), "10");
    // Columns run from the oldest value to the one to be predicted: d0 to d9 are ten successive
    // values and d10 is the next. The last record ends at 225, the 15th value, just before the
    // five held back.
    EXPECT_EQ(Query(path, "SELECT d0 || ' ' || d9 || ' ' || d10 FROM TrainingSet ORDER BY row"),
              (std::vector<std::string>{"1.0 100.0 121.0", "4.0 121.0 144.0", "9.0 144.0 169.0", "16.0 169.0 196.0",
                                        "25.0 196.0 225.0"}));
    EXPECT_EQ(Query(path, "SELECT d0 FROM TimeSeriesTestingSet ORDER BY row"),
              (std::vector<std::string>{"256.0", "289.0", "324.0", "361.0", "400.0"}));
    EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM TimeSeries"), "20");
    // Labels name the distance back from the predicted value, so with an embedding of 10 the first
    // column is t-10.
    EXPECT_EQ(Query(path, "SELECT label FROM DataSetLabels WHERE SetId = 1 ORDER BY Id").front(), "t-10");
    // The windows have eleven columns, but they all come from one variable, so DataSetColumn has a
    // single row with the name from the imported text.
    EXPECT_EQ(QueryOne(path, "SELECT OriginalLabel FROM DataSetColumn"), "v");

    // A new run is in prediction mode: unless told, it holds nothing back,
    // so its last record predicts the series' last value and predictions
    // beyond the data start after it.
    const QString whole = dir.filePath(QStringLiteral("whole.gep"));
    RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("TS_1_5.db")), whole,
                          MakeRun(text, ProblemCategory::kTimeSeries));
    EXPECT_EQ(Param(whole, "set_gen", "tsIsTesting", "intvalue"), "0");
    EXPECT_EQ(Param(whole, "set_gen", "tsTestSamples", "intvalue"), "0");
    // With nothing held back, 20 values less a default embedding of 10 leave 10 records.
    EXPECT_EQ(Param(whole, "data", "train_Samples", "intvalue"), "10");
    EXPECT_EQ(QueryOne(whole, "SELECT d10 FROM TrainingSet ORDER BY row DESC LIMIT 1"), "400.0");
    EXPECT_EQ(QueryOne(whole, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'TimeSeriesTestingSet'"), "0");

    // The shortest series the importer takes (3 values) still leaves records.
    const QString shortPath = dir.filePath(QStringLiteral("short.gep"));
    RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("TS_1_5.db")), shortPath,
                          MakeRun(QStringLiteral("v\n1\n2\n3\n"), ProblemCategory::kTimeSeries));
    // The default embedding shrinks with the series. The 10 used for 20 values would leave no
    // record of 3, while 1 leaves the pairs 1, 2 and 2, 3.
    EXPECT_EQ(Param(shortPath, "set_gen", "tsEmbeddDim", "intvalue"), "1");
    EXPECT_EQ(QueryOne(shortPath, "SELECT COUNT(*) FROM TrainingSet"), "2");
}

// Feeds quotes and a piece of SQL through labels and categories to show that they are stored as
// text. In the CSV the doubled quote inside a quoted field stands for one, so the second label
// reaches the writer as x"; DROP TABLE Models; --.
TEST(RunFileWriter, StoresLabelsAndCategoriesWithQuotesAsTheyAre)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quotes.gep"));
    RunFileWriter::Create(
        wizardtest::TemplatePath(QStringLiteral("CL_1_3.db")), path,
        MakeRun(QStringLiteral("owner's car,\"x\"\"; DROP TABLE Models; --\",y\nO'Neil,1,0\nO'Hara,2,1\n"),
                ProblemCategory::kClassification));
    EXPECT_EQ(Query(path, "SELECT label FROM DataSetLabels WHERE SetId = 1 ORDER BY Id"),
              (std::vector<std::string>{"owner's car", "x\"; DROP TABLE Models; --", "y"}));
    EXPECT_EQ(Query(path, "SELECT NominalValue FROM DataSetColumnCategories WHERE Name = 'd0' ORDER BY NumericValue"),
              (std::vector<std::string>{"O'Hara", "O'Neil"}));
    // The Models table is still there, so the statement inside the label was not executed.
    EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Models'"), "1");
}

TEST(RunFileWriter, WindowsAsTheDataSetsDoForEveryDelay)
{
    // The run file's training windows and the data set's own re-forming of
    // the series are one definition: same records, same labels.
    QTemporaryDir dir;
    QString text = QStringLiteral("v\n");
    std::vector<double> series;
    for (int i = 0; i < 30; ++i) {
        // All values are multiples of 0.5 and at most 44.5, so the text form given to the importer
        // loses nothing against the doubles kept in series.
        series.push_back(i * 1.5 + (i % 4));
        text += QString::number(series.back()) + QLatin1Char('\n');
    }
    const struct {
        // The cases mix delays of 1, 2, 3 and 5 with and without values held back, since an error
        // in the delay would not show at a delay of 1.
        int embedding, delay, held;
    } windows[] = {{1, 1, 0}, {3, 2, 4}, {2, 5, 3}, {4, 3, 0}};
    for (const auto& w : windows) {
        SCOPED_TRACE(testing::Message() << "E " << w.embedding << " D " << w.delay << " T " << w.held);
        NewRunData run = MakeRun(text, ProblemCategory::kTimeSeries);
        run.Embedding = w.embedding;
        run.Delay = w.delay;
        run.Predictions = w.held;
        const QString path = dir.filePath(QStringLiteral("w%1-%2-%3.gep").arg(w.embedding).arg(w.delay).arg(w.held));
        RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("TS_1_5.db")), path, run);

        // A matrix of one cell is only there to construct the data set; the records compared below
        // are formed from the raw series.
        runfile::DataMatrix start;
        start.Rows = 1;
        start.Columns = 1;
        start.Values = {0};
        core::CoreDataSet set(1, start);
        set.SetRawSeries(series);
        set.SetProperty(QString::number(w.embedding), QStringLiteral("EmbeddingDimension"));
        set.SetProperty(QString::number(w.delay), QStringLiteral("DelayTime"));
        set.SetProperty(QString::number(w.held), QStringLiteral("TestingSamples"));
        // Has to come after the series and the three properties, as it forms the records from
        // them. ASSERT ends the test on failure, because the comparisons that follow would then
        // mean nothing.
        ASSERT_TRUE(set.FormatDataAs(1));

        EXPECT_EQ(Param(path, "data", "train_Samples", "intvalue"), std::to_string(set.Rows()));
        std::vector<std::string> labels;
        // Runs up to and including the embedding: that many inputs plus the predicted value, so an
        // embedding of 3 gives the columns d0 to d3.
        for (int k = 0; k <= w.embedding; ++k)
            labels.push_back(set.GetLabel(k).toStdString());
        EXPECT_EQ(Query(path, "SELECT label FROM DataSetLabels WHERE SetId = 1 ORDER BY column"), labels);
        for (int k = 0; k <= w.embedding; ++k) {
            std::vector<std::string> expected;
            // GetItem takes the column first and the record second.
            for (int j = 0; j < set.Rows(); ++j)
                expected.push_back(QString::number(set.GetItem(k, j), 'f', 1).toStdString());
            // Both sides are formatted to one decimal so that the texts can be compared; for
            // multiples of 0.5 this drops nothing.
            EXPECT_EQ(Query(path, "SELECT printf('%.1f', d" + std::to_string(k) + ") FROM TrainingSet ORDER BY row"),
                      expected)
                << "column " << k;
        }
    }
}

// A column of identifiers has as many categories as records: each is
// counted once, over both sets, and the counting tells its progress to the
// end, where a stop still leaves no file.
TEST(RunFileWriter, CountsTheCategoriesOfAColumnOfIdentifiersAndStopsWhileCounting)
{
    QTemporaryDir dir;
    QString text = QStringLiteral("id,kind,y\n");
    constexpr int kRecords = 20000;
    // The kind is a where i divides by 3, which holds for 6667 of the numbers 0 to 19999, and b
    // for the other 13333.
    for (int i = 0; i < kRecords; ++i)
        text += QStringLiteral("id%1,%2,%3\n").arg(i).arg(i % 3 ? QStringLiteral("b") : QStringLiteral("a")).arg(i % 11);
    const NewRunData run = MakeRun(text, ProblemCategory::kFunctionFinding, 0.25);
    const QString templatePath = wizardtest::TemplatePath(QStringLiteral("FF_1_3.db"));
    const QString path = dir.filePath(QStringLiteral("ids.gep"));
    std::vector<double> told;
    RunFileWriter::Create(templatePath, path, run, [&](double share) {
        told.push_back(share);
        return true;
    });
    // The count, smallest, largest and sum together show that each identifier has one row with a
    // count of 1. A total of 20000 also shows that the records split off for testing are included.
    EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) || ',' || MIN(CategoryCount) || ',' || MAX(CategoryCount) || ',' || "
                             "SUM(CategoryCount) FROM DataSetColumnCategories WHERE Name = 'd0'"),
              "20000,1,1,20000");
    EXPECT_EQ(Query(path, "SELECT NominalValue || ',' || CategoryCount FROM DataSetColumnCategories WHERE Name = 'd1' "
                          "ORDER BY NumericValue"),
              (std::vector<std::string>{"a,6667", "b,13333"}));
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.back(), 0.95);

    const QString stopped = dir.filePath(QStringLiteral("stopped.gep"));
    try {
        // Stops at the last share of the complete run above; told is only read here, so its last
        // element stays the same while the writing runs.
        RunFileWriter::Create(templatePath, stopped, run, [&](double share) { return share < told.back(); });
        ADD_FAILURE() << "the writing went on";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), RunFileWriter::Cancelled);
    }
    EXPECT_FALSE(QFileInfo::exists(stopped));
}
