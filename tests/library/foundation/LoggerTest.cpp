/*
 * Checks where the library's logger writes, what a line looks like, and when it picks up its
 * configuration. The logger keeps static state that is settled by the first line logged, so the
 * fixture resets it around each test and a configuration has to be set before that first line. The
 * tests write a small XML configuration, log through the static calls, and read the resulting file
 * back.
 */
#include "library/foundation/Logger.h"

#include "library/foundation/LibraryServices.h"

#include "platform/shellbase/ConfigurationSettings.h"
#include "platform/shellbase/LogWriter.h"

#include "interfaces/MrvnError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

struct LoggerFixture : ::testing::Test {
    QTemporaryDir dir;
    shellbase::ConfigurationSettings configuration;

    void SetUp() override { foundation::Logger::ResetForTesting(); }
    // Resetting here as well keeps the logger from holding on to the fixture's configuration after
    // the fixture is destroyed.
    void TearDown() override { foundation::Logger::ResetForTesting(); }

    void LoadConfiguration(const QString& log, const QString& logPath)
    {
        QFile file(dir.filePath("c.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Passing both values to one arg call fills the places in a single pass, so a percent sign
        // in the first value is not taken for a placeholder.
        file.write(
            QStringLiteral(
                R"(<configuration><appSettings><add key="Log" value="%1"/><add key="LogPath" value="%2"/></appSettings></configuration>)")
                .arg(log, logPath)
                .toUtf8());
        // Closing flushes the buffered text; otherwise Load could read an incomplete file.
        file.close();
        configuration.Load(file.fileName());
    }
};

TEST_F(LoggerFixture, TheLibraryLogsUnderItsOwnNames)
{
    // Logging off, so nothing is written into the user's folder; the path is
    // still worked out at the first line.
    LoadConfiguration("0", "localpath");
    foundation::Logger::SetConfiguration(&configuration);
    foundation::Logger::Log("frmTree::LoadRun", "x");
    const QString path = foundation::Logger::Writer().LogPath();
    // Only the end is compared, because the front depends on the user's folder.
    EXPECT_TRUE(path.endsWith("Morvane 5.0/Log3.log")) << path.toStdString();
}

TEST_F(LoggerFixture, LinesReachTheConfiguredFile)
{
    const QString path = dir.filePath("lib.log");
    LoadConfiguration("1", path);
    foundation::Logger::SetConfiguration(&configuration);
    foundation::Logger::Log("frmTree_LoadRun ERROR ", "core - bad file");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("[MRVN] "));
    // The two spaces after ERROR come from the source name, which ends in a space, followed by the
    // separator. What stands between the prefix and this ending is left unchecked.
    EXPECT_TRUE(text.endsWith(" - frmTree_LoadRun ERROR  - core - bad file\r\n"));
}

TEST_F(LoggerFixture, AHandledFailureIsLoggedWithWhatItSays)
{
    const QString path = dir.filePath("failures.log");
    LoadConfiguration("1", path);
    foundation::Logger::SetConfiguration(&configuration);
    // One case for each kind of thrown object: the library's error gives its source and
    // description, a standard exception gives its what() text, and anything else gives a fixed
    // text.
    const struct {
        const char* Source;
        std::function<void()> Raise;
        const char* Logged;
    } cases[] = {
        {"A", [] { throw MrvnError(5, "core", "bad file"); }, " - A - core - bad file\r\n"},
        {"B", [] { throw std::out_of_range("index 7"); }, " - B - index 7\r\n"},
        {"C", [] { throw 42; }, " - C - unknown error\r\n"},
    };
    for (const auto& c : cases) {
        try {
            c.Raise();
        } catch (...) {
            // This has to run inside the catch block, since the exception is not passed in and is
            // current only there.
            foundation::Logger::LogCurrentException(QString::fromLatin1(c.Source));
        }
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves the carriage return on each line; the loop puts the line
    // feed back before comparing. Skipping empty parts drops the piece after the last line, so
    // three lines count as 3.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE((lines[i] + QLatin1Char('\n')).endsWith(QLatin1String(cases[i].Logged))) << lines[i].toStdString();
}

TEST_F(LoggerFixture, ALineBeforeTheConfigurationLeavesLoggingOff)
{
    const QString path = dir.filePath("never.log");
    // This first line settles the logger with logging off. The configuration set afterwards asks
    // for logging, yet the later line must not create the file.
    foundation::Logger::Log("Early", "no configuration yet");
    LoadConfiguration("1", path);
    foundation::Logger::SetConfiguration(&configuration);
    foundation::Logger::Log("Late", "still off");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(LoggerFixture, ReadsTheLibrarysSharedConfiguration)
{
    const QString path = dir.filePath("shared.log");
    LoadConfiguration("1", path);
    foundation::LibraryServices::SetConfiguration(&configuration);
    // The logger was given no configuration of its own, so the file can only appear if it took the
    // shared one.
    foundation::Logger::Log("Base::Init", "wired");
    // The shared pointer refers to a fixture member and is cleared before that member goes away.
    foundation::LibraryServices::SetConfiguration(nullptr);
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
