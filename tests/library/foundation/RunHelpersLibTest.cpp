/*
 * Pins down the lookup tables, id conversions, file-format probe and password lookup that run
 * loading relies on. The name, colour and conversion tests walk tables of ids and expected
 * results, including ids just outside the known range. The probe tests share a fixture that writes
 * small files into a temporary directory and asks RunHelpersLib for their format, where 0 means
 * not recognised. Two pieces of program-wide state are touched, the Jet opener and the
 * configuration. Both hold references to test locals, so the test that sets one also resets it
 * before finishing.
 */
#include "library/foundation/RunHelpersLib.h"
#include "platform/oldruns/FakeJetReader.h"
#include "library/foundation/RunTypeConversionHelper.h"
#include "library/foundation/Utility.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "interfaces/MrvnError.h"

using foundation::RunHelpersLib;
using foundation::RunTypeConversionHelper;
using foundation::Utility;

// Several ids share a name, such as 5 and 53 for "MSE", so a name cannot be turned back into a
// single id. The last three rows fix the result for unknown ids: 133 is the first past the end,
// and it, -1 and 100000 give an empty string rather than an error.
TEST(RunHelpersLib, FitnessFunctionNamesByIdAcrossTheWholeTable)
{
    const struct {
        long id;
        const char* name;
    } cases[] = {
        {0, "Relative Error with SR"},
        {1, "Relative Error/Hits"},
        {3, "Absolute Error/Hits"},
        {4, "R-square"},
        {5, "MSE"},
        {13, "Custom"},
        {15, "Positive Correl"},
        {22, "SSPN"},
        {23, "Cost/Gain Matrix"},
        {24, "Dual Margin"},
        {25, "Margin with Penalty"},
        {26, "Positive Correl"},
        {27, "Bounded Positive Correl"},
        {29, "Bounded R-square"},
        {43, "Positive Correl"},
        {44, "Matthews Correl"},
        {45, "Enhanced MSE"},
        {52, "Bounded Enhanced Triple Margin"},
        {53, "MSE"},
        {64, "Matthews Correl with MSE"},
        {69, "Symmetric ROC"},
        {79, "Trends with Punishment"},
        {89, "Quantile MAE"},
        {90, "Quantile RSE"},
        {93, "Jaccard Similarity"},
        {94, "Jaccard Similarity"},
        {103, "Trends R2 with Punishment"},
        {112, "Maximum Likelihood"},
        {113, "Logistic RMSE"},
        {114, "Maximum Likelihood"},
        {115, "Logistic RMSE"},
        {121, "Absolute Hits with RRSE 2"},
        {124, "Hinge Loss"},
        {125, "Hinge Loss"},
        {127, "Unsupervised Free-form Features"},
        {131, "Relative False Balance"},
        {132, "Enhanced Relative False Balance"},
        {133, ""},
        {-1, ""},
        {100000, ""},
    };
    // The expected value is a const char* and the actual one a std::string, so the text is
    // compared, not the pointers. The id is streamed because a shared name would not tell which
    // row failed.
    for (const auto& c : cases)
        EXPECT_EQ(RunHelpersLib::GetFitnessFunctionName(c.id).toStdString(), c.name) << c.id;
}

TEST(RunHelpersLib, EveryFitnessIdFromZeroTo132HasAName)
{
    // Covers the ids the table above leaves out, such as 2 or 6, by asking just for a non-empty
    // name. The bound is inclusive: 132 is the last named id and 133 already yields an empty
    // string.
    for (long id = 0; id <= 132; ++id)
        EXPECT_FALSE(RunHelpersLib::GetFitnessFunctionName(id).isEmpty()) << id;
}

// The suffix carries its own leading space and is added without checking the base name. Id 133
// therefore gives " with Parsimony Pressure", so an emptiness check detects an unknown id only
// when the flag is false.
TEST(RunHelpersLib, ParsimonyFormAppendsTheSuffixEvenToAnUnknownId)
{
    EXPECT_EQ(RunHelpersLib::GetFitnessFunctionName(5, true), "MSE with Parsimony Pressure");
    EXPECT_EQ(RunHelpersLib::GetFitnessFunctionName(133, true), " with Parsimony Pressure");
    EXPECT_EQ(RunHelpersLib::GetFitnessFunctionName(5, false), "MSE");
}

// The rows for -1 and 14 bracket the valid range 0 to 13, so adding a threshold means moving the
// upper empty row as well.
TEST(RunHelpersLib, RoundingThresholdNames)
{
    const struct {
        long id;
        const char* name;
    } cases[] = {
        {-1, ""},
        {0, "User Defined"},
        {1, "ROC"},
        {2, "Average"},
        {3, "Midrange"},
        {4, "Midhinge"},
        {5, "Class Proportions"},
        {6, "Active Model"},
        {7, "RMS"},
        {8, "Interdecile Mean"},
        {9, "Interquartile Mean"},
        {10, "Trimean"},
        {11, "Logistic"},
        {12, "Gaussian"},
        {13, "Large Margin"},
        {14, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunHelpersLib::GetRoundingThresholdName(c.id).toStdString(), c.name) << c.id;
}

// The index matters for id 3 alone: 3 with index 12 gives "Predictor Variable d12", while a
// negative index drops the variable and leaves the bare "Predictor Variable". Id 0 with index 5
// shows that other models ignore it.
TEST(RunHelpersLib, ReferenceModelNames)
{
    const struct {
        long id;
        long index;
        const char* name;
    } cases[] = {
        {0, 5, "Target Average"},
        {1, 0, "Average Simple Model"},
        {2, 0, "Random Target Output"},
        {3, -1, "Predictor Variable"},
        {3, 0, "Predictor Variable d0"},
        {3, 3, "Predictor Variable d3"},
        {3, 12, "Predictor Variable d12"},
        {4, 0, "Target Midrange"},
        {5, 0, "Target Median"},
        {6, 0, "Target Majority"},
        {7, 0, "Majority Simple Model"},
        {8, 0, ""},
        {-1, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunHelpersLib::GetReferenceModelName(c.id, c.index).toStdString(), c.name) << c.id << "/" << c.index;
}

// Category 10000 has a code and a colour but an empty name, so an empty name does not by itself
// mean an unknown category. For 5 and -1 all three lookups are empty. Colours are compared as
// text, so "#779626" and an equal colour spelled otherwise would not match.
TEST(Utility, ProblemCategoryCodesNamesAndColours)
{
    const struct {
        long category;
        const char* code;
        const char* name;
        const char* color;
    } cases[] = {
        {0, "FF", "Function Finding", "SteelBlue"},
        {1, "CL", "Classification", "#FF97604E"},
        {2, "TS", "Time Series", "#779626"},
        {3, "LS", "Logic Synthesis", "#C758D0"},
        {4, "LR", "Logistic Regression", "#EC9F38"},
        {10000, "UK", "", "DarkGray"},
        {5, "", "", ""},
        {-1, "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utility::GetProblemCategoryCode(c.category).toStdString(), c.code) << c.category;
        EXPECT_EQ(Utility::GetProblemCategoryName(c.category).toStdString(), c.name) << c.category;
        EXPECT_EQ(Utility::GetProblemCategoryColor(c.category).toStdString(), c.color) << c.category;
    }
}

// Both columns start from the same id; they are not applied in sequence. The two mappings are not
// inverses: 112 becomes 114 in one direction, but 114 comes back as 15. Ids outside the groups,
// such as 0 and 64, pass through both unchanged.
TEST(RunTypeConversionHelper, ClassificationToLogisticRegressionAndBack)
{
    const struct {
        int id;
        int toLogistic;
        int toClassification;
    } cases[] = {
        {112, 114, 112}, {113, 115, 113}, {124, 125, 124}, {59, 59, 15}, {61, 61, 15}, {69, 69, 15},
        {114, 114, 15},  {115, 115, 15},  {125, 125, 15},  {60, 60, 27}, {62, 62, 27}, {63, 63, 27},
        {70, 70, 27},    {15, 15, 15},    {27, 27, 27},    {0, 0, 0},    {64, 64, 64},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunTypeConversionHelper::ConvertFitnessFunctionId(c.id), c.toLogistic) << c.id;
        EXPECT_EQ(RunTypeConversionHelper::MapFitnessFunctionGroup(c.id), c.toClassification) << c.id;
    }
}

TEST(RunTypeConversionHelper, ARoundTripLandsOnAClassificationNameOfTheSameMeasureFamily)
{
    // A classification run made logistic and back keeps a valid classification
    // fitness function: the logistic ids never survive the return trip.
    for (int id : {112, 113, 124}) {
        // Traced for 112: the first conversion gives 114, and the group mapping turns that into
        // 15. Ids 113 and 124 go through 115 and 125 to the same 15, so the original choice is
        // lost on the way back.
        const int back =
            RunTypeConversionHelper::MapFitnessFunctionGroup(RunTypeConversionHelper::ConvertFitnessFunctionId(id));
        EXPECT_EQ(back, 15) << id;
        EXPECT_EQ(RunHelpersLib::GetFitnessFunctionName(back), "Positive Correl");
    }
}

// GoogleTest builds a new fixture object for each test, so every test gets its own empty
// directory, which QTemporaryDir removes when the fixture is destroyed.
class RunFileProbe : public testing::Test {
protected:
    // Returns the full path so the call can be nested in a probe call. Opening with WriteOnly
    // truncates, so a name can be reused for new content. The QFile closes as it goes out of
    // scope, which flushes the bytes before the caller reads the file.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(RunFileProbe, RealSqliteDatabaseIsSqliteWhateverItsExtension)
{
    const QString path = m_dir.filePath("run.xml");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // SQLite writes the file header with the first real change, so opening alone would leave an
    // empty file. Creating the table puts a genuine header on disk.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE TemplateInfo(version TEXT); INSERT INTO TemplateInfo VALUES('5.0');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closing first releases the handle, so the probe reads a finished file and the temporary
    // directory can be removed afterwards.
    sqlite3_close(db);
    EXPECT_EQ(RunHelpersLib::GetRunFileFormat(path), RunHelpersLib::FileFormatSqlite);
}

TEST_F(RunFileProbe, KindsByHead)
{
    QByteArray jet(2048, '\0');
    jet.replace(0, 19, QByteArray("\x00\x01\x00\x00", 4) + "Standard Jet DB");
    QByteArray random(4096, '\0');
    // The fixed seed produces the same 4096 bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (auto& b : random)
        b = static_cast<char>(generator.bounded(256));
    random[0] = 'x'; // never a Jet page by chance

    // Text markers count in the first two lines: <VERSION> on line two gives 2, on line three 0.
    // In both.gep the XML tags win over the SQLite text below them. The explicit length 16 in
    // header.gep keeps the zero byte that ends the SQLite header, which a plain string conversion
    // would drop.
    const struct {
        const char* name;
        QByteArray bytes;
        short kind;
    } cases[] = {
        {"empty.gep", QByteArray(), 0},
        {"old2.gep", "<?xml version=\"1.0\"?>\r\n<RUN><VERSION>2.0</VERSION>", 2},
        {"old3.gep", "<Kestrin><ZEB a=\"1\">", 2},
        {"both.gep", "<Kestrin><ZEB>\nSQLite format 3", 2},
        {"header.gep", QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\x01'), 4},
        {"xmlAfterTwoLines.gep", "line one\nline two\n<VERSION>2.0</VERSION>", 0},
        {"text.gep", "just some text\n", 0},
        {"random.bin", random, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunHelpersLib::GetRunFileFormat(Write(c.name, c.bytes)), c.kind) << c.name;
}

// An old run database is known by the version it keeps, read through the
// database reader, never by its header alone.
TEST_F(RunFileProbe, AnOldDatabaseIsTheVersionItKeeps)
{
    QByteArray jet(2048, '\0');
    // The length 4 is needed because the literal begins with a zero byte and would otherwise
    // convert to an empty array. Four bytes plus the 15 of "Standard Jet DB" replace exactly 19,
    // so the page stays 2048 bytes long.
    jet.replace(0, 19, QByteArray("\x00\x01\x00\x00", 4) + "Standard Jet DB");
    QByteArray ace = jet;
    // Swaps the 15-character name at offset 4 for another of equal length, so the two heads differ
    // in nothing but that name.
    ace.replace(4, 15, "Standard ACE DB");
    struct Case {
        const char* Name;
        QByteArray Head;
        std::optional<std::string> Version; // none: no TemplateInfo table
        short Kind;
        bool ReaderOpened;
    };
    // Versions are read as numbers and rounded to the nearest whole, with halves going to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4. A missing table or unreadable text gives 0. The last
    // row offers a valid version, yet its header stops the probe before any reader is opened.
    const Case cases[] = {
        {"version 3", jet, "3.0", 3, true},
        {"version 3 written short", jet, "3", 3, true},
        {"version 4 of the old format", jet, "4.0", 4, true},
        {"halves to even, down", jet, "2.5", 2, true},
        {"halves to even, up", jet, "3.5", 4, true},
        {"no version table", jet, std::nullopt, 0, true},
        {"a version that is no number", jet, "three", 0, true},
        {"an Access 2007 file is no old run database", ace, "3.0", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        bool opened = false;
        // The lambda captures c and opened by reference, and both live for one pass of the loop.
        // Each pass must install its own opener before probing, and the last one must be replaced
        // once the loop ends.
        RunHelpersLib::SetJetOpener([&](const std::string&) {
            opened = true;
            auto reader = std::make_unique<oldfixture::FakeJetReader>();
            // Without a version the fake has no TemplateInfo table at all. Otherwise the version
            // sits in the second column, so taking the first one by mistake would yield "old".
            if (c.Version)
                reader->Tables["TemplateInfo"] = {{"name", "version"}, {{std::string("old"), *c.Version}}};
            return reader;
        });
        EXPECT_EQ(RunHelpersLib::GetRunFileFormat(Write("old.mdb", c.Head)), c.Kind);
        // Checked before the query below, so that the flag reflects the format probe alone.
        EXPECT_EQ(opened, c.ReaderOpened);
        const auto versions = RunHelpersLib::ExecuteJetQuery(QStringLiteral("SELECT version FROM TemplateInfo"),
                                                             m_dir.filePath("old.mdb"));
        // The query reports whether a value could be fetched, not whether it makes sense: the text
        // "three" still gives a result although its format is 0. The ACE file gives none, even
        // though the fake reader holds a version for it.
        EXPECT_EQ(versions.has_value(), c.ReaderOpened && c.Version.has_value());
    }
    RunHelpersLib::SetJetOpener({});
    // Without a reader of its own: libmdb, which finds no database in a bare header.
    EXPECT_EQ(RunHelpersLib::GetRunFileFormat(Write("bare.mdb", jet)), 0);
    EXPECT_FALSE(RunHelpersLib::ExecuteJetQuery(QStringLiteral("SELECT version FROM TemplateInfo"),
                                                m_dir.filePath("bare.mdb")));
}

TEST_F(RunFileProbe, MissingFileIsNotRecognised)
{
    EXPECT_EQ(RunHelpersLib::GetRunFileFormat(m_dir.filePath("nothing.gep")), 0);
    // A null path is treated like a missing file and gives 0, so callers need no check of their
    // own.
    EXPECT_EQ(RunHelpersLib::GetRunFileFormat(QString()), 0);
}

TEST_F(RunFileProbe, LongBinaryWithoutLineBreaksIsReadOnlyInPart)
{
    // 8 MB without a line break: the probe must answer without reading it all
    // and must not find a header that sits far beyond the first lines.
    QByteArray big(8 * 1024 * 1024, 'a');
    // The header text starts at offset 8388608 but still belongs to the first line, so a search
    // through that whole line would find it. The expected 0 therefore needs a limit in bytes, not
    // just in lines.
    big.append("SQLite format 3");
    EXPECT_EQ(RunHelpersLib::GetRunFileFormat(Write("big.bin", big)), 0);
}

#include "library/foundation/LibraryServices.h"
#include "platform/shellbase/ConfigurationSettings.h"

TEST(RunHelpersLib, JetPasswordComesFromTheProgramsConfiguration)
{
    // Has to run before a configuration is set, and relies on no earlier test having left one
    // behind.
    EXPECT_THROW(RunHelpersLib::JetDatabasePassword(), MrvnError);
    shellbase::ConfigurationSettings configuration;
    // The path is joined to the source directory at compile time, so this reads the configuration
    // file kept in the source tree, and a change to its password entry shows up here.
    configuration.Load(QStringLiteral(MRVN_SOURCE_DIR "/config/Morvane5.config.xml"));
    foundation::LibraryServices::SetConfiguration(&configuration);
    const QString password = RunHelpersLib::JetDatabasePassword();
    // The services were given the address of a local object, so it is cleared before that object
    // is destroyed. Doing it ahead of the checks is fine because the password is already held in
    // its own QString.
    foundation::LibraryServices::SetConfiguration(nullptr);
    // The old databases were all written with this one 15-character password.
    EXPECT_EQ(password.size(), 15);
    // The last character is not ASCII: it takes two bytes in UTF-8 but counts as one in a QString,
    // hence 15 above and not 16. Decoding it with another encoding would change both the length
    // and the text.
    EXPECT_EQ(password, QString::fromUtf8("!mRaV4k2_~jWD7\u00a5"));
}
