// Run files as copies, downloads and killed programs leave them: cut short,
// with pages that make no sense, or with SQLite's files beside them. Both
// roads of opening (a run's own opening on a working copy, and the reading
// only of another run's history or functions) refuse a damaged file saying
// why, read a file with a journal or a WAL as it was last committed, and
// leave the user's file and its folder as they were, to the byte.
#include "support/MissingSamples.h"
#include "support/TempDir.h"

#include "interfaces/IDataSet.h"
#include "interfaces/MrvnError.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

using core::RunFiles;

namespace {

const char* const kSample = "Diabetes.gep";

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every file of a folder with its bytes.
QMap<QString, QByteArray> FolderContent(const QString& folder)
{
    QMap<QString, QByteArray> content;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        content.insert(name, ReadAll(QDir(folder).filePath(name)));
    return content;
}

int PageSize(const QByteArray& bytes)
{
    const int size = (std::uint8_t(bytes[16]) << 8) | std::uint8_t(bytes[17]);
    return size == 1 ? 65536 : size;
}

// The first byte of a b-tree page's header: page 1 keeps it after the
// file's 100-byte header.
int PageTypeAt(int page, int pageSize) { return (page - 1) * pageSize + (page == 1 ? 100 : 0); }

bool IsBtreePage(char type) { return type == 0x02 || type == 0x05 || type == 0x0a || type == 0x0d; }

// Makes a page that SQLite reads as a b-tree page a page of no kind.
void BreakPage(QByteArray& bytes, int page, int pageSize)
{
    const int at = PageTypeAt(page, pageSize);
    ASSERT_TRUE(IsBtreePage(bytes[at])) << "page " << page;
    bytes[at] = 0x07;
}

// How a file was damaged, and the words of its refusal.
struct Damage {
    const char* Name;
    std::function<void(QByteArray& bytes)> Apply;
    const char* Reason;
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.Name; }

const Damage kDamages[] = {
    {"CutByOneByte", [](QByteArray& b) { b.chop(1); }, "it is cut short"},
    {"CutByAHundredBytes", [](QByteArray& b) { b.chop(100); }, "it is cut short"},
    {"CutByAPage", [](QByteArray& b) { b.chop(PageSize(b)); }, "it is cut short"},
    {"CutAtAPageBoundary",
     [](QByteArray& b) {
         const int pages = b.size() / PageSize(b);
         b.truncate((pages / 2) * PageSize(b));
     },
     "it is cut short"},
    // As a copy that stopped after 139264 bytes.
    {"CutAfter139264Bytes",
     [](QByteArray& b) {
         ASSERT_GT(b.size(), 139264);
         b.truncate(139264);
     },
     "it is cut short"},
    // A header whose page count does not hold (a writer that does not keep
    // it): SQLite finds the missing pages itself, and its words are told.
    {"CutAfter139264BytesWithoutAPageCount",
     [](QByteArray& b) {
         b[95] = static_cast<char>(b[95] ^ 1);
         b.truncate(139264);
     },
     "malformed"},
    // The page that holds the file's list of tables.
    {"MalformedFirstPage", [](QByteArray& b) { BreakPage(b, 1, PageSize(b)); }, "database disk image is malformed"},
    // A page of the records, in the middle of the file.
    {"MalformedInteriorPage",
     [](QByteArray& b) {
         const int pageSize = PageSize(b);
         int page = b.size() / pageSize / 2;
         while (page > 1 && !IsBtreePage(b[PageTypeAt(page, pageSize)]))
             --page;
         BreakPage(b, page, pageSize);
     },
     "integrity check"},
};

// One road of opening a user's file; raises as it refuses.
struct Road {
    const char* Name;
    std::function<std::shared_ptr<core::Run>(const QString& user, const QString& work)> Open;
};
void PrintTo(const Road& r, std::ostream* os) { *os << r.Name; }

const Road kRoads[] = {
    {"Opening",
     [](const QString& user, const QString& work) {
         RunFiles::OpenOptions options;
         options.TempFolder = work;
         return RunFiles::OpenRunFile(user, options);
     }},
    {"ReadingOnly",
     [](const QString& user, const QString&) {
         auto run = std::make_shared<core::Run>();
         run->OpenFile(user);
         return run;
     }},
};

// Points the temporary folder (TMPDIR) at a folder of the test, where the
// reading road makes its copies.
class TemporaryFolderAt {
public:
    explicit TemporaryFolderAt(const QString& folder) : m_had(qEnvironmentVariableIsSet("TMPDIR")), m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderAt()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    bool m_had;
    QByteArray m_old;
};

class DamagedRunFileTest : public ::testing::TestWithParam<std::tuple<Damage, Road>> {
protected:
    void SetUp() override
    {
        m_folder = QString::fromStdString(m_dir.File("user"));
        m_work = QString::fromStdString(m_dir.File("work"));
        QDir().mkpath(m_folder);
        QDir().mkpath(m_work);
        m_user = QDir(m_folder).filePath(QStringLiteral("Diabetes.gep"));
    }

    TempDir m_dir;
    QString m_folder, m_work, m_user;
};

TEST_P(DamagedRunFileTest, IsRefusedSayingWhyAndLeftAsItWas)
{
    const auto& [damage, road] = GetParam();
    QByteArray bytes = ReadAll(QStringLiteral(MRVN_BIN_DIR "/samples/") + QLatin1String(kSample));
    if (bytes.isEmpty())
        MRVN_SAMPLES_NOT_BUILT();
    damage.Apply(bytes);
    if (HasFatalFailure())
        return;
    WriteAll(m_user, bytes);
    const QMap<QString, QByteArray> before = FolderContent(m_folder);
    TemporaryFolderAt temp(m_work);

    try {
        auto run = road.Open(m_user, m_work);
        ADD_FAILURE() << "the damaged file opened";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), core::errors::kNotRunFile) << e.Description();
        EXPECT_NE(e.Description().find("The run file is damaged: "), std::string::npos) << e.Description();
        EXPECT_NE(e.Description().find(damage.Reason), std::string::npos) << e.Description();
    }
    EXPECT_TRUE(FolderContent(m_folder) == before) << "the user's folder changed";
    EXPECT_TRUE(QDir(m_work).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(m_work).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedRunFileTest, ::testing::Combine(::testing::ValuesIn(kDamages), ::testing::ValuesIn(kRoads)),
                         [](const ::testing::TestParamInfo<std::tuple<Damage, Road>>& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

// ------------------------------------------------- files beside the file

// What a killed program leaves beside a run file, made by a change that
// SQLite was writing when the files were copied as they were.
struct Leftover {
    const char* Name;
    // Writes a committed comment, then leaves the user's file as a program
    // killed at that moment leaves it.
    std::function<void(const QString& user)> Leave;
    const char* Comment; // what a reading finds
    const char* SideFiles; // the files beside the user's, in its folder
};
void PrintTo(const Leftover& l, std::ostream* os) { *os << l.Name; }

void SetComment(runfile::SqliteDb& db, const char* comment)
{
    runfile::writer::WriteParameter(db, {"run_gen", "Comments", runfile::ParamValue::FromText(comment)});
}

// Copies the file and the side files an open connection keeps beside it,
// as a killed program leaves them.
void CopyAsKilled(const QString& from, const QString& to)
{
    for (const char* side : {"", "-journal", "-wal"}) {
        if (QFileInfo::exists(from + QLatin1String(side))) {
            ASSERT_TRUE(QFile::copy(from + QLatin1String(side), to + QLatin1String(side))) << side;
        }
    }
}

const Leftover kLeftovers[] = {
    // The change was committed into the -wal, which was not yet merged.
    {"WalWithACommittedChange",
     [](const QString& user) {
         const QString live = user + QStringLiteral(".live");
         ASSERT_TRUE(QFile::copy(user, live));
         runfile::SqliteDb db(QFile::encodeName(live).toStdString(), runfile::SqliteDb::Mode::ReadWrite);
         db.Exec("PRAGMA journal_mode = WAL");
         SetComment(db, "committed in the WAL");
         QFile::remove(user);
         CopyAsKilled(live, user);
     },
     "committed in the WAL", "-wal"},
    // A file in WAL mode with everything merged: no side file until it opens.
    {"WalModeAlone",
     [](const QString& user) {
         runfile::SqliteDb db(QFile::encodeName(user).toStdString(), runfile::SqliteDb::Mode::ReadWrite);
         db.Exec("PRAGMA journal_mode = WAL");
         SetComment(db, "merged");
     },
     "merged", ""},
    // A change half written into the file, its old pages in the journal.
    {"HotJournal",
     [](const QString& user) {
         {
             runfile::SqliteDb db(QFile::encodeName(user).toStdString(), runfile::SqliteDb::Mode::ReadWrite);
             SetComment(db, "last committed");
         }
         const QString live = user + QStringLiteral(".live");
         ASSERT_TRUE(QFile::copy(user, live));
         runfile::SqliteDb db(QFile::encodeName(live).toStdString(), runfile::SqliteDb::Mode::ReadWrite);
         db.Exec("PRAGMA cache_size = 1");
         db.Begin();
         SetComment(db, "never committed");
         db.Exec("CREATE TABLE Filler (x BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                 "WHERE i < 400) INSERT INTO Filler SELECT randomblob(1000) FROM n");
         ASSERT_GT(QFileInfo(live + QStringLiteral("-journal")).size(), 0);
         QFile::remove(user);
         CopyAsKilled(live, user);
         db.Rollback();
     },
     "last committed", "-journal"},
};

class LeftoverBesideRunFileTest : public ::testing::TestWithParam<std::tuple<Leftover, Road>> {
protected:
    TempDir m_dir;
};

TEST_P(LeftoverBesideRunFileTest, ReadsTheLastCommitAndWritesNothingBeside)
{
    const auto& [leftover, road] = GetParam();
    const QString sample = QStringLiteral(MRVN_BIN_DIR "/samples/") + QLatin1String(kSample);
    if (!QFileInfo::exists(sample))
        MRVN_SAMPLES_NOT_BUILT();
    const QString folder = QString::fromStdString(m_dir.File("user"));
    const QString work = QString::fromStdString(m_dir.File("work"));
    const QString scratch = QString::fromStdString(m_dir.File("scratch"));
    for (const QString& f : {folder, work, scratch})
        QDir().mkpath(f);
    // Made elsewhere, then put in the user's folder with what lies beside.
    const QString made = QDir(scratch).filePath(QStringLiteral("Diabetes.gep"));
    ASSERT_TRUE(QFile::copy(sample, made));
    leftover.Leave(made);
    if (HasFatalFailure())
        return;
    const QString user = QDir(folder).filePath(QStringLiteral("Diabetes.gep"));
    CopyAsKilled(made, user);
    const QMap<QString, QByteArray> before = FolderContent(folder);
    QStringList expected{QStringLiteral("Diabetes.gep")};
    if (*leftover.SideFiles)
        expected << QStringLiteral("Diabetes.gep") + QLatin1String(leftover.SideFiles);
    ASSERT_EQ(before.keys(), expected);
    TemporaryFolderAt temp(work);

    {
        std::shared_ptr<core::Run> run;
        try {
            run = road.Open(user, work);
        } catch (const MrvnError& e) {
            FAIL() << e.Description();
        }
        EXPECT_EQ(run->Comments(), QString::fromLatin1(leftover.Comment));
        ASSERT_NE(run->GetDataset(1), nullptr);
        EXPECT_GT(run->GetDataset(1)->Rows(), 0);
        EXPECT_TRUE(FolderContent(folder) == before) << "written beside the user's file while the run is open";
    }
    EXPECT_TRUE(FolderContent(folder) == before) << "written beside the user's file";
    EXPECT_TRUE(QDir(work).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(work).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, LeftoverBesideRunFileTest,
                         ::testing::Combine(::testing::ValuesIn(kLeftovers), ::testing::ValuesIn(kRoads)),
                         [](const ::testing::TestParamInfo<std::tuple<Leftover, Road>>& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

} // namespace
