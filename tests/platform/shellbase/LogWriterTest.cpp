/*
 * Checks a log writer that settles its state when the first line arrives, not when it is set up.
 * Each test passes a configuration with the keys Log and LogPath, writes lines and then looks at
 * the file on disk. The first line reads the settings, replaces the file of the previous start and
 * fixes whether logging is on; later lines are appended. The configuration therefore has to be set
 * before the first line, and so do the application paths when LogPath holds a keyword.
 */
#include "platform/shellbase/LogWriter.h"

#include "TestConfiguration.h"
#include "platform/shellbase/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using shellbase::LogWriter;

// A file that cannot be opened reads as empty text, so callers cannot tell a missing file from an
// empty one.
QString ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Each test gets a fixture of its own and with it a fresh folder, which is removed when the test
// ends.
struct LogFixture : ::testing::Test {
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
};

TEST(LogLine, HasTheFixedShape)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString line = LogWriter::FormatLine(when, "Pipeline", "Subscribe to Hub");
    EXPECT_TRUE(line.startsWith("[MRVN] ")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(" - Pipeline - Subscribe to Hub")) << line.toStdString();
    // The prefix "[MRVN] " is 7 characters long, so the stamp is what remains between it and the
    // fixed tail. Only minute 06 and second 07 are looked for, which leaves the date layout open.
    const QString stamp = line.mid(7, line.size() - 7 - QString(" - Pipeline - Subscribe to Hub").size());
    EXPECT_TRUE(stamp.contains("06") && stamp.contains("07")) << stamp.toStdString();
    EXPECT_FALSE(line.contains('\n'));
}

TEST_F(LogFixture, FirstLineDeletesThePreviousFileThenLinesAreAppended)
{
    const QString path = Path("run.log");
    WriteFile(path, "old line of the previous start\r\n");
    TestConfiguration configuration({{"Log", "1"}, {"LogPath", path}});

    LogWriter writer({"Morvane5", "Log1.log"});
    writer.SetConfiguration(configuration.get());
    // Nothing happens to the old file before the first line.
    EXPECT_TRUE(ReadAll(path).contains("old line"));
    writer.Log("Main", "first");
    writer.Log("Main", "second");

    const QString text = ReadAll(path);
    EXPECT_FALSE(text.contains("old line"));
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The pattern is anchored at both ends, so nothing may follow the message on its line.
    EXPECT_TRUE(QRegularExpression(R"(^\[MRVN\] .+ - Main - first$)").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" - Main - second"));
    EXPECT_TRUE(text.endsWith("\r\n"));
}

TEST_F(LogFixture, LoggingOffCreatesAndDeletesNothing)
{
    const QString path = Path("kept.log");
    WriteFile(path, "keep me");
    // Only the first test value "1" turns logging on here; "0", other text and an absent key all
    // leave it off. The existing file must then survive, because the deletion belongs to the first
    // line that is really written.
    const struct {
        const char* name;
        QString log;
        bool withKey;
    } cases[] = {{"zero", "0", true}, {"other text", "yes", true}, {"missing key", "", false}};
    for (const auto& c : cases) {
        TestConfiguration configuration(
            c.withKey ? std::initializer_list<std::pair<const char*, QString>>{{"Log", c.log}, {"LogPath", path}}
                      : std::initializer_list<std::pair<const char*, QString>>{{"LogPath", path}});
        LogWriter writer({"Morvane5", "Log1.log"});
        writer.SetConfiguration(configuration.get());
        writer.Log("Main", "line");
        EXPECT_FALSE(writer.Enabled()) << c.name;
        EXPECT_EQ(ReadAll(path), "keep me") << c.name;
    }
}

TEST_F(LogFixture, AFirstLineBeforeTheConfigurationLeavesLoggingOffForGood)
{
    const QString path = Path("late.log");
    TestConfiguration configuration({{"Log", "1"}, {"LogPath", path}});
    LogWriter writer({"Mrvn5Control", "Log3.log"});
    writer.SetEnabled(true); // start-up switches it on; the first line reads the configuration
    writer.Log("Main", "too early");
    // The line above already found no configuration and settled the matter, so supplying one now
    // changes nothing and the file is not created.
    writer.SetConfiguration(configuration.get());
    writer.Log("Main", "after");
    EXPECT_FALSE(writer.Enabled());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(LogFixture, PathKeywordsAreRecognisedInAnyLetterCase)
{
    // The log folder differs from the other two, so the expected "logs/Morvane5.log" shows that
    // the keyword AppPath leads to the log folder and not to the application folder.
    shellbase::AppPaths paths(dir.path(), dir.path(), Path("logs"));
    QDir().mkpath(Path("logs"));
    const struct {
        const char* keyword;
        QString expected;
    } cases[] = {
        {"AppPath", Path("logs/Morvane5.log")},
        {"apppath", Path("logs/Morvane5.log")},
        {"APPPATH", Path("logs/Morvane5.log")},
        {"LocalPath", shellbase::AppPaths::LocalDataFolder() + "Log1.log"},
        {"localPATH", shellbase::AppPaths::LocalDataFolder() + "Log1.log"},
    };
    for (const auto& c : cases) {
        // Logging is off, yet the path is still worked out. This lets the LocalPath cases be
        // checked without writing to the user's real data folder.
        TestConfiguration configuration({{"Log", "0"}, {"LogPath", c.keyword}});
        LogWriter writer({"Morvane5", "Log1.log"});
        writer.SetConfiguration(configuration.get());
        writer.SetAppPaths(&paths);
        // The paths were handed over after the configuration, so the keyword can be resolved only
        // once both are in place; the first line comes last for that reason.
        writer.Log("Main", "x");
        EXPECT_EQ(writer.LogPath(), c.expected) << c.keyword;
    }
}

TEST_F(LogFixture, AppPathUsesTheDeliverablesOwnName)
{
    shellbase::AppPaths paths(dir.path(), dir.path(), dir.path());
    TestConfiguration configuration({{"Log", "1"}, {"LogPath", "AppPath"}});
    // With the keyword AppPath the file is named after the first string, giving
    // "Mrvn5Control.log". The second string is the file name used with LocalPath.
    LogWriter writer({"Mrvn5Control", "Log3.log"});
    writer.SetConfiguration(configuration.get());
    writer.SetAppPaths(&paths);
    writer.Log("frmTree::LoadRun", "loaded");
    EXPECT_TRUE(ReadAll(Path("Mrvn5Control.log")).contains(" - frmTree::LoadRun - loaded"));
}

TEST_F(LogFixture, AfterCloseNoLineIsWrittenAndTheFileIsNotReopened)
{
    const QString path = Path("closed.log");
    TestConfiguration configuration({{"Log", "1"}, {"LogPath", path}});
    LogWriter writer({"Morvane5", "Log1.log"});
    writer.SetConfiguration(configuration.get());
    writer.Log("Main", "before");
    writer.Close();
    writer.Log("Main", "after");
    const QString text = ReadAll(path);
    EXPECT_TRUE(text.contains("before"));
    EXPECT_FALSE(text.contains("after"));
}

TEST_F(LogFixture, AConfiguredFolderIsNeverDeletedAndAMissingFolderIsNotCreated)
{
    // A folder with a file-like name stands where the log should go. The first line clears away an
    // old file, and that step must not remove a folder.
    QDir().mkpath(Path("folder.log"));
    TestConfiguration toFolder({{"Log", "1"}, {"LogPath", Path("folder.log")}});
    LogWriter writer({"Morvane5", "Log1.log"});
    writer.SetConfiguration(toFolder.get());
    writer.Log("Main", "x");
    EXPECT_TRUE(QFileInfo(Path("folder.log")).isDir());

    // Neither "missing" nor "missing/dir" exists. The line is dropped without an exception and
    // without creating the folders.
    TestConfiguration toMissing({{"Log", "1"}, {"LogPath", Path("missing/dir/a.log")}});
    LogWriter other({"Morvane5", "Log1.log"});
    other.SetConfiguration(toMissing.get());
    other.Log("Main", "x");
    EXPECT_FALSE(QDir(Path("missing")).exists());
}

} // namespace
