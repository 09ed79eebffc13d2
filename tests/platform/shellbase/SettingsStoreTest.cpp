#include "platform/shellbase/RecentDocumentList.h"
#include "platform/shellbase/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

struct SettingsStoreTest : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override { shellbase::SettingsStore::SetRoot(dir.path()); }
    void TearDown() override { shellbase::SettingsStore::SetRoot(QString()); }

    // What the file on the disk holds, as another program would read it.
    QByteArray OnDisk(const char* application) const
    {
        QFile file(dir.filePath(QLatin1String(application) + QStringLiteral(".ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

// A value saved on the window's thread is read back at once, before its file
// is written; the file ends with the last of many saves, in their order.
TEST_F(SettingsStoreTest, SavesOnTheWindowsThreadAreSeenAtOnceAndReachTheFileInOrder)
{
    for (int i = 1; i <= 30; ++i) {
        shellbase::SettingsStore::Save("Test App", "Folders", "LASTPATH", QStringLiteral("/runs/%1.gep").arg(i));
        ASSERT_EQ(shellbase::SettingsStore::Get("Test App", "Folders", "LASTPATH"), QStringLiteral("/runs/%1.gep").arg(i));
    }
    shellbase::SettingsStore::WaitForWrites();
    const QByteArray disk = OnDisk("Test App");
    EXPECT_TRUE(disk.contains("LASTPATH=/runs/30.gep")) << disk.toStdString();
    EXPECT_FALSE(disk.contains("/runs/29.gep")) << disk.toStdString();
}

// While its file is being written, a file's every value reads as it will be
// written: keys of other sections, keys of a commit that left its section
// open, keys no one set, and the last of saves made in a row.
TEST_F(SettingsStoreTest, WhileItsFileIsWrittenEveryValueReadsAsItWillBeWritten)
{
    using shellbase::SettingsStore;
    SettingsStore::Save("Busy App", "Folders", "LASTPATH", QStringLiteral("/runs/1.gep"));
    SettingsStore::Save("Busy App", "Report", "Full", QStringLiteral("1"));
    {
        auto settings = SettingsStore::Open("Busy App");
        settings->beginGroup(QStringLiteral("Charts"));
        settings->setValue(QStringLiteral("Kind"), QStringLiteral("bars"));
        SettingsStore::Commit(std::move(settings));
    }
    SettingsStore::Save("Busy App", "", "Top", QStringLiteral("t"));
    SettingsStore::Save("Busy App", "Folders", "LASTPATH", QStringLiteral("/runs/2.gep"));
    const struct {
        const char* Section;
        const char* Key;
        const char* Expected;
    } cases[] = {
        {"Folders", "LASTPATH", "/runs/2.gep"}, {"Report", "Full", "1"}, {"Charts", "Kind", "bars"},
        {"", "Top", "t"},                       {"Report", "Missing", "fallback"}, {"Nowhere", "Full", "fallback"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases)
            EXPECT_EQ(SettingsStore::Get("Busy App", c.Section, c.Key, QStringLiteral("fallback")),
                      QLatin1String(c.Expected))
                << round << " " << c.Section << "/" << c.Key;
        // Then from the file itself.
        SettingsStore::WaitForWrites();
    }
    EXPECT_TRUE(OnDisk("Busy App").contains("Kind=bars"));
}

// Off the window's thread the caller is already off it: the file is written
// before the save returns.
TEST_F(SettingsStoreTest, SavesOffTheWindowsThreadAreWrittenBeforeTheyReturn)
{
    QByteArray disk;
    std::thread worker([&] {
        shellbase::SettingsStore::Save("Worker App", "Sessions", "Last", QStringLiteral("/runs/a.gep"));
        disk = OnDisk("Worker App");
    });
    worker.join();
    EXPECT_TRUE(disk.contains("Last=/runs/a.gep")) << disk.toStdString();
}

// The recent list reaches the file too, and a new list of another program
// (one that reads only the file) finds it; pointing the store at another
// folder first finishes what was meant for the old one.
TEST_F(SettingsStoreTest, TheRecentListReachesItsFileBeforeTheStoreMovesElsewhere)
{
    {
        shellbase::RecentDocumentList list("Recent App");
        list.SetCapacity(4);
        list.Add("one", "/r/1.gep");
        list.Add("two", "/r/2.gep");
    }
    QTemporaryDir other;
    shellbase::SettingsStore::SetRoot(other.path());
    const QByteArray disk = OnDisk("Recent App");
    EXPECT_TRUE(disk.contains("1.Path=/r/2.gep")) << disk.toStdString();
    EXPECT_TRUE(disk.contains("2.Path=/r/1.gep")) << disk.toStdString();
    EXPECT_TRUE(disk.contains("Count=2")) << disk.toStdString();
    EXPECT_TRUE(OnDisk("Test App").isEmpty());
}
