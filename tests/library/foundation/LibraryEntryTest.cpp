/*
 * Checks the exported C entry points: the version number, and the start-up clean-up of files and
 * folders whose names carry the process id of an ended session. Each clean-up test fills a private
 * folder with names built from a dead and a living process id, points TMPDIR at it, runs the
 * clean-up and compares what is left with a table. The redirection must be in place before the
 * clean-up runs, since that call takes no folder argument.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

// The entry points the shell resolves by name after loading the library.
extern "C" int Mrvn5Control_Version();
extern "C" void Mrvn5Control_RemoveStaleFiles();

namespace {

// Gets the id of an ended process by forking a child that exits at once. The child uses _exit so
// that it does not run the parent's exit handlers or flush its buffers a second time. Without
// waitpid the child would stay a zombie, and its id would still count as existing.
pid_t DeadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Points the temporary folder (TMPDIR) elsewhere for one test.
class TemporaryFolderOverride {
public:
    // The old value is read in the initialisers, before the body overwrites it.
    explicit TemporaryFolderOverride(const QString& folder)
        : m_had(qEnvironmentVariableIsSet("TMPDIR"))
        , m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderOverride()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    // Tells a variable that was unset from one that was set but empty, so that the destructor
    // restores the right one of the two.
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(LibraryEntry, VersionNamesTheLibrary) { EXPECT_EQ(Mrvn5Control_Version(), 500); }

TEST(LibraryEntry, StartUpRemovesOnlyTheWorkingCopiesOfEndedSessions)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dead = QString::number(DeadPid());
    const QString alive = QString::number(::getpid());
    const QString uuid = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    struct Case {
        QString name;
        bool removed;
    };
    // The dead id alone is not enough for removal: the prefix and the rest of the name must fit as
    // well, so the notes file and the foreign prefix stay. The living id is that of the test
    // process itself.
    const Case cases[] = {
        {"mrvn-run-" + dead + "-" + uuid + ".gep", true},   {"mrvn-run-" + dead + "-" + uuid + ".gep-wal", true},
        {"mrvn-run-" + alive + "-" + uuid + ".gep", false}, {"mrvn-run-" + dead + "-notes.txt", false},
        {"someone-else-" + dead + ".gep", false},
    };
    for (const Case& c : cases) {
        QFile file(folder.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left over");
    }
    {
        TemporaryFolderOverride temp(folder.path());
        // Ends the test before anything is deleted if the redirection did not take effect.
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        ASSERT_EQ(QDir(QDir::tempPath()).canonicalPath(), QDir(folder.path()).canonicalPath());
        Mrvn5Control_RemoveStaleFiles();
    }
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder.filePath(c.name)), !c.removed) << c.name.toStdString();
}

// A Create killed half way leaves its folder in the temporary folder, with
// the ".part" file and its journal: the next start removes it, and keeps
// the folders of running sessions and what is not such a folder.
TEST(LibraryEntry, StartUpRemovesTheNewRunFoldersOfEndedSessions)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dead = QString::number(DeadPid());
    const QString alive = QString::number(::getpid());
    struct Case {
        QString name;
        bool isFolder;
        bool removed;
    };
    // Only the first entry goes. The others each break one condition: a living process, an extra
    // ending after the random part, a plain file where a folder is expected, and a foreign prefix.
    const Case cases[] = {
        {"Morvane5-NewRun-" + dead + "-a1B2c3", true, true},
        {"Morvane5-NewRun-" + alive + "-a1B2c3", true, false},
        {"Morvane5-NewRun-" + dead + "-a1B2c3.gep", true, false},
        {"Morvane5-NewRun-" + dead + "-x9Y8z7", false, false},
        {"Someone-NewRun-" + dead + "-a1B2c3", true, false},
    };
    for (const Case& c : cases) {
        const QString path = folder.filePath(c.name);
        if (!c.isFolder) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(path));
        // The folders are filled so that the clean-up has to delete their contents too; a plain
        // rmdir fails on a folder that is not empty.
        for (const char* name : {"Run.gep.part", "Run.gep.part-journal"}) {
            QFile file(QDir(path).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("left over");
        }
    }
    {
        TemporaryFolderOverride temp(folder.path());
        Mrvn5Control_RemoveStaleFiles();
    }
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder.filePath(c.name)), !c.removed) << c.name.toStdString();
}
