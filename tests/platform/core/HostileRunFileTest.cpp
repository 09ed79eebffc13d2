// Run files from elsewhere: damaged, inconsistent or hostile content is
// refused with a clear message and never read past its memory.
#include "RunFixture.h"
#include "support/TempDir.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/Model.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/SqliteConnection.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

#include <cstdint>
#include <functional>
#include <string>

using core::RunFiles;
namespace errors = core::errors;

namespace {

// A default value, number 0 with no text, stands for a file that opened without complaint, so a
// test expecting a refusal also fails when nothing is thrown.
struct Refusal {
    long Number = 0;
    std::string Message;
};

// Gives each test its own sound run file and a separate, initially empty work folder. Tests damage
// the file first and open it afterwards; since the opened run's temporary files go to the work
// folder, whatever a refused open leaves behind can be seen there.
class HostileRunFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_user = m_dir.File("colleague.gep");
        m_work = QString::fromStdString(m_dir.File("work"));
        QDir().mkpath(m_work);
        fixture::WriteRunFile(m_user);
        m_options.TempFolder = m_work;
    }

    // Changes the user's file with SQL that carries no values.
    void Damage(const std::string& sql)
    {
        // The connection is local, so it is gone before the test opens the file through RunFiles.
        // The SQL text goes in as it stands, which is why callers splice literals into it.
        runfile::SqliteDb db(m_user, runfile::SqliteDb::Mode::ReadWrite);
        db.Exec(sql);
    }

    // Turns the outcome of opening into a value that can be compared. On success the run is local
    // to the try block and is released before the return; an exception of another type than
    // MrvnError is not caught here and fails the test.
    Refusal OpenRefusal()
    {
        try {
            auto run = RunFiles::OpenRunFile(QString::fromStdString(m_user), m_options);
        } catch (const MrvnError& e) {
            return {e.Number(), e.Description()};
        }
        return {};
    }

    // Lists plain files only. An empty list after a refusal proves that the copy made for the
    // attempt was removed again.
    QStringList WorkingCopies() const { return QDir(m_work).entryList(QDir::Files); }

    // Declared first and therefore destroyed last, after the members that hold paths into the
    // folder.
    TempDir m_dir;
    std::string m_user;
    QString m_work;
    RunFiles::OpenOptions m_options;
};

// --------------------------------------------------------------- models

struct StructureCase {
    const char* Name;
    // A SET list without the keyword, such as "i = 3", which the test completes with UPDATE and
    // WHERE.
    const char* Sql;      // applied to the first model's ModelItems row
    const char* Expected; // part of the message
};

// Names the case in test listings (otherwise its bytes, pointers included).
void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.Name; }

// Combines the file fixture with a parameter, so each case starts from a freshly written file and
// no damage carries over to the next.
class DamagedModelStructure : public HostileRunFileTest, public ::testing::WithParamInterface<StructureCase> {};

TEST_P(DamagedModelStructure, IsRefusedAsADamagedFileNamingTheModel)
{
    // Only the model with the smallest Id is damaged, which is why the message has to name model
    // 1. The other model stays sound, so one bad row is enough to refuse the whole file.
    Damage(std::string("UPDATE ModelItems SET ") + GetParam().Sql + " WHERE ModelId = (SELECT MIN(Id) FROM Models)");
    const Refusal r = OpenRefusal();
    EXPECT_EQ(r.Number, errors::kNotRunFile);
    EXPECT_NE(r.Message.find("model 1"), std::string::npos) << r.Message;
    // The expected part differs per case and shows which rule caught the damage. With 3 genes of 5
    // codes, for instance, 15 codes are claimed where the chromosome has 10.
    EXPECT_NE(r.Message.find(GetParam().Expected), std::string::npos) << r.Message;
    EXPECT_TRUE(WorkingCopies().isEmpty());
}

// The fixture's models have 2 genes of 5 codes (head 2) and 10 codes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedModelStructure,
    ::testing::Values(
        // 2^32 x 2^32 wraps to 0 in 64 bits and to anything in 32.
        StructureCase{"ProductOverflows", "i = 4294967296, g = 4294967296", "do not match its chromosome of 10 codes"},
        // -2 x -5 is the chromosome's 10 codes.
        StructureCase{"NegativeFactors", "i = -2, g = -5", "number of genes is -2"},
        StructureCase{"HeadLongerThanGenesWithConstants", "t = 40, v = 2", "not longer than its head of 40"},
        StructureCase{"NegativeHead", "t = -3", "head size is -3"},
        StructureCase{"NoGenesButCodes", "i = 0", "number of genes is 0"},
        StructureCase{"GenesDoNotCoverTheChromosome", "i = 3", "3 genes of 5 codes"},
        StructureCase{"UnknownEngineKind", "v = 9", "engine kind is 9"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HostileRunFileTest, ConstantsPerGeneBeyondTheLimitAreRefused)
{
    // Without a WHERE clause this changes every model. The number must be refused for its size
    // alone, before anything is allocated or computed from it.
    Damage("UPDATE Models SET RndConstPerGene = 1000000000");
    const Refusal r = OpenRefusal();
    EXPECT_EQ(r.Number, errors::kNotRunFile);
    EXPECT_NE(r.Message.find("constants per gene is 1000000000"), std::string::npos) << r.Message;
}

// Covers damage that appears after a successful open: the checks made while opening do not help
// here, so the reload has to check the row again and must leave the model in memory as it was when
// it fails.
TEST_F(HostileRunFileTest, AModelDamagedInTheWorkingFileIsNotReloaded)
{
    auto run = RunFiles::OpenRunFile(QString::fromStdString(m_user), m_options);
    auto model = run->Models()->Item(1);
    // Plain auto drops a reference, so this is a snapshot and the comparison at the end does not
    // compare the chromosome with itself.
    const auto before = model->Chromosome();
    // Goes through the run's own connection, so the damage lands in the database that ReloadModel
    // reads and not in the user's file.
    auto& db = dynamic_cast<core::SqliteConnection*>(run->Connection())->Db();
    db.Exec("UPDATE ModelItems SET i = 4294967296, g = 4294967296");
    try {
        run->ReloadModel(model->ModelId());
        // A non-fatal failure, so the checks below still report what happened to the model.
        ADD_FAILURE() << "a damaged model was reloaded";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), errors::kNotRunFile);
    }
    // A reload that assigned fields before checking them would show here as a changed chromosome
    // or gene count.
    EXPECT_EQ(model->Chromosome(), before);
    EXPECT_EQ(model->Genes(), 2);
    EXPECT_TRUE(model->IsValid());
}

// A model built in memory with numbers that do not describe its chromosome:
// every reader answers "no program" and none reads past the codes.
TEST(HostileModel, ReadersOfAModelWithBrokenNumbersStayInsideItsChromosome)
{
    namespace codes = runfile::codes;
    struct Case {
        const char* Name;
        long Genes, Head, GeneLength, EngineKind;
    };
    // Each case breaks one relation to the 5 codes set below: 2^32 times 2^32 wraps to 0 in 64
    // bits, a head of 40 exceeds a gene of 5, and 9 genes of 5 codes would need 45.
    const Case cases[] = {
        {"overflowing product", 1L << 32, 2, 1L << 32, 0},
        {"head beyond the gene with constants", 1, 40, 5, 2},
        {"more genes than codes", 9, 2, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        runfile::StoredModel stored;
        stored.Genes = c.Genes;
        stored.Head = c.Head;
        stored.GeneLength = c.GeneLength;
        stored.EngineKind = c.EngineKind;
        // Only the second case has engine kind 2, so it alone gets constants.
        stored.ConstantsPerGene = c.EngineKind >= 2 ? 2 : 0;
        // With sound numbers this would begin with a complete program: function 0 followed by its
        // two variables, 3 codes in all.
        stored.Chromosome = {0, codes::VariableCode(0), codes::VariableCode(1), -1, -1};
        stored.Sizes = {3};
        core::Model model(stored);
        // Function 0 takes two arguments and any other index is unknown. As the one function used
        // is known, the refusals below come from the broken numbers and not from a missing arity.
        model.BindArity([](long index) { return index == 0 ? 2L : -1L; });

        EXPECT_FALSE(model.IsValid());
        EXPECT_FALSE(model.IsConstant());
        EXPECT_EQ(model.ProgramSize(), 0);
        EXPECT_EQ(model.NoLiterals(), 0);
        EXPECT_FALSE(model.UsesFunction(0));
        EXPECT_EQ(model.SubProgLengths(), std::vector<long>{3}); // the stored sizes
        EXPECT_TRUE(model.VariableList().isEmpty());
        for (long form : {1L, 3L})
            EXPECT_TRUE(model.CodeText(form).isEmpty()) << form;
        // Must do nothing here: a gene appended to a broken structure would have no reliable
        // length, so the chromosome keeps its 5 codes.
        model.AddNeutralGene();
        EXPECT_EQ(model.Chromosome().size(), 5u);
        // A write cannot answer "no program" as the readers do, so it throws.
        EXPECT_THROW(model.SetConstant(0, codes::ConstantCode(0), 1.0), MrvnError);
    }
}

// --------------------------------------------------------------- data

TEST_F(HostileRunFileTest, ValidationDataWithFewerColumnsAreRefused)
{
    {
        // The inner block ends the connection before the file is opened for the test.
        runfile::SqliteDb db(m_user, runfile::SqliteDb::Mode::ReadWrite);
        // Two records of two columns, consistent in itself: 4 values and 2 row ids. Only the
        // comparison with the 3 training columns can refuse it.
        runfile::DataMatrix narrow;
        narrow.Rows = 2;
        narrow.Columns = 2;
        narrow.Values = {1, 2, 0, 1};
        narrow.RowIds = {7, 8};
        // The Testing table holds what the message calls validation data.
        runfile::writer::WriteData(db, runfile::DataTable::Testing, narrow);
    }
    const Refusal r = OpenRefusal();
    EXPECT_EQ(r.Number, errors::kNotRunFile);
    EXPECT_NE(r.Message.find("validation data have 2 columns where its training data have 3"), std::string::npos)
        << r.Message;
}

struct CellCase {
    const char* Name;
    const char* Value; // SQL literal
    const char* Kind;  // as the message names it
};

// Names the case in test listings (otherwise its bytes, pointers included).
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.Name; }

// One kind of unusable cell per case, each in a fresh file.
class NonNumericCell : public HostileRunFileTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(NonNumericCell, IsAnErrorNamingTableRecordAndColumn)
{
    // SQLite's numeric affinity converts only text that looks like a number, so 'abc' stays text,
    // while a blob and NULL are stored unchanged. Each reaches the reader as something other than
    // a number.
    Damage(std::string("UPDATE TrainingSet SET d1 = ") + GetParam().Value + " WHERE row = 4");
    const Refusal r = OpenRefusal();
    EXPECT_EQ(r.Number, errors::kNotRunFile);
    // All four parts are needed for a user to find the cell: table, record, column and what was
    // found there.
    for (const std::string& part :
         {std::string("TrainingSet"), std::string("record 4"), std::string("column d1"), std::string(GetParam().Kind)})
        EXPECT_NE(r.Message.find(part), std::string::npos) << part << " in: " << r.Message;
}

// The third argument turns the case name into the test name, so it may hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, NonNumericCell,
                         ::testing::Values(CellCase{"Text", "'abc'", "text"},
                                           CellCase{"Blob", "x'0102'", "binary data"},
                                           CellCase{"Null", "NULL", "an empty cell"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HostileRunFileTest, NumbersStoredAsIntegersOrNumericTextStillRead)
{
    // FLOAT affinity turns numeric text into a number: nothing to refuse.
    Damage("UPDATE TrainingSet SET d1 = '12.5' WHERE row = 4; UPDATE TrainingSet SET d0 = 7 WHERE row = 5");
    auto run = RunFiles::OpenRunFile(QString::fromStdString(m_user), m_options);
    // Reads through the run's own connection, and so sees the data the run works with.
    runfile::RunFileReader reader(dynamic_cast<core::SqliteConnection*>(run->Connection())->Db());
    const auto train = reader.ReadData(runfile::DataTable::Training);
    // At takes the column first and the record second, both from 0: column d1 of row 4 is At(1,
    // 3), and column d0 of row 5 is At(0, 4).
    EXPECT_DOUBLE_EQ(train.At(1, 3), 12.5);
    EXPECT_DOUBLE_EQ(train.At(0, 4), 7.0);
}

// --------------------------------------------------------------- file

// Overwrites the type byte of a table's root page: the b-tree is damaged
// where the loader itself never reads.
void BreakRootPage(const std::string& path, const std::string& table)
{
    std::int64_t page = 0, pageSize = 0;
    {
        // The lookup has its own block so that SQLite has let go of the file before its bytes are
        // changed directly.
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
        auto s = db.Prepare("SELECT rootpage FROM sqlite_master WHERE name = ?");
        s.Bind(1, table);
        // A fatal assertion leaves only this helper, not the calling test, and needs a function
        // returning void.
        ASSERT_TRUE(s.Step());
        page = s.GetInt64(0);
        auto size = db.Prepare("PRAGMA page_size");
        ASSERT_TRUE(size.Step());
        pageSize = size.GetInt64(0);
    }
    // Page 1 starts with the database header, so its first byte is not a b-tree type byte; the
    // trick works from page 2 on.
    ASSERT_GT(page, 1);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Pages count from 1, so page 5 of a file with 4096-byte pages starts at byte 16384. The file
    // is flushed and closed when it goes out of scope.
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    ASSERT_EQ(file.write("\x07", 1), 1); // no b-tree page has type 7
}

// A damaged page where the loader never reads, and one where it reads the
// records: either way the file is refused as failing the integrity check,
// whatever its reading made of the page.
TEST_F(HostileRunFileTest, AFileThatFailsTheIntegrityCheckIsRefused)
{
    // A table the run file does not need, with one row, so that damage to it can be found by the
    // integrity check alone.
    Damage("CREATE TABLE Notes (Id INTEGER PRIMARY KEY, Text TEXT); INSERT INTO Notes (Text) VALUES ('kept');");
    // An untouched copy from which each round starts, so the second table is broken in an
    // otherwise sound file.
    const std::string sound = m_user + ".sound";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(m_user), QString::fromStdString(sound)));
    for (const char* table : {"Notes", runfile::DataTableName(runfile::DataTable::Training)}) {
        SCOPED_TRACE(table);
        // QFile::copy does not overwrite an existing file, so the broken one has to go first.
        QFile::remove(QString::fromStdString(m_user));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(sound), QString::fromStdString(m_user)));
        BreakRootPage(m_user, table);

        const Refusal r = OpenRefusal();
        EXPECT_EQ(r.Number, errors::kNotRunFile);
        EXPECT_NE(r.Message.find("damaged"), std::string::npos) << r.Message;
        EXPECT_NE(r.Message.find("integrity check"), std::string::npos) << r.Message;
        EXPECT_TRUE(WorkingCopies().isEmpty());
    }

    // Opening it for reading only is refused the same way.
    core::Run reader;
    // The file still carries the damage of the last round, the broken training table.
    try {
        reader.OpenFile(QString::fromStdString(m_user));
        ADD_FAILURE() << "a damaged file opened";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), errors::kNotRunFile);
    }
}

TEST_F(HostileRunFileTest, QuickCheckPassesASoundFile)
{
    runfile::SqliteDb db(m_user, runfile::SqliteDb::Mode::ReadOnly);
    // Starts with text so that the last check proves QuickCheck empties it on success.
    std::string problem = "unset";
    EXPECT_TRUE(db.QuickCheck(problem));
    EXPECT_TRUE(problem.empty());
}

TEST_F(HostileRunFileTest, AFileWithoutAVersionIsNotARunFile)
{
    // Three ways to lose the version: the column is missing, its value is empty, or the whole
    // table is gone. Two of them make a plain query fail, yet the user must get the same message.
    const char* damages[] = {
        "ALTER TABLE TemplateInfo DROP COLUMN version",
        "UPDATE TemplateInfo SET version = ''",
        "DROP TABLE TemplateInfo",
    };
    for (const char* sql : damages) {
        SCOPED_TRACE(sql);
        fixture::WriteRunFile(m_user + ".tmp");
        // QFile::rename does not replace an existing target, so the damaged file of the previous
        // round is removed first.
        QFile::remove(QString::fromStdString(m_user));
        QFile::rename(QString::fromStdString(m_user + ".tmp"), QString::fromStdString(m_user));
        Damage(sql);
        const Refusal r = OpenRefusal();
        EXPECT_EQ(r.Number, errors::kNotRunFile);
        EXPECT_NE(r.Message.find("names no run-file version"), std::string::npos) << r.Message;
        // The message is meant for users and must not quote the query that failed.
        EXPECT_EQ(r.Message.find("SELECT"), std::string::npos) << r.Message;
        EXPECT_TRUE(WorkingCopies().isEmpty());
    }
}

// --------------------------------------------------------------- save

TEST_F(HostileRunFileTest, AFullDiskDuringSaveGivesAClearMessageAndChangesNothing)
{
    auto run = RunFiles::OpenRunFile(QString::fromStdString(m_user), m_options);
    auto& db = dynamic_cast<core::SqliteConnection*>(run->Connection())->Db();
    // The file may not grow by a single page: as good as a full disk.
    auto pages = db.Prepare("PRAGMA page_count");
    ASSERT_TRUE(pages.Step());
    // With the limit at the present size, SQLite reports a full database as soon as it needs one
    // more page.
    db.Exec("PRAGMA max_page_count = " + std::to_string(pages.GetInt64(0)));

    // Far more text than one page can hold, so storing it must ask for new pages.
    run->SetComments(QString(200000, QLatin1Char('x')));
    try {
        run->Save(run->Path(), 0);
        // Fatal, unlike ADD_FAILURE: after a save that passed, the check for the old comments
        // would mean nothing.
        FAIL() << "the save passed";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), errors::kDiskFull);
        EXPECT_NE(e.Description().find("the disk is full"), std::string::npos) << e.Description();
        // Neither the SQL statement nor a bracketed detail may reach the user.
        EXPECT_EQ(e.Description().find("INSERT"), std::string::npos) << e.Description();
        EXPECT_EQ(e.Description().find("["), std::string::npos) << e.Description();
    }
    // The working file still holds the comments it had.
    runfile::RunFileReader reader(db);
    const auto params = reader.ReadParameters();
    // Reading through the same connection shows that the failed save was undone there and left no
    // half-written state.
    EXPECT_EQ(runfile::GetParamText(params, runfile::keys::kComments, ""), fixture::kHostileLabel);
}

// --------------------------------------------------------------- settings

// Stores one parameter, given by its section#key, in a run file.
void StoreParameter(const std::string& path, const std::string& key, const runfile::ParamValue& value)
{
    // Splits at the first '#': "A#B" becomes section "A" and key "B".
    const auto hash = key.find('#');
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    runfile::writer::WriteParameter(db, {key.substr(0, hash), key.substr(hash + 1), value});
}

// Such a file still opens. The limits are enforced by ValidateSettings, which each case first sees
// pass and then fail.
TEST_F(HostileRunFileTest, SettingsOutsideTheirLimitsAreRefusedBeforeARun)
{
    namespace keys = runfile::keys;
    struct Case {
        const char* Key;
        long Value;
        const char* Expected;
    };
    const Case cases[] = {
        {keys::kChromosomes, 0, "Number of Chromosomes is 0: it must be between 1 and 4097."},
        {keys::kChromosomes, 5000, "Number of Chromosomes is 5000: it must be between 1 and 4097."},
        {keys::kHead, 0, "Head Size is 0: it must be between 1 and 257."},
        {keys::kGenes, 0, "Number of Genes is 0: it must be between 1 and 65."},
        {keys::kNCnumconsts, 0, "Constants per Gene is 0: it must be between 1 and 101."},
        {keys::kNCnumconsts, 102, "Constants per Gene is 102: it must be between 1 and 101."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " = " + std::to_string(c.Value));
        QFile::remove(QString::fromStdString(m_user));
        fixture::WriteRunFile(m_user);
        // Constants are switched on with a valid count of 10, so that the limit on constants per
        // gene applies and the baseline is acceptable.
        StoreParameter(m_user, keys::kNCuse, runfile::ParamValue::FromBool(true));
        StoreParameter(m_user, keys::kNCnumconsts, runfile::ParamValue::FromLong(10));
        {
            // Proves the baseline valid, so the later refusal can only come from the one setting
            // changed. The block also releases the run before the file is written again.
            auto run = RunFiles::OpenRunFile(QString::fromStdString(m_user), m_options);
            QString reason;
            EXPECT_TRUE(run->ValidateSettings(reason)) << reason.toStdString();
        }
        StoreParameter(m_user, c.Key, runfile::ParamValue::FromLong(c.Value));
        auto run = RunFiles::OpenRunFile(QString::fromStdString(m_user), m_options);
        QString reason;
        EXPECT_FALSE(run->ValidateSettings(reason));
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.Expected))) << reason.toStdString();
    }
}

// Structure values far beyond their limits (a number no long holds, a head
// whose gene length overflows): sizes computed from them stay bounded, and
// the run is refused before it evolves.
TEST_F(HostileRunFileTest, StructureValuesBeyondAnyLimitAreBoundedWhenRead)
{
    namespace keys = runfile::keys;
    namespace codes = runfile::codes;
    // 1e300 and -1e300 fit no long. 4e18 fits 64 bits, but a gene with head, tail and constants is
    // about three times its head with two-argument functions, and 1.2e19 does not fit.
    for (const double head : {1e300, -1e300, 1e12, -5.0, 4e18}) {
        SCOPED_TRACE(head);
        QFile::remove(QString::fromStdString(m_user));
        fixture::WriteRunFile(m_user);
        StoreParameter(m_user, keys::kNCuse, runfile::ParamValue::FromBool(true));
        // Stored as a double because some of these values cannot be passed as a long.
        StoreParameter(m_user, keys::kHead, runfile::ParamValue::FromDouble(head));
        auto run = RunFiles::OpenRunFile(QString::fromStdString(m_user), m_options);
        const long size = run->GeneSize();
        EXPECT_GE(size, 1);
        // The bound is the gene length at the largest head and arity, so a size taken from the
        // file can never exceed what a permitted setting gives.
        EXPECT_LE(size, codes::GeneLength(2, codes::kMaxHead, codes::kMaxArity));
        QString reason;
        EXPECT_FALSE(run->ValidateSettings(reason));
        // Bounding must not hide the bad value: validation still refuses the setting and names the
        // head.
        EXPECT_TRUE(reason.startsWith(QStringLiteral("Head Size is "))) << reason.toStdString();
        // A model made for the run has a structure within the limits too.
        core::Model model;
        // Init takes its structure from the run without a prior successful validation, so it has
        // to bound the values as well.
        model.Init(*run);
        EXPECT_LE(model.HeadSize(), codes::kMaxHead);
        EXPECT_GE(model.HeadSize(), 0);
    }
}

TEST_F(HostileRunFileTest, AClassificationRunWithFiveClassesIsRefusedBeforeARun)
{
    // Rows 1 to 5 get the responses 0, 1, 2, 3 and 4, which makes five classes where the problem
    // needs two. The file itself stays well formed and opens.
    Damage("UPDATE TrainingSet SET d2 = row - 1 WHERE row <= 5");
    auto run = RunFiles::OpenRunFile(QString::fromStdString(m_user), m_options);
    QString reason;
    EXPECT_FALSE(run->ValidateSettings(reason));
    EXPECT_EQ(reason.toStdString(), "The response variable has 5 classes: this problem needs exactly two. Make two "
                                    "classes of them with Data > Merge Classes.");
}

} // namespace
