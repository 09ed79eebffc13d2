#include "RunFixture.h"
#include "support/AskEvery.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileProbe.h"
#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <set>
#include <vector>

namespace keys = runfile::keys;

using core::RunFiles;
namespace errors = core::errors;

namespace {

class RunFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_user = QString::fromStdString(m_dir.File("user run.gep"));
        m_work = QString::fromStdString(m_dir.File("work"));
        QDir().mkpath(m_work);
        fixture::WriteRunFile(m_user.toStdString());
        m_options.TempFolder = m_work;
    }

    QStringList WorkingCopies() const { return QDir(m_work).entryList(QDir::Files); }

    long ErrorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const MrvnError& e) {
            m_lastMessage = e.Description();
            return e.Number();
        }
        return 0;
    }

    TempDir m_dir;
    QString m_user;
    QString m_work;
    RunFiles::OpenOptions m_options;
    std::string m_lastMessage;
};

// The fixture run with `rows` training records: a file of a few megabytes,
// which an opening copies and reads in many steps.
void WriteLargeRunFile(const QString& path, int rows)
{
    fixture::WriteRunFile(path.toStdString());
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
    runfile::DataMatrix train;
    train.Rows = rows;
    train.Columns = 3;
    train.Labels = {"a", "b", "class"};
    for (int c = 0; c < train.Columns; ++c)
        for (int r = 0; r < rows; ++r)
            train.Values.push_back(c == 2 ? r % 2 : r * 0.37 + c);
    runfile::SqliteTransaction t(db);
    runfile::writer::WriteData(db, runfile::DataTable::Training, train);
    db.Prepare("UPDATE RunParameters SET intvalue = ? WHERE element = 'train_Samples'").Bind(1, rows).Run();
    t.Commit();
}

// Save fails at the last step: the rename over the user's file.
struct FailingRename : RunFiles::FileOps {
    bool Rename(const QString&, const QString&) const override { return false; }
};

} // namespace

TEST_F(RunFilesTest, OpensACurrentFileOnAWorkingCopyWithEverythingInIt)
{
    const QByteArray before = fixture::ReadAll(m_user);
    auto run = RunFiles::OpenRunFile(m_user, m_options);

    EXPECT_EQ(run->OriginalPath(), m_user);
    EXPECT_NE(run->Path(), m_user);
    EXPECT_TRUE(QFileInfo(run->Path()).absolutePath() == QFileInfo(m_work).absoluteFilePath());
    EXPECT_EQ(run->Version(), "5.0");
    EXPECT_EQ(run->Name(), "user run");
    EXPECT_EQ(run->ProblemCategory(), 1);
    EXPECT_EQ(run->FitnessFunction(), 23);
    EXPECT_TRUE(run->UsesCostGainMatrix(run->FitnessFunction()));
    EXPECT_EQ(run->Parameters()->GetParamLong(keys::kGenes), 2);
    EXPECT_EQ(run->Comments().toStdString(), fixture::kHostileLabel);
    EXPECT_EQ(run->EngineKind(), 0);

    ASSERT_EQ(run->Models()->Count(), 2);
    EXPECT_EQ(run->Models()->CurrentIndex(), 1);
    EXPECT_EQ(run->Models()->CurrentModel()->TrainingFitness(), 800);
    EXPECT_EQ(run->Models()->Item(2)->Index(), 2);
    EXPECT_TRUE(run->Models()->Item(1)->IsValid());
    EXPECT_EQ(run->Models()->Item(1)->ProgramSize(), 4);

    EXPECT_EQ(run->FunctionSet()->FunctionCount(), 3);
    EXPECT_EQ(run->FunctionSet()->MaxArity(), 2);

    auto train = run->GetDataset(1);
    ASSERT_TRUE(train);
    EXPECT_EQ(train->Rows(), 6);
    EXPECT_EQ(train->TerminalCount(), 2);
    EXPECT_EQ(train->GetLabel(0).toStdString(), fixture::kHostileLabel);
    ASSERT_TRUE(run->HasTestingSet());
    EXPECT_EQ(run->GetDataset(2)->GetRowOriginalIndex(0), 7);
    EXPECT_EQ(run->RecordCount(), 9);

    // Work on the run never touches the user's file.
    run->Parameters()->Update(keys::kGenes, 3, 5);
    run->Save(run->Path(), 8);
    EXPECT_EQ(fixture::ReadAll(m_user), before);
}

TEST_F(RunFilesTest, RefusesANewerFileWithTheUsersMessageAndLeavesNoWorkingCopy)
{
    fixture::WriteRunFile(m_dir.File("newer.gep"), "5.1");
    EXPECT_EQ(ErrorOf([&] { RunFiles::OpenRunFile(QString::fromStdString(m_dir.File("newer.gep")), m_options); }),
              errors::kNewerVersion);
    EXPECT_EQ(m_lastMessage, "This file was created with a newer version of Morvane and therefore cannot be opened.");
    EXPECT_TRUE(WorkingCopies().isEmpty());
}

TEST_F(RunFilesTest, OlderFilesGoThroughTheUpgradeSeamOrAreRefused)
{
    const QString older = QString::fromStdString(m_dir.File("older.gep"));
    fixture::WriteRunFile(older.toStdString(), "4.3");
    EXPECT_EQ(ErrorOf([&] { RunFiles::OpenRunFile(older, m_options); }), errors::kOlderVersion);
    EXPECT_TRUE(WorkingCopies().isEmpty());

    QString seenVersion;
    auto options = m_options;
    options.Upgrade = [&](const QString& working, const QString& version) {
        seenVersion = version;
        EXPECT_NE(working, older);
        runfile::SqliteDb db(working.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("UPDATE TemplateInfo SET version = '5.0'");
    };
    auto run = RunFiles::OpenRunFile(older, options);
    EXPECT_EQ(seenVersion, "4.3");
    EXPECT_EQ(run->Models()->Count(), 2);
    EXPECT_EQ(RunFiles::GetRunFileVersion(older), "4.3"); // the user's file is not upgraded in place
}

TEST_F(RunFilesTest, DamagedFilesGiveAClearErrorAndStayUntouched)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"text.gep",
         [](const std::string& p) {
             QFile f(QString::fromStdString(p));
             f.open(QIODevice::WriteOnly);
             f.write("hello\nworld\n");
         }},
        {"empty.gep",
         [](const std::string& p) {
             QFile f(QString::fromStdString(p));
             f.open(QIODevice::WriteOnly);
         }},
        {"truncated.gep",
         [](const std::string& p) {
             fixture::WriteRunFile(p);
             QFile f(QString::fromStdString(p));
             f.open(QIODevice::ReadWrite);
             f.resize(1000);
         }},
        {"notable.gep",
         [](const std::string& p) {
             fixture::WriteRunFile(p);
             runfile::SqliteDb db(p, runfile::SqliteDb::Mode::ReadWrite);
             db.Exec("DROP TABLE TrainingSet");
         }},
        {"badmodel.gep",
         [](const std::string& p) {
             fixture::WriteRunFile(p);
             runfile::SqliteDb db(p, runfile::SqliteDb::Mode::ReadWrite);
             db.Exec("UPDATE Models SET Items = 'garbage'");
         }},
        {"noinfo.gep",
         [](const std::string& p) {
             fixture::WriteRunFile(p);
             runfile::SqliteDb db(p, runfile::SqliteDb::Mode::ReadWrite);
             db.Exec("DROP TABLE TemplateInfo");
         }},
    };
    for (const auto& c : cases) {
        const std::string path = m_dir.File(c.name);
        c.make(path);
        const QByteArray before = fixture::ReadAll(QString::fromStdString(path));
        const long number = ErrorOf([&] { RunFiles::OpenRunFile(QString::fromStdString(path), m_options); });
        EXPECT_NE(number, 0) << c.name;
        EXPECT_FALSE(m_lastMessage.empty()) << c.name;
        EXPECT_EQ(fixture::ReadAll(QString::fromStdString(path)), before) << c.name;
        EXPECT_TRUE(WorkingCopies().isEmpty()) << c.name;
    }
    EXPECT_EQ(ErrorOf([&] { RunFiles::OpenRunFile(QString::fromStdString(m_dir.File("missing.gep")), m_options); }),
              53);
}

// What stands at a path that is no run file is named, not called missing;
// nothing is opened (a named pipe would wait for a writer, /dev/zero never
// ends) and no working copy is left.
TEST_F(RunFilesTest, APathThatIsNoRegularFileIsNamedForWhatItIs)
{
    const std::string folder = m_dir.File("a folder.gep");
    QDir().mkpath(QString::fromStdString(folder));
    const std::string fifo = m_dir.File("pipe.gep");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = m_dir.File("zero.gep");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string toFolder = m_dir.File("to folder.gep");
    ASSERT_EQ(::symlink(folder.c_str(), toFolder.c_str()), 0);
    const std::string dangling = m_dir.File("dangling.gep");
    const std::string gone = m_dir.File("gone.gep");
    ASSERT_EQ(::symlink(gone.c_str(), dangling.c_str()), 0);
    const std::string missing = m_dir.File("missing.gep");
    struct Case {
        std::string Path;
        long Number;
        std::string Message;
    };
    const Case cases[] = {
        {folder, errors::kNotRunFile, folder + " is a folder, not a run file."},
        {fifo, errors::kNotRunFile, fifo + " is a named pipe (FIFO), not a run file."},
        {zero, errors::kNotRunFile, zero + " is a link to /dev/zero, which is a device, not a run file."},
        {toFolder, errors::kNotRunFile, toFolder + " is a link to " + folder + ", which is a folder, not a run file."},
        {dangling, 53, "File not found: " + dangling + " (a link to " + gone + ", which does not exist)"},
        {missing, 53, "File not found: " + missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        const QString path = QString::fromStdString(c.Path);
        EXPECT_EQ(ErrorOf([&] { RunFiles::OpenRunFile(path, m_options); }), c.Number);
        EXPECT_EQ(m_lastMessage, c.Message);
        EXPECT_TRUE(WorkingCopies().isEmpty());
        // A run reloading its file says the same.
        auto run = RunFiles::OpenRunFile(m_user, m_options);
        EXPECT_EQ(ErrorOf([&] { run->OpenFile(path); }), c.Number);
        EXPECT_EQ(m_lastMessage, c.Message);
    }
}

TEST_F(RunFilesTest, FailedLoadLeavesTheRunAsItWas)
{
    auto run = RunFiles::OpenRunFile(m_user, m_options);
    const std::string bad = m_dir.File("bad.gep");
    fixture::WriteRunFile(bad);
    {
        runfile::SqliteDb db(bad, runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("UPDATE Models SET Items = '1,x'");
    }
    bool success = true;
    EXPECT_THROW(run->Load(QString::fromStdString(bad), true, success), MrvnError);
    EXPECT_FALSE(success);
    EXPECT_EQ(run->Models()->Count(), 2);
    EXPECT_TRUE(run->IsOpen());
    EXPECT_NO_THROW(run->Save(run->Path(), 0));
}

TEST_F(RunFilesTest, SaveAsAndReopenRoundTripEveryPart)
{
    auto run = RunFiles::OpenRunFile(m_user, m_options);
    run->Parameters()->Add({"run_gen", "Notes"}, {QString::fromStdString(fixture::kHostileLabel), 8});
    run->Parameters()->Update(keys::kThreshold, 5, 0.25);
    FunctionItem udf;
    udf.index = 2001;
    udf.name = "Static UDF1";
    udf.symbol = "UDF1";
    udf.itemtype = 2;
    udf.definition = "return d(0) + 'a\"b';";
    udf.selected = true;
    run->FunctionSet()->AddFunction(udf, 1);

    // The engine's result file joins the history.
    auto best = fixture::MakeModel(0, 950);
    best.Constants = {};
    const std::string resultPath = m_dir.File("result.txt");
    runfile::WriteResultFile(resultPath, {best});
    EXPECT_EQ(run->Models()->AddFromFile(*run, QString::fromStdString(resultPath)), 1);
    run->Models()->Item(2)->SetRoundingThreshold(0.75);

    const QString target = QString::fromStdString(m_dir.File("saved 'as'.gep"));
    RunFiles::SaveRunAs(*run, target);
    EXPECT_EQ(run->OriginalPath(), target);
    EXPECT_TRUE(run->IsOpen());
    EXPECT_NE(run->Path(), target);

    auto reopened = RunFiles::OpenRunFile(target, m_options);
    EXPECT_EQ(reopened->Parameters()->ItemByKey(keys::kNotes).Value.toString().toStdString(), fixture::kHostileLabel);
    EXPECT_DOUBLE_EQ(reopened->Parameters()->ItemByKey(keys::kThreshold).Value.toDouble(), 0.25);
    EXPECT_EQ(reopened->Parameters()->ItemByKey(keys::kThreshold).Type, 5);
    EXPECT_EQ(reopened->FunctionSet()->GetFunction(2001).definition, "return d(0) + 'a\"b';");
    EXPECT_TRUE(reopened->UsesUdfs());
    ASSERT_EQ(reopened->Models()->Count(), 3);
    EXPECT_EQ(reopened->Models()->CurrentIndex(), 3);
    EXPECT_EQ(reopened->Models()->CurrentModel()->TrainingFitness(), 950);
    EXPECT_EQ(reopened->Models()->CurrentModel()->Index(), 3);
    EXPECT_DOUBLE_EQ(reopened->Models()->Item(2)->RoundingThreshold(), 0.75);
    EXPECT_EQ(reopened->Models()->Item(1)->TrainingConfusionMatrix(), (ConfusionMatrix{3, 2, 1, 0}));
    EXPECT_EQ(reopened->GetDataset(1)->GetLabel(0).toStdString(), fixture::kHostileLabel);
    EXPECT_EQ(reopened->GetDataset(2)->Rows(), 3);
}

TEST_F(RunFilesTest, AFailedRenameLeavesTheUsersFileWholeAndTheRunAttached)
{
    auto run = RunFiles::OpenRunFile(m_user, m_options);
    const QByteArray before = fixture::ReadAll(m_user);
    run->Parameters()->Update(keys::kGenes, 3, 7);
    const QString working = run->Path();

    EXPECT_EQ(ErrorOf([&] { RunFiles::SaveRunAs(*run, m_user, FailingRename()); }), errors::kFileCopy);
    EXPECT_EQ(fixture::ReadAll(m_user), before);
    // No temporary file is left beside the user's file.
    EXPECT_EQ(QDir(QFileInfo(m_user).absolutePath()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_TRUE(run->IsOpen());
    EXPECT_EQ(run->Path(), working);
    EXPECT_EQ(run->OriginalPath(), m_user);

    // The run goes on working and a later save succeeds.
    RunFiles::SaveRunAs(*run, m_user);
    auto reopened = RunFiles::OpenRunFile(m_user, m_options);
    EXPECT_EQ(reopened->Parameters()->GetParamLong(keys::kGenes), 7);
}

TEST_F(RunFilesTest, AnOpeningStoppedAtAnyOfItsQuestionsLeavesNothing)
{
    const QString large = QString::fromStdString(m_dir.File("large.gep"));
    WriteLargeRunFile(large, 60000);
    const QByteArray before = fixture::ReadAll(large);
    // A whole opening: how often it asks, and the share it tells.
    RunFiles::OpenOptions options = m_options;
    long questions = 0;
    std::vector<double> shares;
    options.GoOn = [&] { return ++questions > 0; };
    options.Progress = [&](double share) { shares.push_back(share); };
    {
        auto run = RunFiles::OpenRunFile(large, options);
        EXPECT_EQ(run->GetDataset(1)->Rows(), 60000);
    }
    ASSERT_GT(questions, 10) << "the copy and the reading ask too seldom to be stopped";
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);
    EXPECT_TRUE(WorkingCopies().isEmpty());

    // No at the first question (the copy), at the second (further into the
    // copy), in the middle of the reading and at the last question.
    for (const long stopAt : {1L, 2L, questions / 2}) {
        SCOPED_TRACE("stopped at question " + std::to_string(stopAt) + " of " + std::to_string(questions));
        long asked = 0;
        options.GoOn = [&] { return ++asked < stopAt; };
        options.Progress = {};
        EXPECT_EQ(ErrorOf([&] { RunFiles::OpenRunFile(large, options); }), errors::kCancelled);
        EXPECT_TRUE(WorkingCopies().isEmpty());
        EXPECT_EQ(fixture::ReadAll(large), before);
    }
}

// The records are nearly all of the reading of a large run: the share told
// rises through them, not only between the tables.
TEST_F(RunFilesTest, AnOpeningTellsItsShareAsItReadsTheRecords)
{
    const QString large = QString::fromStdString(m_dir.File("large.gep"));
    WriteLargeRunFile(large, 200000);
    RunFiles::OpenOptions options = m_options;
    std::vector<double> shares;
    options.Progress = [&](double share) { shares.push_back(share); };
    auto run = RunFiles::OpenRunFile(large, options);
    ASSERT_EQ(run->GetDataset(1)->Rows(), 200000);
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);
    // The copy takes the first shares; the records read tell about one in
    // each stretch of 4,096 of them (about 49), most past the middle.
    std::set<double> reading;
    for (const double share : shares)
        if (share > 0.5 && share < 1.0)
            reading.insert(share);
    EXPECT_GE(reading.size(), 30u) << "the reading of 200,000 records told " << reading.size() << " shares";
}

TEST_F(RunFilesTest, ACopyOfAnOpenRunIsTakenWhileNoCommitCanChangeIt)
{
    auto run = RunFiles::OpenRunFile(m_user, m_options);
    run->Parameters()->Update(keys::kGenes, 3, 7);
    run->Save(run->Path(), 0);
    const QString target = QString::fromStdString(m_dir.File("copy.gep"));

    // Another connection tries to commit a change while the copy is being
    // taken (at the rename, the copy written): it has to wait.
    struct WriteDuringCopy : RunFiles::FileOps {
        QString Working;
        mutable long Refused = 0;
        bool Rename(const QString& from, const QString& to) const override
        {
            runfile::SqliteDb writer(Working.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
            sqlite3_busy_timeout(writer.Handle(), 0);
            try {
                writer.Exec("CREATE TABLE WrittenDuringTheCopy (x)");
            } catch (const MrvnError& e) {
                Refused = e.Number();
            }
            return RunFiles::FileOps::Rename(from, to);
        }
    } ops;
    ops.Working = run->Path();
    RunFiles::CopyRunFile(run->Path(), target, ops);
    EXPECT_EQ(ops.Refused & 0xff, SQLITE_BUSY) << "a commit changed the file while it was copied";
    EXPECT_TRUE(run->IsOpen());
    auto copy = RunFiles::OpenRunFile(target, m_options);
    EXPECT_EQ(copy->Parameters()->GetParamLong(keys::kGenes), 7);

    // A target that cannot be replaced stays as it was.
    const QByteArray copied = fixture::ReadAll(target);
    run->Parameters()->Update(keys::kGenes, 3, 8);
    run->Save(run->Path(), 0);
    EXPECT_EQ(ErrorOf([&] { RunFiles::CopyRunFile(run->Path(), target, FailingRename()); }), errors::kFileCopy);
    EXPECT_EQ(fixture::ReadAll(target), copied);
}

// A copy that can be stopped: a "no" at its first question, or further into
// the copy, leaves no target (a file there before goes too); a copy never
// stopped holds the source to the byte, replacing what was there, and tells
// shares up to the whole.
TEST_F(RunFilesTest, ACopyStoppedAtAnyQuestionLeavesNoTargetAndAWholeOneIsTheSource)
{
    const QString large = QString::fromStdString(m_dir.File("large.gep"));
    WriteLargeRunFile(large, 60000);
    const QByteArray source = fixture::ReadAll(large);
    const QString target = QString::fromStdString(m_dir.File("large.gep.clone"));
    struct Case {
        long StopAt; // the question answered "no"; 0: none
        bool Stale;  // a file is at the target before
    };
    for (const Case c : {Case{1, false}, Case{2, true}, Case{0, true}, Case{0, false}}) {
        SCOPED_TRACE("stopped at question " + std::to_string(c.StopAt) + (c.Stale ? ", a file there before" : ""));
        if (c.Stale) {
            QFile stale(target);
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("left from before");
        }
        long asked = 0;
        std::vector<double> shares;
        const bool copied = RunFiles::CopyRunFileUnlessStopped(
            large, target, [&] { return c.StopAt == 0 || ++asked < c.StopAt; },
            [&](double share) { shares.push_back(share); });
        EXPECT_EQ(copied, c.StopAt == 0);
        if (c.StopAt == 0) {
            EXPECT_EQ(fixture::ReadAll(target), source);
            ASSERT_GE(shares.size(), 2u) << "the copy tells too few shares";
            EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
            EXPECT_LE(shares.back(), 1.0);
        } else {
            EXPECT_GE(asked, c.StopAt);
            EXPECT_FALSE(QFile::exists(target)) << "a stopped copy left a file";
        }
        EXPECT_EQ(fixture::ReadAll(large), source);
    }
}

// The files of a folder, hidden ones too: what a copy left behind.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A save's copy that can be stopped: stopped at its first question, further
// into the copy or at the last one, before the file takes the copy's place,
// a file there before is byte for byte as it was, with its permissions, a new
// target is not made, and no temporary file is left; never stopped, the
// target holds the source and keeps its permissions.
TEST_F(RunFilesTest, AReplacementStoppedAtAnyQuestionLeavesTheTargetAsItWas)
{
    const QString large = QString::fromStdString(m_dir.File("large.gep"));
    WriteLargeRunFile(large, 60000);
    const QByteArray source = fixture::ReadAll(large);
    const QString folder = QString::fromStdString(m_dir.File("saved"));
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/saved.gep");

    // The questions a whole copy asks.
    long questions = 0;
    ASSERT_TRUE(RunFiles::ReplaceWithRunFileUnlessStopped(large, target, [&] { return ++questions > 0; }));
    ASSERT_GE(questions, 3) << "the copy asks too seldom to be stopped part-way";
    QFile::remove(target);

    enum class StopAt {
        First,
        Middle,
        Last,
        Never
    };
    struct Case {
        StopAt At;
        bool Existing; // a file is at the target before
    };
    for (const Case c :
         {Case{StopAt::First, true}, Case{StopAt::Middle, true}, Case{StopAt::Last, true}, Case{StopAt::Middle, false},
          Case{StopAt::Last, false}, Case{StopAt::Never, true}, Case{StopAt::Never, false}}) {
        const long stopAt = c.At == StopAt::First    ? 1
                            : c.At == StopAt::Middle ? questions / 2 + 1
                            : c.At == StopAt::Last   ? questions
                                                     : 0;
        SCOPED_TRACE("stopped at question " + std::to_string(stopAt) + " of " + std::to_string(questions)
                     + (c.Existing ? ", a file there before" : ""));
        QFile::remove(target);
        QByteArray before;
        if (c.Existing) {
            QFile existing(target);
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write("the file as the user had it");
            existing.close();
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
            before = fixture::ReadAll(target);
        }
        long asked = 0;
        std::vector<double> shares;
        const bool replaced = RunFiles::ReplaceWithRunFileUnlessStopped(
            large, target, [&] { return stopAt == 0 || ++asked < stopAt; },
            [&](double share) { shares.push_back(share); });
        EXPECT_EQ(replaced, stopAt == 0);
        // A stopped copy's file is removed on a thread of its own.
        RunFiles::SettleStoppedSaves();
        EXPECT_EQ(FilesIn(folder), c.Existing || stopAt == 0 ? QStringList{QStringLiteral("saved.gep")} : QStringList{})
            << "the copy left a temporary file, or made a target it was stopped before";
        if (stopAt == 0) {
            EXPECT_EQ(fixture::ReadAll(target), source);
            ASSERT_GE(shares.size(), 2u) << "the copy tells too few shares";
            EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
            EXPECT_EQ(shares.back(), 1.0);
        } else {
            EXPECT_EQ(asked, stopAt);
            if (c.Existing) {
                EXPECT_EQ(fixture::ReadAll(target), before);
            }
        }
        if (c.Existing) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0640u);
        }
        EXPECT_EQ(fixture::ReadAll(large), source);
    }
}

// Holds a copy behind at its questions (RunFiles::CopyBehindProbe) until
// released, as a disk that does not answer; notes whether the hold ran out,
// as it does when the caller waits for the copy.
class HeldCopy {
public:
    HeldCopy() : m_probe(RunFiles::CopyBehindProbe())
    {
        m_probe = [this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Bounded: a wait that never ends without the copy fails the
            // test instead of hanging it.
            if (!m_releasing.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; }))
                TimedOut = true;
        };
    }
    ~HeldCopy()
    {
        Release();
        RunFiles::SettleStoppedSaves();
        m_probe = nullptr;
    }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;

    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_releasing.notify_all();
    }
    std::atomic<bool> TimedOut{false};

private:
    std::function<void()>& m_probe;
    std::mutex m_mutex;
    std::condition_variable m_releasing;
    bool m_released = false;
};

// The copy of a save on a thread of its own, its caller waiting: stopped at
// the copy's first question, further into it or at the last one, or by the
// caller while the copy is stuck (it returns without waiting for it), the
// target is as it was, the copy's file is gone once the copy ended, and a
// save right after it writes the whole file and leaves nothing else.
TEST_F(RunFilesTest, ACopyBehindStoppedLeavesTheTargetAndThenNothingElse)
{
    const QString large = QString::fromStdString(m_dir.File("large.gep"));
    WriteLargeRunFile(large, 60000);
    const QByteArray source = fixture::ReadAll(large);
    const QString folder = QString::fromStdString(m_dir.File("behind"));
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/saved.gep");
    const std::thread::id caller = std::this_thread::get_id();

    // The questions the copy itself asks in a whole copy.
    std::atomic<long> questions{0};
    ASSERT_TRUE(RunFiles::ReplaceWithRunFileStoppingAtOnce(large, target, [&] {
        if (std::this_thread::get_id() != caller)
            ++questions;
        return true;
    }));
    ASSERT_GE(questions.load(), 3) << "the copy asks too seldom to be stopped part-way";
    ASSERT_EQ(fixture::ReadAll(target), source);
    QFile::remove(target);

    enum class StopBy {
        CopyFirst,
        CopyMiddle,
        CopyLast,
        CallerWhileHeld
    };
    struct Case {
        StopBy By;
        bool Existing; // a file is at the target before
    };
    for (const Case c : {Case{StopBy::CopyFirst, true}, Case{StopBy::CopyMiddle, false}, Case{StopBy::CopyLast, true},
                         Case{StopBy::CopyLast, false}, Case{StopBy::CallerWhileHeld, true},
                         Case{StopBy::CallerWhileHeld, false}}) {
        const long stopAt = c.By == StopBy::CopyFirst    ? 1
                            : c.By == StopBy::CopyMiddle ? questions / 2 + 1
                                                         : questions.load();
        SCOPED_TRACE(testing::Message() << "case " << static_cast<int>(c.By) << ", stop at " << stopAt
                                        << (c.Existing ? ", a file there before" : ""));
        QFile::remove(target);
        QByteArray before;
        if (c.Existing) {
            QFile existing(target);
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write("the file as the user had it");
            existing.close();
            before = fixture::ReadAll(target);
        }
        bool replaced = true;
        if (c.By == StopBy::CallerWhileHeld) {
            HeldCopy held;
            replaced = RunFiles::ReplaceWithRunFileStoppingAtOnce(large, target, [] { return false; });
            EXPECT_FALSE(held.TimedOut) << "the stopped wait waited for the copy";
            held.Release();
        } else {
            std::atomic<long> asked{0};
            replaced = RunFiles::ReplaceWithRunFileStoppingAtOnce(large, target, [&] {
                return std::this_thread::get_id() == caller || ++asked < stopAt;
            });
            EXPECT_EQ(asked.load(), stopAt);
        }
        EXPECT_FALSE(replaced);
        RunFiles::SettleStoppedSaves();
        EXPECT_EQ(FilesIn(folder), c.Existing ? QStringList{QStringLiteral("saved.gep")} : QStringList{})
            << "a stopped copy left its file, or made a target";
        if (c.Existing) {
            EXPECT_EQ(fixture::ReadAll(target), before);
        }

        // A save right after the stopped one.
        EXPECT_TRUE(RunFiles::ReplaceWithRunFileStoppingAtOnce(large, target, [] { return true; }));
        RunFiles::SettleStoppedSaves();
        EXPECT_EQ(fixture::ReadAll(target), source);
        EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("saved.gep")});
    }
    EXPECT_EQ(fixture::ReadAll(large), source);
}

TEST_F(RunFilesTest, ClosingRemovesOnlyTheRunsOwnWorkingCopy)
{
    auto run = RunFiles::OpenRunFile(m_user, m_options);
    const QString working = run->Path();
    EXPECT_TRUE(QFileInfo::exists(working));
    // A caller that points the run at the user's file must not lose it.
    run->Close(0);
    run->Open(nullptr, m_user);
    run->CloseRun();
    EXPECT_FALSE(QFileInfo::exists(working));
    EXPECT_TRUE(QFileInfo::exists(m_user));
    run.reset();
    EXPECT_TRUE(QFileInfo::exists(m_user));
    EXPECT_TRUE(WorkingCopies().isEmpty());
}

TEST_F(RunFilesTest, OpenFileReadsAnotherRunForImportAndRefusesOldOnes)
{
    core::Run other;
    other.OpenFile(m_user);
    EXPECT_EQ(other.Models()->Count(), 2);
    EXPECT_THROW(other.Save(other.Path(), 0), MrvnError);

    const std::string old = m_dir.File("old.mdb");
    {
        QFile f(QString::fromStdString(old));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("\0\1\0\0Standard Jet DB", 19)); // the head of a Jet database
    }
    core::Run oldRun;
    EXPECT_EQ(ErrorOf([&] { oldRun.OpenFile(QString::fromStdString(old)); }), errors::kOldDatabase);
    fixture::WriteRunFile(m_dir.File("v43.gep"), "4.3");
    EXPECT_EQ(ErrorOf([&] { oldRun.OpenFile(QString::fromStdString(m_dir.File("v43.gep"))); }), errors::kOlderVersion);
}

// The opening asks its question as it checks and reads the file: a no at
// any of them ends it with kCancelled and the run holds nothing of the
// file; the same object then opens the file to its end.
TEST_F(RunFilesTest, OpenFileStoppedAtAnyQuestionLeavesTheRunEmpty)
{
    const testsupport::AskEvery often(5);
    long questions = 0;
    {
        core::Run whole;
        whole.OpenFile(m_user, [&] {
            ++questions;
            return true;
        });
        ASSERT_EQ(whole.Models()->Count(), 2);
    }
    ASSERT_GT(questions, 3) << "the opening asked too seldom to stop it part way";
    for (const long stopAt : {1L, 2L, questions / 2}) {
        SCOPED_TRACE(testing::Message() << "no at question " << stopAt << " of " << questions);
        core::Run other;
        long asked = 0;
        EXPECT_EQ(ErrorOf([&] { other.OpenFile(m_user, [&] { return ++asked < stopAt; }); }), errors::kCancelled);
        EXPECT_EQ(asked, stopAt) << "asked on after the no";
        EXPECT_EQ(other.Models()->Count(), 0);
        EXPECT_TRUE(other.Path().isEmpty());
        EXPECT_EQ(other.GetDataset(IRun::kTraining), nullptr);
        other.OpenFile(m_user);
        EXPECT_EQ(other.Models()->Count(), 2);
        EXPECT_NE(other.GetDataset(IRun::kTraining), nullptr);
    }
}

TEST_F(RunFilesTest, RunFileKinds)
{
    using runfile::FileHead;
    const std::string jet("\0\1\0\0Standard Jet DB\0\0", 21);
    const std::string ace("\0\1\0\0Standard ACE DB\0\0", 21);
    const struct {
        const char* name;
        std::string content;
        FileHead kind;
    } cases[] = {
        {"xml1", "<VERSION>2.0</VERSION>\n", FileHead::OldXml},
        {"xml2", "junk\n<Kestrin><ZEB>\n", FileHead::OldXml},
        {"xml3", "one\ntwo\n<Kestrin><ZEB>\n", FileHead::Other},
        {"jet", jet, FileHead::JetDatabase},
        {"ace", ace, FileHead::Other},
        {"other", "hello\n", FileHead::Other},
        {"empty", "", FileHead::Unreadable},
    };
    for (const auto& c : cases) {
        std::ofstream(m_dir.File(c.name), std::ios::binary) << c.content;
        EXPECT_EQ(runfile::ProbeFileHead(m_dir.File(c.name)), c.kind) << c.name;
    }
    EXPECT_EQ(runfile::ProbeFileHead(m_user.toStdString()), FileHead::Sqlite);
    EXPECT_EQ(runfile::ProbeFileHead(m_dir.File("none")), FileHead::Unreadable);
    // Opening refuses each kind that is no run file for what it is.
    core::Run run;
    EXPECT_EQ(ErrorOf([&] { run.OpenFile(QString::fromStdString(m_dir.File("jet"))); }), errors::kOldDatabase);
    EXPECT_EQ(ErrorOf([&] { run.OpenFile(QString::fromStdString(m_dir.File("ace"))); }), errors::kNotRunFile);
    EXPECT_EQ(ErrorOf([&] { run.OpenFile(QString::fromStdString(m_dir.File("other"))); }), errors::kNotRunFile);
}

TEST_F(RunFilesTest, TablesTheRunDoesNotHoldSurviveSaveAs)
{
    {
        runfile::SqliteDb db(m_user.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        db.Prepare("INSERT INTO DataSetColumn (ColumnIndex, Name, OriginalLabel, IsNominal, Categories, MissingCount, "
                   "IsResponse) VALUES (0, 'd0', ?, 0, 0, 0, 0)")
            .Bind(1, fixture::kHostileLabel)
            .Run();
        db.Exec("INSERT INTO OriginalDataMetaData (SetId, StartAt, EndAt, Records) VALUES (1, 1, 6, 6)");
        db.Exec("INSERT INTO OriginalDataMetaData (SetId, StartAt, EndAt, Records) VALUES (2, 7, 9, 3)");
        db.Exec("INSERT INTO ResponseEncoding VALUES (NULL, '1.0', 1.0, 0.0, 1.0, 0.0)");
    }
    auto run = RunFiles::OpenRunFile(m_user, m_options);
    EXPECT_EQ(run->OriginalDataSetCount(), 2);
    EXPECT_EQ(run->OriginalTestingRecords(), 3);
    run->Parameters()->Update(keys::kGenes, 3, 6);
    const QString target = QString::fromStdString(m_dir.File("copy.gep"));
    RunFiles::SaveRunAs(*run, target);

    runfile::SqliteDb db(target.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto s = db.Prepare("SELECT OriginalLabel FROM DataSetColumn WHERE Name = 'd0'");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.GetText(0), fixture::kHostileLabel);
    auto e = db.Prepare("SELECT COUNT(*) FROM ResponseEncoding");
    ASSERT_TRUE(e.Step());
    EXPECT_EQ(e.GetInt64(0), 1);
    EXPECT_EQ(RunFiles::GetRunFileVersion(target), "5.0");
}

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

// The id of a process that has ended: a child that exits at once.
pid_t DeadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("left over");
}

} // namespace

TEST_F(RunFilesTest, SavingKeepsThePermissionsOfTheFileItReplaces)
{
    for (const mode_t mode : {0644, 0640, 0660, 0604, 0600}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(m_user).constData(), mode), 0);
        auto run = RunFiles::OpenRunFile(m_user, m_options);
        run->Parameters()->Update(keys::kGenes, 3, 5);
        RunFiles::SaveRunAs(*run, m_user);
        EXPECT_EQ(ModeOf(m_user) & 07777, mode);
        EXPECT_TRUE(S_ISREG(ModeOf(m_user)));
        EXPECT_EQ(RunFiles::OpenRunFile(m_user, m_options)->Parameters()->GetParamLong(keys::kGenes), 5);
    }
}

TEST_F(RunFilesTest, ANewFileGetsTheUsualPermissionsAndTheWorkingCopyIsPrivate)
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_user).constData(), 0644), 0);
    const mode_t before = ::umask(027);
    auto run = RunFiles::OpenRunFile(m_user, m_options);
    EXPECT_EQ(ModeOf(run->Path()) & 07777, 0600u);
    const QString target = QString::fromStdString(m_dir.File("new.gep"));
    RunFiles::SaveRunAs(*run, target);
    ::umask(before);
    EXPECT_EQ(ModeOf(target) & 07777, 0640u);
}

TEST_F(RunFilesTest, SavingWritesThroughSymbolicLinksAndKeepsThem)
{
    // A relative link in another folder, and a link to that link.
    const QString folder = QString::fromStdString(m_dir.File("links"));
    QDir().mkpath(folder);
    const QString link = folder + QStringLiteral("/run link.gep");
    const QString chained = folder + QStringLiteral("/second link.gep");
    ASSERT_EQ(::symlink("../user run.gep", QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink("run link.gep", QFile::encodeName(chained).constData()), 0);

    for (const QString& target : {link, chained}) {
        SCOPED_TRACE(target.toStdString());
        auto run = RunFiles::OpenRunFile(target, m_options);
        const long genes = run->Parameters()->GetParamLong(keys::kGenes) + 1;
        run->Parameters()->Update(keys::kGenes, 3, static_cast<int>(genes));
        RunFiles::SaveRunAs(*run, target);
        EXPECT_TRUE(S_ISLNK(ModeOf(link)));
        EXPECT_TRUE(S_ISLNK(ModeOf(chained)));
        EXPECT_TRUE(S_ISREG(ModeOf(m_user)));
        EXPECT_EQ(RunFiles::OpenRunFile(m_user, m_options)->Parameters()->GetParamLong(keys::kGenes), genes);
        EXPECT_TRUE(QDir(folder).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(RunFilesTest, SavingRefusesReadOnlyFilesAndAnythingButARegularFile)
{
    const QString readOnly = QString::fromStdString(m_dir.File("read only.gep"));
    fixture::WriteRunFile(readOnly.toStdString());
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const QString fifo = QString::fromStdString(m_dir.File("pipe.gep"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString folder = QString::fromStdString(m_dir.File("folder.gep"));
    QDir().mkpath(folder);
    const QString linkToFifo = QString::fromStdString(m_dir.File("link to pipe.gep"));
    ASSERT_EQ(::symlink("pipe.gep", QFile::encodeName(linkToFifo).constData()), 0);

    struct Case {
        QString target;
        const char* message;
    };
    for (const Case& c : {Case{readOnly, "read-only"}, Case{fifo, "not a regular file"},
                          Case{folder, "not a regular file"}, Case{linkToFifo, "not a regular file"}}) {
        SCOPED_TRACE(c.target.toStdString());
        const mode_t before = ModeOf(c.target);
        const QByteArray content = QFileInfo(c.target).isFile() ? fixture::ReadAll(c.target) : QByteArray();
        auto run = RunFiles::OpenRunFile(m_user, m_options);
        run->Parameters()->Update(keys::kGenes, 3, 9);
        EXPECT_EQ(ErrorOf([&] { RunFiles::SaveRunAs(*run, c.target); }), errors::kFileCopy);
        EXPECT_NE(m_lastMessage.find(c.message), std::string::npos) << m_lastMessage;
        EXPECT_EQ(ModeOf(c.target), before);
        if (!content.isEmpty()) {
            EXPECT_EQ(fixture::ReadAll(c.target), content);
        }
        EXPECT_TRUE(run->IsOpen());
        EXPECT_TRUE(QDir(m_dir.Path().c_str()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(RunFilesTest, OpeningRemovesOnlyTheLeftoversOfEndedSessions)
{
    const QString dead = QString::number(DeadPid());
    const QString alive = QString::number(::getpid());
    const QString uuid = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    const QString userFolder = QFileInfo(m_user).absolutePath();
    struct Case {
        QString path;
        bool removed;
    };
    const std::vector<Case> cases = {
        {m_work + "/mrvn-run-" + dead + "-" + uuid + ".gep", true},
        {m_work + "/mrvn-run-" + dead + "-" + uuid + ".gep-journal", true},
        {m_work + "/mrvn-run-" + dead + "-" + uuid + ".gep-wal", true},
        {m_work + "/mrvn-run-" + alive + "-" + uuid + ".gep", false},
        {m_work + "/mrvn-run-" + dead + "-notes.txt", false},
        {m_work + "/mrvn-run-" + dead + "-" + uuid + ".gep.bak", false},
        {userFolder + "/.user run.gep.mrvn-" + dead + "-aB3dE9.tmp", true},
        {userFolder + "/.user run.gep.mrvn-" + alive + "-aB3dE9.tmp", false},
        {userFolder + "/.other.gep.mrvn-" + dead + "-aB3dE9.tmp", false},
        {userFolder + "/.user run.gep.aB3dE9.tmp", false},
    };
    for (const Case& c : cases)
        Touch(c.path);

    auto run = RunFiles::OpenRunFile(m_user, m_options);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(c.path), !c.removed) << c.path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(run->Path()));
}

// A save's temporary file that this process left beside the target and no
// save of it writes any more (a failed removal, or a dead session whose
// process id this one got again) goes with the next save of that target;
// another run's stays.
TEST_F(RunFilesTest, ASaveRemovesItsOwnProcesssLeftoversBesideTheTarget)
{
    const QString folder = QString::fromStdString(m_dir.File("own"));
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/saved.gep");
    const QString self = QString::number(::getpid());
    struct Case {
        QString Name;
        bool Removed;
    };
    const std::vector<Case> cases = {
        {".saved.gep.mrvn-" + self + "-aB3dE9.tmp", true},
        {".other.gep.mrvn-" + self + "-aB3dE9.tmp", false},
        {".saved.gep.aB3dE9.tmp", false},
    };
    for (const Case& c : cases)
        Touch(folder + "/" + c.Name);

    RunFiles::ReplaceFile(m_user, target);
    RunFiles::SettleStoppedSaves();
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + "/" + c.Name), !c.Removed) << c.Name.toStdString();
    EXPECT_EQ(fixture::ReadAll(target), fixture::ReadAll(m_user));
}

// The files in folder that this process still holds open.
QStringList HeldOpenIn(const QString& folder)
{
    QStringList held;
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        const QString points = fd.symLinkTarget();
        if (points.startsWith(prefix))
            held << points;
    }
    return held;
}

// A save that replaces a file lets go of the file it replaced once its
// work is settled, and of nothing else: the old file's space is freed.
TEST_F(RunFilesTest, ASaveLetsGoOfTheFileItReplaced)
{
    const QString folder = QString::fromStdString(m_dir.File("replaced"));
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/saved.gep");
    const QString other = QString::fromStdString(m_dir.File("other.gep"));
    fixture::WriteRunFile(other.toStdString());
    for (const QString& source : {m_user, other, m_user}) {
        SCOPED_TRACE(source.toStdString());
        RunFiles::ReplaceFile(source, target);
        RunFiles::SettleStoppedSaves();
        EXPECT_EQ(HeldOpenIn(folder), QStringList{}) << "a replaced file is still held open";
        EXPECT_EQ(fixture::ReadAll(target), fixture::ReadAll(source));
        EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("saved.gep")});
    }
}

// A save onto a full disk.
TEST_F(RunFilesTest, ASaveOntoAFullDiskSaysSoAndLeavesTheFileAsItWas)
{
    const QByteArray fullDisk = qgetenv("MRVN_FULL_DISK_DIR");
    if (fullDisk.isEmpty()) {
        testsupport::RunAgainOnASmallDisk(QString::fromStdString(m_dir.Path().string()), "RunFilesTest.ASaveOntoAFullDiskSaysSoAndLeavesTheFileAsItWas");
        return;
    }

    // Inside the namespace: the user's run sits on the small disk.
    const QString disk = QString::fromLocal8Bit(fullDisk);
    const QString target = disk + QStringLiteral("/user run.gep");
    ASSERT_TRUE(QFile::copy(m_user, target));
    const QByteArray before = fixture::ReadAll(target);
    auto run = RunFiles::OpenRunFile(target, m_options);
    const QString working = run->Path();
    run->Parameters()->Update(keys::kGenes, 3, 9);

    // Fill the rest of the disk.
    const QString filler = disk + QStringLiteral("/filler");
    testsupport::FillTheDiskOf(disk);

    EXPECT_EQ(ErrorOf([&] { RunFiles::SaveRunAs(*run, target); }), errors::kDiskFull);
    EXPECT_NE(m_lastMessage.find("the disk is full"), std::string::npos) << m_lastMessage;
    EXPECT_EQ(fixture::ReadAll(target), before);
    EXPECT_EQ(QDir(disk).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_TRUE(run->IsOpen());
    EXPECT_EQ(run->Path(), working);

    // With space again the same run saves, and the change is in the file.
    ASSERT_TRUE(QFile::remove(filler));
    RunFiles::SaveRunAs(*run, target);
    EXPECT_EQ(RunFiles::OpenRunFile(target, m_options)->Parameters()->GetParamLong(keys::kGenes), 9);
}

// An opening whose temporary folder is full names the folder and says it is
// full; it leaves nothing there and the user's file as it was.
TEST_F(RunFilesTest, AnOpeningWhoseTemporaryFolderIsFullSaysSo)
{
    const QByteArray fullDisk = qgetenv("MRVN_FULL_DISK_DIR");
    if (fullDisk.isEmpty()) {
        testsupport::RunAgainOnASmallDisk(QString::fromStdString(m_dir.Path().string()), "RunFilesTest.AnOpeningWhoseTemporaryFolderIsFullSaysSo");
        return;
    }
    const QString disk = QString::fromLocal8Bit(fullDisk);
    const QByteArray before = fixture::ReadAll(m_user);
    testsupport::FillTheDiskOf(disk);
    RunFiles::OpenOptions options = m_options;
    options.TempFolder = disk;
    EXPECT_EQ(ErrorOf([&] { RunFiles::OpenRunFile(m_user, options); }), errors::kDiskFull);
    EXPECT_NE(m_lastMessage.find("the temporary folder " + QFileInfo(disk).absoluteFilePath().toStdString() + " is full"),
              std::string::npos)
        << m_lastMessage;
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("filler")});
    EXPECT_EQ(fixture::ReadAll(m_user), before);
    // With space again the same file opens.
    ASSERT_TRUE(QFile::remove(disk + QStringLiteral("/filler")));
    EXPECT_NE(RunFiles::OpenRunFile(m_user, options), nullptr);
}

// A run's working file that the run keeps open is copied under its shared
// lock: a commit tried while the copy is taken is refused, the copy holds
// the file as its last commit left it, and the file is free again after.
TEST_F(RunFilesTest, AFileHeldOpenIsCopiedUnderItsSharedLock)
{
    const QString large = QString::fromStdString(m_dir.File("held.gep"));
    WriteLargeRunFile(large, 60000);
    runfile::SqliteDb writer(large.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
    writer.Exec("PRAGMA busy_timeout = 0");
    writer.Exec("CREATE TABLE Extra (x)");
    RunFiles::OpenOptions options = m_options;
    options.HeldOpen = true;
    bool tried = false, refused = false;
    options.Progress = [&](double share) {
        // The first share past the start comes while the copy is taken.
        if (tried || share <= 0.0)
            return;
        tried = true;
        try {
            writer.Exec("INSERT INTO Extra VALUES (1)");
        } catch (const MrvnError&) {
            refused = true;
        }
    };
    auto run = RunFiles::OpenRunFile(large, options);
    ASSERT_TRUE(tried) << "the opening told no share while it copied";
    EXPECT_TRUE(refused) << "a commit changed the file while it was copied";
    EXPECT_NO_THROW(writer.Exec("INSERT INTO Extra VALUES (2)")) << "the file stayed locked after the copy";
    runfile::SqliteDb copy(run->Path().toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto rows = copy.Prepare("SELECT count(*) FROM Extra");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.GetInt64(0), 0);
    EXPECT_EQ(run->OriginalPath(), large);
}
