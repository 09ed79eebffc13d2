// Scoring runs with small hand-written model programs: records of text files
// and database tables, failures per record, the time limit, stops and the
// output file that appears when the run is complete or stopped.
#include "MariaDbServer.h"
#include "PostgresCluster.h"

#include "library/datasel/DataSources.h"
#include "library/datasel/RecordReaders.h"
#include "library/scoring/RecordScorer.h"
#include "library/scoring/ScoringJob.h"
#include "platform/core/runfile/SqliteDb.h"
#include "tests/support/MissingTools.h"

#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using namespace scoring;
namespace sep = datasel::separator;

namespace {

// Sums whatever number of inputs the record has, so one script serves tests with different
// columns. Starting from the number 0 makes numeric values add: 1 and 2 give 3. Were the values
// passed as strings, + would join them instead.
const char* const kSum = "function gepModel(d) { var s = 0; for (var i = 0; i < d.length; i++) s += d[i]; return s; }";

// Hands the path back so that a call can stand where a source path is needed, and a null string if
// the file cannot be opened. Without the Text flag the bytes go out as given, so line ends and a
// byte order mark in a test's source are exact. The file is closed when f goes out of scope,
// before a job opens it.
QString Write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(text);
    return path;
}

// Returns the raw bytes, so the expected texts must spell out \r\n. A file that cannot be opened
// gives the same empty array as an empty one; a test that must tell the two apart has to ask for
// the file's existence.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Common ground of the tests. GoogleTest builds a new fixture object for each test, so each starts
// with an empty folder of its own. Tests take a complete setup from Text, change the few fields
// they are about, run a ScoringJob with it and compare the output file byte by byte.
class ScoringJobTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Fills in a setup for a comma-separated text source; nothing is read or written yet. The
    // output separator differs from the source's on purpose of comparison: a line copied through
    // unchanged would not match. Every setup points to the same scores.txt, so a second run in one
    // test writes to the path of the first.
    ScoringSetup Text(const QString& source, int inputs, bool names, int content = content::kInputsAndOutput)
    {
        ScoringSetup s;
        s.SourceKind = datasel::sourcekind::kTextFile;
        s.SourcePath = source;
        s.SourceSeparator = sep::kComma;
        s.HasNames = names;
        s.OutputPath = dir.filePath(QStringLiteral("scores.txt"));
        s.Content = content;
        s.Separator = sep::kSemicolon;
        s.Script = QString::fromLatin1(kSum);
        s.InputCount = inputs;
        s.Locale = QLocale::c();
        // Fewer rows than the first test has records, so that the cut of the preview can be seen
        // there.
        s.PreviewRows = 2;
        s.PreviewColumns = 10;
        return s;
    }

    // A name the table "My Data" does not hold, and why the job refuses it.
    struct RefusedName {
        QString Table;
        QStringList Columns;
        // A part of the expected error text, looked up with contains, so the message around it may
        // change. It points to a string literal and owns nothing.
        const char* Reason;
    };
    // The database's table "My Data" (id, X, y, note; rows 1 0.1 2, 2 1.5
    // NULL, 3 2 3) is listed, scored on a thread of the job's own with a
    // connection of its own, and names it does not hold are refused, never
    // pasted into a statement.
    void ExpectMyDataScores(const datasel::DatabaseConnection& database, const std::vector<RefusedName>& refused)
    {
        EXPECT_TRUE(datasel::TableRecordReader::Tables(database).contains(QStringLiteral("My Data")));
        EXPECT_EQ(datasel::TableRecordReader::Columns(database, QStringLiteral("My Data")),
                  (QStringList{"id", "X", "y", "note"}));
        // The text source's path stays empty, because the source kind and the connection set below
        // replace it.
        ScoringSetup s = Text(QString(), 2, true);
        s.SourceKind = datasel::sourcekind::kDatabaseTable;
        s.Database = database;
        s.Table = QStringLiteral("My Data");
        // The reverse of the table's order. A sum is the same either way, so it is the header y;X
        // and the values 2;0.1 in the output that show the requested order being kept.
        s.Columns = QStringList{"y", "X"};
        ScoringOutcome outcome;
        // The lambda works on s and outcome by reference. The join below must come before outcome
        // is read and before either goes out of scope.
        std::thread job([&] { outcome = ScoringJob(s).Run(); });
        job.join();
        // This leaves the helper only, not the test that called it: the caller's next statements
        // still run after a failure here.
        ASSERT_TRUE(outcome.Completed) << outcome.Error.toStdString();
        // The first row gives 2 + 0.1 = 2.1. The NULL of row 2 is written as an empty field and
        // makes the record invalid rather than counting as 0.
        EXPECT_EQ(Read(s.OutputPath), "y;X;OUTPUT\r\n2;0.1;2.1\r\n;1.5;#ERROR: INVALID SAMPLE\r\n3;2;5\r\n");
        // Only the table and the columns change from the setup that has just succeeded, so a
        // refusal comes from the names and not from the connection.
        for (const RefusedName& r : refused) {
            s.Table = r.Table;
            s.Columns = r.Columns;
            const ScoringOutcome refusal = ScoringJob(s).Run();
            EXPECT_FALSE(refusal.Completed) << r.Reason;
            EXPECT_TRUE(refusal.Error.contains(QLatin1String(r.Reason))) << refusal.Error.toStdString();
        }
        // The table must still be there with its four columns after the refused names, some of
        // which hold SQL text.
        EXPECT_EQ(datasel::TableRecordReader::Columns(database, QStringLiteral("My Data")).size(), 4);
    }

    // Deletes the folder with all its files when the fixture object is destroyed, after each test.
    QTemporaryDir dir;
};

TEST_F(ScoringJobTest, WritesHeaderAndOneLinePerRecordWithFailuresMarked)
{
    // One line for each way a record can go wrong: a value too many, an empty line, a text in
    // place of a number, a value too few, an empty value, and script code as a value.
    const QString source =
        Write(dir.filePath(QStringLiteral("in.csv")), "a,b\n1,2\n3,5,1\n\n2.5,x\n7\n,1\n0);while(true){}//,1\n");
    ScoringJob job(Text(source, 2, true));
    const ScoringOutcome outcome = job.Run();
    ASSERT_TRUE(outcome.Completed) << outcome.Error.toStdString();
    // Seven lines follow the names; the empty one is no record, which leaves six. All but the
    // first, 1,2, fail.
    EXPECT_EQ(outcome.Records, 6);
    EXPECT_EQ(outcome.Failed, 5);
    // A record with the wrong number of values still fills the two input columns: 3,5,1 loses its
    // third value and 7 gets an empty second one. The script code appears as plain text in its
    // field and is not run, or its endless loop would hold up the record.
    EXPECT_EQ(Read(dir.filePath(QStringLiteral("scores.txt"))),
              "a;b;OUTPUT\r\n"
              "1;2;3\r\n"
              "3;5;#ERROR: INVALID NUMBER OF INDEPENDENT VARIABLES\r\n"
              "2.5;x;#ERROR: INVALID SAMPLE\r\n"
              "7;;#ERROR: INVALID NUMBER OF INDEPENDENT VARIABLES\r\n"
              ";1;#ERROR: INVALID SAMPLE\r\n"
              "0);while(true){}//;1;#ERROR: INVALID SAMPLE\r\n");
    // The preview keeps the first rows only.
    const auto preview = job.PreviewFrom(0);
    // Fatal, because the lines below index into the preview.
    ASSERT_EQ(preview.size(), 2u);
    // Records are numbered from 1, although PreviewFrom counts its start from 0.
    EXPECT_EQ(preview[0].Record, 1);
    EXPECT_EQ(preview[0].Values, (QStringList{"1", "2"}));
    EXPECT_EQ(preview[0].Output, "3");
    EXPECT_EQ(job.PreviewTitles(), (QStringList{"a", "b", "OUTPUT"}));
}

// Infinities, NaN and numbers no double holds are no values a model is
// given, whatever their spelling: their records are marked, never scored
// to "Infinity" or "NaN".
TEST_F(ScoringJobTest, InfinitiesAndMissingValuesAreInvalidSamples)
{
    // The last two records are the counterpart that must pass: 1e-400 is too small for a double
    // and counts as 0, while 1e400 is too large and is refused. The blanks around 2 do not spoil
    // the number.
    const QString source = Write(dir.filePath(QStringLiteral("in.csv")),
                                 "a,b\n1,inf\n1,NaN\n1,nan\n1,-Infinity\n1,-nan\n1,1e400\n1,1e-400\n1, 2 \n");
    ScoringJob job(Text(source, 2, true));
    const ScoringOutcome outcome = job.Run();
    ASSERT_TRUE(outcome.Completed) << outcome.Error.toStdString();
    EXPECT_EQ(outcome.Records, 8);
    EXPECT_EQ(outcome.Failed, 6);
    // The inputs are written with the spelling of the source, so 1e-400 stays as it was although
    // the model was given 0: 1 + 0 = 1.
    EXPECT_EQ(Read(dir.filePath(QStringLiteral("scores.txt"))),
              "a;b;OUTPUT\r\n"
              "1;inf;#ERROR: INVALID SAMPLE\r\n"
              "1;NaN;#ERROR: INVALID SAMPLE\r\n"
              "1;nan;#ERROR: INVALID SAMPLE\r\n"
              "1;-Infinity;#ERROR: INVALID SAMPLE\r\n"
              "1;-nan;#ERROR: INVALID SAMPLE\r\n"
              "1;1e400;#ERROR: INVALID SAMPLE\r\n"
              "1;1e-400;1\r\n"
              "1;2;3\r\n");
}

// The source is read as the wizard reads a data file: comment lines
// skipped, quoted values kept whole, blanks around values dropped.
TEST_F(ScoringJobTest, QuotedValuesAndCommentLinesAreReadAsTheWizardReadsThem)
{
    // The comment lines stand both before the names and between records, so the names are the
    // first line that is not a comment. The comma inside the quoted name must not split it, or
    // there would be three columns for two inputs.
    const QString source = Write(dir.filePath(QStringLiteral("in.csv")),
                                 "# exported for scoring\n\"a, first\",b\n# between records\n 1 , 2\n\"3\",4\n\n");
    ScoringSetup s = Text(source, 2, true);
    ScoringJob job(s);
    const ScoringOutcome outcome = job.Run();
    ASSERT_TRUE(outcome.Completed) << outcome.Error.toStdString();
    EXPECT_EQ(outcome.Records, 2);
    EXPECT_EQ(outcome.Failed, 0);
    // The name a, first needs no quotes in the output, since the separator there is a semicolon.
    EXPECT_EQ(Read(s.OutputPath), "a, first;b;OUTPUT\r\n1;2;3\r\n3;4;7\r\n");
    // Records in columns: the transposed copy quotes what needs quotes.
    const QString columns = Write(dir.filePath(QStringLiteral("columns.csv")), "\"x,1\",1,3\n# names first\ny,2,4\n");
    // Each line now holds a name and then its values, so the records are 1,2 and 3,4. If the
    // transposed copy lost the quotes of x,1, reading it back would give two names in place of
    // one.
    s = Text(columns, 2, true);
    s.Layout = datasel::layout::kRecordsInColumns;
    ASSERT_TRUE(ScoringJob(s).Run().Completed);
    EXPECT_EQ(Read(s.OutputPath), "x,1;y;OUTPUT\r\n1;2;3\r\n3;4;7\r\n");
}

TEST_F(ScoringJobTest, OutputOnlyWithoutNamesHasNoHeader)
{
    // CRLF line ends in the source must give the same records as LF: 1 + 2 = 3 and 3 + 4 = 7.
    // Without names the first line is already a record.
    const QString source = Write(dir.filePath(QStringLiteral("in.csv")), "1,2\r\n3,4\r\n");
    ScoringJob job(Text(source, 2, false, content::kOutputOnly));
    ASSERT_TRUE(job.Run().Completed);
    EXPECT_EQ(Read(dir.filePath(QStringLiteral("scores.txt"))), "3\r\n7\r\n");
}

TEST_F(ScoringJobTest, UnicodeNamesAndDecimalCommasStayAsRead)
{
    // The first three bytes are the UTF-8 byte order mark. It belongs to the encoding, so the
    // expected header starts directly with the first name.
    const QString source =
        Write(dir.filePath(QStringLiteral("in.csv")), "\xEF\xBB\xBF\xC3\xA4rea;m\xC2\xB2\n1,5;2,25\n");
    ScoringSetup s = Text(source, 2, true);
    // The comma is the decimal sign here and cannot separate values as well.
    s.SourceSeparator = sep::kSemicolon;
    s.Separator = sep::kTab;
    // The locale works in both directions: 1,5 and 2,25 are read as 1.5 and 2.25, and their sum
    // 3.75 is written as 3,75.
    s.Locale = QLocale(QLocale::German);
    ScoringJob job(s);
    ASSERT_TRUE(job.Run().Completed);
    EXPECT_EQ(QString::fromUtf8(Read(s.OutputPath)),
              QStringLiteral("\u00e4rea\tm\u00b2\tOUTPUT\r\n1,5\t2,25\t3,75\r\n"));
}

TEST_F(ScoringJobTest, UserFunctionRunsGetTheValuesAsTexts)
{
    // The second field x would be an invalid sample for a model of numbers; with text values it is
    // an input like any other. Apostrophes are not taken as quotes, so '1' keeps them.
    const QString source = Write(dir.filePath(QStringLiteral("in.csv")), "3,5;x\n'1';2\n");
    ScoringSetup s = Text(source, 2, false, content::kOutputOnly);
    s.SourceSeparator = sep::kSemicolon;
    // The script gets strings. The text 3,5 reaches it as 3.5, with a decimal point, as the
    // expected output shows.
    s.TextValues = true;
    // The record is also the global terminals that user functions read.
    s.Script = QStringLiteral("function gepModel(d) { return typeof d[0] + ':' + d[0] + ':' + terminals[1]; }");
    ScoringJob job(s);
    ASSERT_TRUE(job.Run().Completed);
    EXPECT_EQ(Read(s.OutputPath), "string:3.5:x\r\nstring:'1':2\r\n");
}

TEST_F(ScoringJobTest, NullAndFailingRecordsAreMarkedAndTheRunGoesOn)
{
    const QString source = Write(dir.filePath(QStringLiteral("in.csv")), "1\n2\n3\n4\n");
    ScoringSetup s = Text(source, 1, false, content::kOutputOnly);
    // The script picks a failure by record: 1 returns null, 2 returns undefined, 3 throws, and 4
    // gives 4 / 8 = 0.5. Null and undefined share one mark, while a thrown error gets that of an
    // invalid sample.
    s.Script = QStringLiteral("function gepModel(d) { if (d[0] == 1) return null; if (d[0] == 2) return undefined;"
                              " if (d[0] == 3) throw new Error('no'); return d[0] / 8; }");
    ScoringJob job(s);
    const ScoringOutcome outcome = job.Run();
    // Records that fail do not make the run fail; they are counted in Failed and the run still
    // completes.
    ASSERT_TRUE(outcome.Completed);
    EXPECT_EQ(outcome.Failed, 3);
    EXPECT_EQ(Read(s.OutputPath), "#ERROR: NULL SAMPLE\r\n#ERROR: NULL SAMPLE\r\n#ERROR: INVALID SAMPLE\r\n0.5\r\n");
}

TEST_F(ScoringJobTest, ARecordBeyondTheTimeLimitFailsAloneAndLaterRecordsAreScored)
{
    const QString source = Write(dir.filePath(QStringLiteral("in.csv")), "1\n2\n3\n");
    ScoringSetup s = Text(source, 1, false, content::kOutputOnly);
    // The limit holds for one record, not for the whole run. It has to be long enough for the
    // quick records and short enough to keep the test fast.
    s.RecordLimit = std::chrono::milliseconds(200);
    s.Script = QStringLiteral("function gepModel(d) { if (d[0] == 2) { for (;;) {} } return d[0] * 10; }");
    ScoringJob job(s);
    const ScoringOutcome outcome = job.Run();
    ASSERT_TRUE(outcome.Completed);
    // The output marks a timeout like any invalid sample, so this count is what tells the two
    // apart. That record 3 gives 30 shows that the script can still be called after the endless
    // loop was broken off.
    EXPECT_EQ(outcome.TimedOut, 1);
    EXPECT_EQ(Read(s.OutputPath), "10\r\n#ERROR: INVALID SAMPLE\r\n30\r\n");
}

// A stop puts the output file in place with the header and every record
// scored before it, an older file replaced (the user said so at Start); the
// source is counted all the same.
TEST_F(ScoringJobTest, StopWritesTheHeaderAndTheRecordsScoredBeforeIt)
{
    // The comment line between the names and the records must not be counted in the total below.
    QByteArray text = "a,b\n# a comment line\n";
    for (int i = 0; i < 2000; ++i)
        text += QByteArray::number(i) + ",1\n";
    const QString source = Write(dir.filePath(QStringLiteral("in.csv")), text);
    // The second pass starts with a file of other content at the output path, which has to be
    // replaced as a whole and not added to.
    for (const bool existing : {false, true}) {
        ScoringSetup s = Text(source, 2, true);
        // With batches of 100 the callback sees 100, 200 and 300, so the stop falls exactly on the
        // end of the third batch.
        s.BatchSize = 100;
        // Clears away the result of the first pass; otherwise nothing would separate the two cases
        // but the old text. Where no file exists, the failed removal does no harm.
        QFile::remove(s.OutputPath);
        if (existing)
            Write(s.OutputPath, "old scores\n");
        ScoringJob job(s);
        // The count runs over the whole job, not over one batch. The job is captured by reference,
        // which holds because it outlives its own Run.
        job.BatchDone = [&job](long records) {
            if (records >= 300)
                job.Stop();
        };
        const ScoringOutcome outcome = job.Run();
        // A stop is an outcome of its own: neither completed nor an error.
        EXPECT_TRUE(outcome.Stopped);
        EXPECT_FALSE(outcome.Completed);
        EXPECT_TRUE(outcome.Error.isEmpty()) << outcome.Error.toStdString();
        EXPECT_EQ(outcome.Records, 300);
        // All 2000 records are counted although 300 were scored, so the total does not depend on
        // how far the scoring came.
        EXPECT_EQ(job.TotalRecords(), 2000);
        QByteArray expected = "a;b;OUTPUT\r\n";
        for (int i = 0; i < 300; ++i)
            expected += QByteArray::number(i) + ";1;" + QByteArray::number(i + 1) + "\r\n";
        // The folder should then hold just two files, the source and the scores, which the check
        // after this one counts.
        EXPECT_EQ(Read(s.OutputPath), expected) << "existing " << existing;
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }
}

// A stop while the model works on a record keeps the records of that batch
// scored before it, each line in order; the record in hand is not written.
TEST_F(ScoringJobTest, AStopInsideABatchKeepsItsRecordsScoredBefore)
{
    QByteArray text;
    for (int i = 1; i <= 400; ++i)
        text += QByteArray::number(i) + "\n";
    const QString source = Write(dir.filePath(QStringLiteral("in.csv")), text);
    ScoringSetup s = Text(source, 1, false, content::kOutputOnly);
    // Record 150 lies in the middle of the second batch, 101 to 200, so the stop finds a batch
    // that is partly scored.
    s.BatchSize = 100;
    // Far longer than the wait before the stop, so that the endless loop is ended by Stop and not
    // by the time limit.
    s.RecordLimit = std::chrono::milliseconds(20000);
    // Record 150 keeps the model busy until the stop.
    s.Script = QStringLiteral("function gepModel(d) { if (d[0] == 150) { for (;;) {} } return d[0] * 2; }");
    ScoringJob job(s);
    std::thread stopper;
    job.BatchDone = [&](long records) {
        // The equality starts the thread once. Assigning to a std::thread that is still joinable
        // would end the whole program.
        if (records == 100)
            stopper = std::thread([&job] {
                // Gives the job time to get from record 101 to record 150, where it then hangs. On
                // a slow machine the stop may come sooner, which the range of counts below allows
                // for.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                job.Stop();
            });
    };
    const ScoringOutcome outcome = job.Run();
    // The thread uses job, so it must be finished before job is destroyed, and destroying a
    // joinable std::thread terminates the program. It is not joinable if the first batch was never
    // reported.
    if (stopper.joinable())
        stopper.join();
    EXPECT_TRUE(outcome.Stopped) << outcome.Error.toStdString();
    // The first batch is complete before the thread starts, hence at least 100; record 150 does
    // not return, hence at most 149.
    EXPECT_GE(outcome.Records, 100);
    EXPECT_LE(outcome.Records, 149);
    // Built from the reported count, so any count in the range is checked for having just its own
    // lines, in order: 2, 4, 6 and so on.
    QByteArray expected;
    for (long i = 1; i <= outcome.Records; ++i)
        expected += QByteArray::number(i * 2) + "\r\n";
    EXPECT_EQ(Read(s.OutputPath), expected);
}

TEST_F(ScoringJobTest, AnOutputFolderThatCannotBeWrittenIsReported)
{
    const QString source = Write(dir.filePath(QStringLiteral("in.csv")), "1,2\n");
    ScoringSetup s = Text(source, 2, false);
    // Neither of the two folders exists, and the job is expected to report that rather than create
    // them.
    s.OutputPath = dir.filePath(QStringLiteral("missing/folder/scores.txt"));
    const ScoringOutcome outcome = ScoringJob(s).Run();
    EXPECT_FALSE(outcome.Completed);
    EXPECT_TRUE(outcome.Error.contains(QStringLiteral("cannot be written"))) << outcome.Error.toStdString();
    // Now the output path is good and the source is missing, so the error must name the other
    // side.
    s.OutputPath = dir.filePath(QStringLiteral("scores.txt"));
    s.SourcePath = dir.filePath(QStringLiteral("gone.csv"));
    const ScoringOutcome missing = ScoringJob(s).Run();
    EXPECT_FALSE(missing.Completed);
    EXPECT_TRUE(missing.Error.contains(QStringLiteral("cannot be read"))) << missing.Error.toStdString();
    // Asks for existence because Read would give the same empty result for an empty file: a run
    // whose source cannot be read leaves no output file at all.
    EXPECT_FALSE(QFileInfo::exists(s.OutputPath));
}

TEST_F(ScoringJobTest, RecordsInColumnsAreTransposedFirst)
{
    // The lines hold one input each and the columns are the records 1,2 then 3,4 then 5,6. Read
    // line by line, there would be three values for two inputs.
    const QString source = Write(dir.filePath(QStringLiteral("in.csv")), "1,3,5\n2,4,6\n");
    ScoringSetup s = Text(source, 2, false);
    s.Layout = datasel::layout::kRecordsInColumns;
    ASSERT_TRUE(ScoringJob(s).Run().Completed);
    EXPECT_EQ(Read(s.OutputPath), "1;2;3\r\n3;4;7\r\n5;6;11\r\n");
}

TEST_F(ScoringJobTest, ScoresTheChosenColumnsOfADatabaseTable)
{
    const QString db = dir.filePath(QStringLiteral("data.db"));
    {
        // The inner block closes this connection before the job opens the file.
        runfile::SqliteDb sql(db.toStdString(), runfile::SqliteDb::Mode::Create);
        // In SQL a quote inside a quoted name is doubled, so the table is called my "data". Such a
        // name works in a statement only if the reader quotes it the same way.
        sql.Exec("CREATE TABLE \"my \"\"data\"\"\" (id INTEGER, x REAL, y REAL, note TEXT);"
                 "INSERT INTO \"my \"\"data\"\"\" VALUES (1, 0.1, 2, 'a'), (2, 1.5, NULL, 'b'), (3, 2, 3, 'c');");
    }
    // Names are listed as they are, without SQL quoting, and go into the setup in that form.
    EXPECT_EQ(datasel::TableRecordReader::Tables(db), QStringList{"my \"data\""});
    EXPECT_EQ(datasel::TableRecordReader::Columns(db, "my \"data\""), (QStringList{"id", "x", "y", "note"}));
    ScoringSetup s = Text(QString(), 2, true);
    s.SourceKind = datasel::sourcekind::kDatabaseTable;
    s.SourcePath = db;
    s.Table = QStringLiteral("my \"data\"");
    // Two of the four columns, in the order the model takes them and not that of the table.
    s.Columns = QStringList{"y", "x"};
    ScoringJob job(s);
    ASSERT_TRUE(job.Run().Completed);
    EXPECT_EQ(job.TotalRecords(), 3);
    EXPECT_EQ(Read(s.OutputPath), "y;x;OUTPUT\r\n2;0.1;2.1\r\n;1.5;#ERROR: INVALID SAMPLE\r\n3;2;5\r\n");
    // Names that the table does not hold are refused, never pasted into a statement.
    s.Columns = QStringList{"x", "x\" FROM sqlite_master --"};
    const ScoringOutcome refused = ScoringJob(s).Run();
    EXPECT_FALSE(refused.Completed);
    EXPECT_TRUE(refused.Error.contains(QStringLiteral("has no column"))) << refused.Error.toStdString();
}

TEST_F(ScoringJobTest, ScoresRowsHeldInMemoryMatchedByName)
{
    ScoringSetup s = Text(QString(), 2, true);
    s.SourceKind = datasel::sourcekind::kMemoryRows;
    // The names line is no record; the model's inputs are x and y, in that order.
    s.MemoryData = QStringLiteral("id\ty\tx\r\n1\t2\t0.5\n2\t\t1\n\n3\t4\t1.5\n");
    // The same text as the first line of the data, without its line end.
    s.MemoryHeader = QStringLiteral("id\ty\tx");
    // Positions counted from 0 in id, y, x: input x is column 2 and input y is column 1. The
    // record 1, 2, 0.5 therefore becomes 0.5;2 with the sum 2.5, and id is left out.
    s.SourceColumns = {2, 1};
    ScoringJob job(s);
    ASSERT_TRUE(job.Run().Completed);
    // The empty line between the records is not counted, and the mix of CRLF and LF line ends
    // makes no difference.
    EXPECT_EQ(job.TotalRecords(), 3);
    EXPECT_EQ(Read(s.OutputPath), "x;y;OUTPUT\r\n0.5;2;2.5\r\n1;;#ERROR: INVALID SAMPLE\r\n1.5;4;5.5\r\n");
}

// Through Qt SQL's PostgreSQL driver against a real server started for the
// test. Outside CI a machine without the server skips it; under CI it fails.
TEST_F(ScoringJobTest, ScoresTheChosenColumnsOfAPostgreSqlTable)
{
    if (!datasel::DriverAvailable(QLatin1String(datasel::driver::kPostgreSql)))
        MRVN_TOOL_MISSING() << "Qt SQL's PostgreSQL driver is not installed (libqt6sql6-psql)";
    if (scoringtest::PostgresCluster::BinFolder().isEmpty())
        MRVN_TOOL_MISSING() << "the PostgreSQL server (initdb, pg_ctl) is not installed (postgresql)";
    scoringtest::PostgresCluster server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << "the PostgreSQL server did not start: " << error;
    datasel::DatabaseConnection database;
    database.Driver = QLatin1String(datasel::driver::kPostgreSql);
    database.Host = server.Host();
    database.Port = server.Port;
    database.Database = QStringLiteral("postgres");
    database.User = QStringLiteral("postgres");
    {
        // A named connection for filling the table, apart from Qt's default one. The block ends
        // the lives of db and q before removeDatabase, since Qt warns about a connection that is
        // still in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(database.Driver, QStringLiteral("setup"));
        db.setHostName(database.Host);
        db.setPort(database.Port);
        db.setDatabaseName(database.Database);
        db.setUserName(database.User);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        // PostgreSQL folds unquoted names to lower case, so My Data and X need the quotes to keep
        // their capitals.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE \"My Data\" (id integer, \"X\" double precision, "
                                          "y numeric, note text)")))
            << q.lastError().text().toStdString();
        // The values are bound, as any value from outside.
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO \"My Data\" VALUES (?, ?, ?, ?)")));
        // An invalid QVariant is bound as NULL, which gives the record with the missing y. The
        // first note holds a quote and SQL text that must arrive as plain data.
        const QVariantList rows[] = {{1, 0.1, 2, QStringLiteral("a'; DROP TABLE x; --")},
                                     {2, 1.5, QVariant(), QStringLiteral("b")},
                                     {3, 2.0, 3, QStringLiteral("c")}};
        for (const QVariantList& row : rows) {
            for (int i = 0; i < row.size(); ++i)
                q.bindValue(i, row[i]);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        // Lets go of the statement before its connection is closed.
        q.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));

    // The third name differs from the table's in case alone: names are compared exactly, with no
    // folding.
    ExpectMyDataScores(database, {{QStringLiteral("My Data"), {"X", "X\" FROM pg_authid --"}, "has no column"},
                                  {QStringLiteral("My Data\"; DROP TABLE \"My Data"), {"X"}, "has no table"},
                                  {QStringLiteral("my data"), {"X"}, "has no table"}});
    // A server that is not there: the driver's reason, no crash.
    database.Port = server.Port + 1;
    // Tables reports the failure by throwing MrvnError. Getting past the call is the failure here,
    // which ADD_FAILURE records without ending the test.
    try {
        datasel::TableRecordReader::Tables(database);
        ADD_FAILURE() << "no error";
    } catch (const MrvnError& e) {
        EXPECT_NE(e.Description().find("cannot be opened"), std::string::npos) << e.Description();
    }
}

// Through Qt SQL's ODBC driver and unixODBC's SQLite driver, named in a
// connection string: the same reading as any ODBC data source. Outside CI a
// machine without the drivers skips it; under CI it fails.
TEST_F(ScoringJobTest, ScoresTheChosenColumnsOfAnOdbcSource)
{
    // unixODBC lists its installed drivers in this file, one section for each. The section SQLite3
    // is the name that the connection string below refers to.
    QFile drivers(QStringLiteral("/etc/odbcinst.ini"));
    const bool odbcSqlite = drivers.open(QIODevice::ReadOnly) && drivers.readAll().contains("[SQLite3]");
    if (!datasel::DriverAvailable(QLatin1String(datasel::driver::kOdbc)) || !odbcSqlite)
        MRVN_TOOL_MISSING() << "Qt SQL's ODBC driver or unixODBC's SQLite driver is not installed "
                               "(libqt6sql6-odbc, libsqliteodbc)";
    const QString file = dir.filePath(QStringLiteral("odbc.db"));
    {
        // The file is created directly through SQLite and closed at the end of the block; ODBC is
        // used for the reading alone.
        runfile::SqliteDb sql(file.toStdString(), runfile::SqliteDb::Mode::Create);
        sql.Exec("CREATE TABLE \"My Data\" (id INTEGER, X REAL, y REAL, note TEXT);"
                 "INSERT INTO \"My Data\" VALUES (1, 0.1, 2, 'a'), (2, 1.5, NULL, 'b'), (3, 2, 3, 'c');");
    }
    datasel::DatabaseConnection database;
    database.Driver = QLatin1String(datasel::driver::kOdbc);
    // Qt's ODBC driver takes a whole connection string in place of a data source name, so no data
    // source has to be set up on the machine.
    database.Database = QStringLiteral("DRIVER=SQLite3;Database=%1").arg(file);
    ExpectMyDataScores(database, {{QStringLiteral("My Data"), {"X", "X\" FROM sqlite_master --"}, "has no column"}});
}

// Through Qt SQL's MariaDB/MySQL driver against a real server started for the
// test on a socket of its own. Outside CI a machine without the server skips
// it; under CI it fails.
TEST_F(ScoringJobTest, ScoresTheChosenColumnsOfAMariaDbTable)
{
    if (!datasel::DriverAvailable(QLatin1String(datasel::driver::kMySql)))
        MRVN_TOOL_MISSING() << "Qt SQL's MariaDB driver is not installed (libqt6sql6-mysql)";
    if (!scoringtest::MariaDbServer::Installed())
        MRVN_TOOL_MISSING() << "the MariaDB server is not installed (mariadb-server-core)";
    scoringtest::MariaDbServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << "the MariaDB server did not start: " << error;
    datasel::DatabaseConnection database;
    database.Driver = QLatin1String(datasel::driver::kMySql);
    // The host field carries the path of the server's socket here; the setup connection below
    // passes the same path as a connect option.
    database.Host = server.Socket();
    database.Database = QStringLiteral("mysql");
    database.User = QStringLiteral("root");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(database.Driver, QStringLiteral("setup"));
        db.setDatabaseName(database.Database);
        db.setUserName(database.User);
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + server.Socket());
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        // MariaDB quotes names with backticks by default. The column y keeps three decimals, so 2
        // is stored as 2.000, yet the shared check expects a plain 2 in the output.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE `My Data` (id integer, `X` double, y decimal(10,3), note text)")))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO `My Data` VALUES (?, ?, ?, ?)")));
        const QVariantList rows[] = {{1, 0.1, 2, QStringLiteral("a`; DROP TABLE x; --")},
                                     {2, 1.5, QVariant(), QStringLiteral("b")},
                                     {3, 2.0, 3, QStringLiteral("c")}};
        for (const QVariantList& row : rows) {
            for (int i = 0; i < row.size(); ++i)
                q.bindValue(i, row[i]);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        q.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));

    // The refused names use the backtick, the character that would end a quoted name in this
    // database, where the other databases' tests use the double quote.
    ExpectMyDataScores(database, {{QStringLiteral("My Data"), {"X", "X` FROM mysql.user --"}, "has no column"},
                                  {QStringLiteral("My Data`; DROP TABLE `My Data"), {"X"}, "has no table"}});
}

} // namespace
