/*
 * Checks that the data sets of an existing run file can be replaced or added, and that a refused
 * or cancelled change leaves the file as it was. The tests build a run file from a template, read
 * a source into a table with ReadSource, hand that table to Apply and then query the file with
 * SQL. Others go the same way through the dialog, driven by timers or by a cancel while the work
 * is held. The number given to Apply picks the set: 1 training, 2 validation, 100 the original
 * data with its variables. Its result tells whether the run's models must be discarded.
 */
#include "platform/wizard/ChangeSetWiz.h"
#include "platform/wizard/DataSetChanger.h"
#include "platform/wizard/frmChangeSet.h"
#include "platform/wizard/RunFileWriter.h"
#include "platform/wizard/WorkOffThread.h"

#include "interfaces/MrvnError.h"
#include "support/CancelWhileHeld.h"
#include "tests/platform/wizard/WizardTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace wizard;
using wizardtest::Param;
using wizardtest::Query;
using wizardtest::QueryOne;

namespace {

// Gives each test a fresh classification run of four records with the variables colour, w and
// class. The tests rely on that size and on the codes these records give the texts.
class ChangeSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_run = m_dir.filePath(QStringLiteral("run.gep"));
        ImportChoices choices;
        choices.Category = ProblemCategory::kClassification;
        NewRunData run;
        run.Category = choices.Category;
        run.TrainingSource = QStringLiteral("first.csv");
        run.Training = DataImporter::Import(
            DataFileReader::Parse(QStringLiteral("colour,w,class\nred,1,yes\nblue,2,no\nred,3,no\nblue,4,yes\n")),
            choices);
        RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("CL_1_3.db")), m_run, run);
    }

    QString Write(const QString& name, const QByteArray& text) { return wizardtest::WriteText(m_dir, name, text); }

    QTemporaryDir m_dir;
    QString m_run;
};

} // namespace

TEST_F(ChangeSetTest, AddsAValidationSetWithTheRunsCodes)
{
    // Columns in another order: found by their labels.
    const QString file = Write(QStringLiteral("valid.csv"), "class;w;colour\nno;5,5;blue\nyes;6;red\n");
    // The file uses semicolons and decimal commas, unlike the run's first source; ReadSource
    // settles that before Apply matches the columns.
    const bool discard = DataSetChanger::Apply(m_run, 2, DataSetChanger::ReadSource(file, DataSource::TextFile), file);
    EXPECT_FALSE(discard);
    // The codes are those of the training data: blue and no are 0, red and yes are 1. So
    // "no;5,5;blue" becomes 0.0,5.5,0.0 in the run's own column order. The row numbers go on after
    // the four training records, hence 5 and 6.
    EXPECT_EQ(Query(m_run, "SELECT d0 || ',' || d1 || ',' || d2 || ',' || row FROM TestingSet ORDER BY row"),
              (std::vector<std::string>{"0.0,5.5,0.0,5", "1.0,6.0,1.0,6"}));
    EXPECT_EQ(Param(m_run, "data", "test_Samples", "intvalue"), "2");
    EXPECT_EQ(Param(m_run, "data", "UseTestSet", "longtextvalue"), "1");
    // The original data keep both sets: 4 training records and 2 validation records.
    EXPECT_EQ(QueryOne(m_run, "SELECT COUNT(*) FROM OriginalData"), "6");
}

TEST_F(ChangeSetTest, RefusesDataThatDoNotFitAndLeavesTheRunAlone)
{
    // Each case names the set to change and a part of the expected message. The category case goes
    // to set 2, so that the run would gain a TestingSet table if the change went through.
    const struct {
        const char* name;
        QByteArray text;
        int what;
        const char* message;
    } cases[] = {
        {"other variables", "a,b\n1,2\n", 1, "does not hold the variables"},
        {"unknown class", "colour,w,class\nred,1,maybe\nblue,2,no\n", 1, "not in the training data"},
        {"unknown category", "colour,w,class\npink,1,yes\n", 2, "not in the training data"},
        {"empty", "", 1, "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Write(QStringLiteral("bad.csv"), c.text);
        // Reading and applying share one try, because a file may be refused at either step.
        try {
            DataSetChanger::Apply(m_run, c.what, DataSetChanger::ReadSource(file, DataSource::TextFile), file);
            ADD_FAILURE() << "accepted";
        } catch (const MrvnError& e) {
            EXPECT_NE(e.Description().find(c.message), std::string::npos) << e.Description();
        }
        // Checked after each case, since the next one works on the same run file: still four
        // records and no validation table.
        EXPECT_EQ(QueryOne(m_run, "SELECT COUNT(*) FROM TrainingSet"), "4");
        EXPECT_EQ(QueryOne(m_run, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'TestingSet'"), "0");
    }
    EXPECT_THROW(DataSetChanger::ReadSource(QStringLiteral("book.xlsx"), DataSource::ExcelOrDatabase), MrvnError);
}

TEST_F(ChangeSetTest, ReplacesTheOriginalDataFromAnotherRunFile)
{
    const QString other = m_dir.filePath(QStringLiteral("other.gep"));
    ImportChoices choices;
    choices.Category = ProblemCategory::kClassification;
    NewRunData run;
    run.Category = choices.Category;
    run.Training = DataImporter::Import(DataFileReader::Parse(QStringLiteral("size,class\n1,0\n2,1\n3,1\n")), choices);
    RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("CL_1_3.db")), other, run);

    // Set 100 takes over the variables too, so a run with colour, w and class accepts a file that
    // has only size and class. Set 1 refuses such a file.
    const bool discard =
        DataSetChanger::Apply(m_run, 100, DataSetChanger::ReadSource(other, DataSource::RunFile), other);
    EXPECT_TRUE(discard); // other variables: the models no longer fit
    EXPECT_EQ(Query(m_run, "SELECT OriginalLabel FROM DataSetColumn ORDER BY ColumnIndex"),
              (std::vector<std::string>{"size", "class"}));
    // The three new records replace the old four and are not added to them.
    EXPECT_EQ(QueryOne(m_run, "SELECT COUNT(*) FROM OriginalData"), "3");
    EXPECT_EQ(Param(m_run, "data", "train_Samples", "intvalue"), "3");
    EXPECT_EQ(Param(m_run, "set_ff", "ErrorType", "intvalue"), "12"); // settings stay
}

TEST_F(ChangeSetTest, DialogKeepsOpenOnABadFileAndChangesOnAGoodOne)
{
    const QString bad = Write(QStringLiteral("bad.csv"), "a,b,c\n1,2\n");
    const QString good = Write(QStringLiteral("good.csv"), "colour,w,class\nblue,7,yes\nred,8,no\nred,9,yes\n");
    ChangeSetWiz wiz;
    int attempts = 0;
    // ChangeSetFile does not return until its dialog is closed, so the dialog must be worked from
    // inside. The zero timer lets the signal's handler return first and runs once the dialog
    // handles events; with w as its context it is dropped if the dialog is gone.
    QObject::connect(&wiz, &ChangeSetWiz::DialogShown, [&](QWidget* w) {
        QTimer::singleShot(0, w, [&, w] {
            auto* dialog = static_cast<frmChangeSet*>(w);
            dialog->FileEdit()->setText(bad);
            dialog->accept();
            ++attempts;
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(dialog->Message().contains(QStringLiteral("Line 2"))) << dialog->Message().toStdString();
            dialog->FileEdit()->setText(good);
            dialog->accept();
        });
    });
    // Starts as true, so that the false expected below can only come from the call.
    bool discard = true;
    ASSERT_TRUE(wiz.ChangeSetFile(m_run, 1, 0, &discard));
    // Shows that the handler ran, and ran once; without it the checks inside could be skipped
    // unnoticed.
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(discard);
    EXPECT_EQ(QueryOne(m_run, "SELECT group_concat(d1, ' ') FROM (SELECT d1 FROM TrainingSet ORDER BY row)"),
              "7.0 8.0 9.0");
    EXPECT_EQ(Param(m_run, "data", "train_Path", "longtextvalue"), good.toStdString());

    // The first handler would otherwise run on the next dialog as well and accept it.
    QObject::disconnect(&wiz, nullptr, nullptr, nullptr);
    QObject::connect(&wiz, &ChangeSetWiz::DialogShown,
                     [](QWidget* w) { QTimer::singleShot(0, w, [w] { static_cast<QDialog*>(w)->reject(); }); });
    EXPECT_FALSE(wiz.ChangeSetFile(m_run, 1, 0, &discard));
}

TEST(ChangeSet, ReplacesTheSeriesOfATimeSeriesRunWithItsWindow)
{
    QTemporaryDir dir;
    const QString runPath = dir.filePath(QStringLiteral("ts.gep"));
    // Gives one column with a header and the values scale, 2 * scale, up to n * scale.
    auto series = [](int n, int scale) {
        QByteArray text = "spots\n";
        for (int i = 1; i <= n; ++i)
            text += QByteArray::number(i * scale) + "\n";
        return text;
    };
    ImportChoices choices;
    choices.Category = ProblemCategory::kTimeSeries;
    NewRunData run;
    run.Category = choices.Category;
    run.Training = DataImporter::Import(DataFileReader::Parse(QString::fromUtf8(series(40, 1))), choices);
    RunFileWriter::Create(wizardtest::TemplatePath(QStringLiteral("TS_1_5.db")), runPath, run);
    // The numbers below rest on this window: ten values in a row are the inputs d0 to d9 and the
    // next one is the target d10.
    ASSERT_EQ(Param(runPath, "set_gen", "tsEmbeddDim", "intvalue"), "10");

    const QString longer = wizardtest::WriteText(dir, QStringLiteral("longer.csv"), series(60, 2));
    EXPECT_FALSE(DataSetChanger::Apply(runPath, 1, DataSetChanger::ReadSource(longer, DataSource::TextFile), longer));
    EXPECT_EQ(QueryOne(runPath, "SELECT COUNT(*) FROM TimeSeries"), "60");
    EXPECT_EQ(QueryOne(runPath, "SELECT COUNT(*) FROM TrainingSet"), "50"); // 60 - 10, nothing held back
    EXPECT_EQ(Param(runPath, "data", "train_Samples", "intvalue"), "50");
    EXPECT_EQ(Param(runPath, "data", "test_Samples", "intvalue"), "60");
    // The longer series is 2, 4, 6 and so on. The first record's target is its eleventh value, 11
    // * 2 = 22.
    EXPECT_EQ(QueryOne(runPath, "SELECT d10 FROM TrainingSet WHERE row = 1"), "22.0");

    // Too short for the run's window: the default narrows and the models go.
    const QString shorter = wizardtest::WriteText(dir, QStringLiteral("short.csv"), series(10, 1));
    // Ten values leave 10 - 10 = 0 records with a window of ten, so the old window cannot stay.
    EXPECT_TRUE(DataSetChanger::Apply(runPath, 1, DataSetChanger::ReadSource(shorter, DataSource::TextFile), shorter));
    EXPECT_EQ(QueryOne(runPath, "SELECT COUNT(*) FROM TimeSeries"), "10");
    // The same file was just accepted as set 1, so it is the validation set that a time series run
    // refuses.
    EXPECT_THROW(DataSetChanger::Apply(runPath, 2, DataSetChanger::ReadSource(shorter, DataSource::TextFile), shorter),
                 MrvnError);
}

namespace {

// A text file of the test run's variables with `records` records.
QByteArray ManyRecords(int records)
{
    QByteArray text = "colour,w,class\n";
    // The texts are ones the run already knows, or Apply would refuse them. Record 0 is
    // "blue,0,no", record 1 "red,1,yes" and record 3 "red,3,no".
    for (int r = 0; r < records; ++r)
        text += QByteArray(r % 2 ? "red," : "blue,") + QByteArray::number(r) + (r % 3 ? ",yes\n" : ",no\n");
    return text;
}

// What a change may touch in the run file.
std::vector<std::string> Snapshot(const QString& run)
{
    std::vector<std::string> rows;
    // Each query gives a single value. The sums of d1, the variable w, catch replaced records even
    // where their count stays the same, and the sorted inner query keeps the joined parameters in
    // a fixed order.
    for (const char* sql : {"SELECT COUNT(*) || ' ' || SUM(d1) FROM TrainingSet",
                            "SELECT COUNT(*) FROM sqlite_master WHERE name = 'TestingSet'",
                            "SELECT COUNT(*) || ' ' || SUM(d1) FROM OriginalData",
                            "SELECT group_concat(namespace || element || intvalue || longtextvalue, ';') FROM "
                            "(SELECT * FROM RunParameters WHERE namespace = 'data' ORDER BY element)"})
        rows.push_back(QueryOne(run, sql));
    return rows;
}

} // namespace

// A change told "no" at any of its questions, while reading or while writing
// either data set, raises a cancel and leaves the run file as it was; the
// same change then completes.
TEST_F(ChangeSetTest, AChangeStoppedAtAnyQuestionLeavesTheRunFileAsItWas)
{
    // Large enough that reading and writing both stop to ask several times; the assertions on the
    // two counts below guard this.
    constexpr int kRecords = 40000;
    const QString file = Write(QStringLiteral("many.csv"), ManyRecords(kRecords));
    const std::vector<std::string> before = Snapshot(m_run);
    for (const int what : {1, 2}) {
        int readQuestions = 0, writeQuestions = 0;
        {
            // Counted on a copy that goes to its end.
            const QString copy = m_dir.filePath(QStringLiteral("copy.gep"));
            // QFile::copy does not overwrite, and the first round of the loop leaves its copy
            // behind.
            QFile::remove(copy);
            ASSERT_TRUE(QFile::copy(m_run, copy));
            // The callback is asked as the work goes on: true lets it continue, false stops it.
            // Here it only counts, to learn where the later rounds can stop.
            const RawTable table = DataSetChanger::ReadSource(file, DataSource::TextFile, [&](double) {
                ++readQuestions;
                return true;
            });
            DataSetChanger::Apply(copy, what, table, file, [&](double) {
                ++writeQuestions;
                return true;
            });
        }
        ASSERT_GT(readQuestions, 2) << "the reading asks too seldom to be stopped";
        // With at least five questions each stopping point below is a real one: 5 gives 1, 2, 2, 4
        // and 5.
        ASSERT_GT(writeQuestions, 4) << "the writing asks too seldom to be stopped";
        const RawTable table = DataSetChanger::ReadSource(file, DataSource::TextFile);
        for (const int stopAt : {1, readQuestions}) {
            SCOPED_TRACE(testing::Message() << "set " << what << ", reading stopped at " << stopAt);
            int asked = 0;
            try {
                // Says no at question number stopAt. With stopAt 3 the answers are yes, yes, no.
                DataSetChanger::ReadSource(file, DataSource::TextFile, [&](double) { return ++asked < stopAt; });
                ADD_FAILURE() << "not stopped";
            } catch (const MrvnError& e) {
                EXPECT_TRUE(DataSetChanger::IsCancel(e.Number())) << e.Description();
            }
        }
        // The ends matter most: the first question comes before much is done, and the last one
        // when nearly all is written.
        for (const int stopAt : {1, 2, writeQuestions / 2, writeQuestions - 1, writeQuestions}) {
            SCOPED_TRACE(testing::Message()
                         << "set " << what << ", writing stopped at " << stopAt << " of " << writeQuestions);
            int asked = 0;
            try {
                DataSetChanger::Apply(m_run, what, table, file, [&](double) { return ++asked < stopAt; });
                ADD_FAILURE() << "not stopped";
            } catch (const MrvnError& e) {
                EXPECT_TRUE(DataSetChanger::IsCancel(e.Number())) << e.Description();
            }
            // After a no the work must not ask again. It also shows that the run was asked as
            // often as its copy, so the last stopping point was reached.
            EXPECT_EQ(asked, stopAt);
            // This must hold even for the last question, so nothing may be final in the file
            // before that answer.
            EXPECT_EQ(Snapshot(m_run), before);
        }
    }
    // Also shows that the cancelled changes left the file open to a new one.
    EXPECT_FALSE(DataSetChanger::Apply(m_run, 1, DataSetChanger::ReadSource(file, DataSource::TextFile), file,
                                       [](double) { return true; }));
    EXPECT_EQ(QueryOne(m_run, "SELECT COUNT(*) FROM TrainingSet"), std::to_string(kRecords));
    EXPECT_EQ(Param(m_run, "data", "train_Samples", "intvalue"), std::to_string(kRecords));
}

// The dialog does its reading and writing off the window's thread behind a
// progress dialog: Cancel while it writes keeps the dialog open with the
// run file as it was and says so; OK again completes the change.
TEST_F(ChangeSetTest, DialogCancelledWhileItWritesKeepsTheRunThenCompletes)
{
    constexpr int kRecords = 40000;
    const QString file = Write(QStringLiteral("many.csv"), ManyRecords(kRecords));
    const std::vector<std::string> before = Snapshot(m_run);
    frmChangeSet dialog(m_run, 1, 0);
    // Shown without an event loop of its own; accept() is called directly, as OK would do, and has
    // done its work when it returns.
    dialog.show();
    dialog.FileEdit()->setText(file);
    // Held in the writing (the second half of the shares).
    testsupport::CancelWhileItRuns("the change", WorkProbe(), testsupport::ProgressDialogCancel, 0.6,
                                   [&] { dialog.accept(); });
    // Result 0 is also what a rejected dialog has, so being visible is what shows that it is still
    // open.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.Message().contains(QStringLiteral("Cancelled"))) << dialog.Message().toStdString();
    EXPECT_EQ(Snapshot(m_run), before);

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QueryOne(m_run, "SELECT COUNT(*) FROM TrainingSet"), std::to_string(kRecords));
}
