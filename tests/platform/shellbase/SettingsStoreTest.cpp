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
// written: keys of other sections, keys of a change of several, keys no one
// set, and the last of saves made in a row.
TEST_F(SettingsStoreTest, WhileItsFileIsWrittenEveryValueReadsAsItWillBeWritten)
{
    using shellbase::SettingsStore;
    SettingsStore::Save("Busy App", "Folders", "LASTPATH", QStringLiteral("/runs/1.gep"));
    SettingsStore::Save("Busy App", "Report", "Full", QStringLiteral("1"));
    SettingsStore::Apply("Busy App", {{}, {{QStringLiteral("Charts/Kind"), QStringLiteral("bars")}}});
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

// A section read while its file is being written holds what the file will
// hold: its own keys only (not a like-named section's, not its subsections'),
// the keys a change removed gone, the top level without the sections. A
// shorter recent list leaves none of the longer one's entries. Then the same
// from the file.
TEST_F(SettingsStoreTest, ASectionReadWhileItsFileIsWrittenIsTheSectionTheFileWillHold)
{
    using shellbase::SettingsStore;
    using Values = SettingsStore::Values;
    const char* app = "Section App";
    SettingsStore::Save(app, "Recent", "Count", QStringLiteral("3"));
    SettingsStore::Save(app, "Recent", "3.Name", QStringLiteral("old"));
    SettingsStore::Save(app, "Recent2", "Kept", QStringLiteral("k"));
    SettingsStore::Save(app, "Recent/Sub", "Deep", QStringLiteral("d"));
    SettingsStore::Save(app, "", "Top", QStringLiteral("t"));
    {
        shellbase::RecentDocumentList list(app, "Recent");
        list.SetCapacity(4);
        list.Add("one", "/r/1.gep");
        list.Add("two", "/r/2.gep");
        list.Remove("/r/1.gep");
    }
    const auto names = [](const Values& values) {
        QStringList keys;
        for (const auto& [key, value] : values)
            keys << key + QLatin1Char('=') + value.toString();
        keys.sort();
        return keys.join(QLatin1Char(' ')).toStdString();
    };
    const struct {
        const char* Section;
        const char* Expected;
    } cases[] = {
        {"Recent", "1.Name=two 1.Path=/r/2.gep Count=1"},
        {"Recent2", "Kept=k"},
        {"Recent/Sub", ""},
        {"", "Top=t"},
        {"Missing", ""},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases)
            EXPECT_EQ(names(SettingsStore::Section(app, c.Section)), c.Expected) << round << " " << c.Section;
        shellbase::RecentDocumentList reread(app, "Recent");
        QString name, path;
        QVariant extra;
        ASSERT_EQ(reread.Count(), 1) << round;
        ASSERT_TRUE(reread.NextItem(name, path, extra));
        EXPECT_EQ(path, QStringLiteral("/r/2.gep")) << round;
        SettingsStore::WaitForWrites();
    }
}
