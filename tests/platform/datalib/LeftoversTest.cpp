#include "DataFileFixture.h"

#include "platform/datalib/WorkFile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

// What a piece of work leaves behind is let go of on a thread of its own:
// its connections are closed and its scratch files removed once it has
// ended, and a connection still in a transaction is closed at once.
namespace {

using namespace datalib::workfile;

class LetGo : public datalibtest::DataFile {};

// How many descriptors of this process are open on the file at `path`.
int OpenDescriptors(const std::string& path)
{
    std::error_code error;
    const auto target = std::filesystem::canonical(path, error);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == target)
            ++count;
    }
    return count;
}

TEST_F(LetGo, AConnectionLetGoAfterItsTransactionIsClosedOnceSettledAndKeepsItsChanges)
{
    Make({{1, 0}, {2, 1}});
    SettleLeftovers();
    ASSERT_EQ(0, OpenDescriptors(m_path));
    {
        LaterClosed connection(m_path, runfile::SqliteDb::Mode::ReadWrite);
        runfile::SqliteTransaction transaction(connection.Db());
        connection.Db().Exec("UPDATE TrainingSet SET d0 = 5 WHERE row = 1");
        transaction.Commit();
    }
    SettleLeftovers();
    EXPECT_EQ(0, OpenDescriptors(m_path)) << "the connection let go was not closed";
    EXPECT_EQ(Column("TrainingSet", 0), (std::vector<double>{5, 2}));
}

// A connection whose transaction is still open is not handed over: it is
// closed, and the transaction rolled back, before the object is gone, so
// another connection writes to the file at once and reads it as it was.
TEST_F(LetGo, AConnectionLetGoInATransactionIsRolledBackAtOnce)
{
    Make({{1, 0}, {2, 1}});
    const std::string before = Bytes();
    {
        LaterClosed connection(m_path, runfile::SqliteDb::Mode::ReadWrite);
        connection.Db().Begin();
        connection.Db().Exec("UPDATE TrainingSet SET d0 = 5 WHERE row = 1");
    }
    EXPECT_EQ(0, OpenDescriptors(m_path));
    EXPECT_TRUE(before == Bytes()) << "the transaction was not rolled back";
    EXPECT_FALSE(std::filesystem::exists(m_path + "-journal"));
}

TEST_F(LetGo, FilesLetGoAreRemovedOnceSettled)
{
    const std::filesystem::path folder = m_dir / "parts";
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (const char* name : {"part0.db", "part1.db"}) {
        files.push_back((folder / name).string());
        std::ofstream(files.back()) << "scratch";
    }
    RemoveLater(files, folder.string());
    SettleLeftovers();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace
