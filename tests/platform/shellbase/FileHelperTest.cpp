/*
 * Checks how paths are split, which paths count as files, how temporary files are made and how the
 * program's folders are spelled. The splitting cases work on text alone, while the file checks use
 * real files in temporary folders. The folder checks use one object with given paths and then the
 * process-wide instance, which must lead to the real configuration file.
 */
#include "platform/shellbase/FileHelper.h"

#include "platform/shellbase/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FileHelper, SplitsPaths)
{
    shellbase::FileHelper helper;
    // Folder and name together give the path back, as in "/home/u/runs/" plus "Iris.gep", so the
    // folder keeps its last separator. The extension is what follows the last dot of the name
    // alone: "archive.tar.gz" gives "gz", while the dot in "/a.b/noext" belongs to the folder and
    // gives nothing.
    const struct {
        const char* path;
        const char* name;
        const char* folder;
        const char* extension;
    } cases[] = {
        {"/home/u/runs/Iris.gep", "Iris.gep", "/home/u/runs/", "gep"},
        {"Iris.GEP", "Iris.GEP", "", "GEP"},
        {"/home/u/runs/", "", "/home/u/runs/", ""},
        {"/home/u/archive.tar.gz", "archive.tar.gz", "/home/u/", "gz"},
        {"C:\\Runs\\Old.gep", "Old.gep", "C:\\Runs\\", "gep"},
        {"/a.b/noext", "noext", "/a.b/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helper.FileName(c.path), c.name) << c.path;
        EXPECT_EQ(helper.FolderName(c.path), c.folder) << c.path;
        EXPECT_EQ(helper.Extension(c.path), c.extension) << c.path;
    }
}

TEST(FileHelper, FileExistsIsFalseForFoldersAndEmptyPaths)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    shellbase::FileHelper helper;
    EXPECT_TRUE(helper.FileExists(file.fileName()));
    EXPECT_FALSE(helper.FileExists(dir.path()));
    EXPECT_FALSE(helper.FileExists(""));
    EXPECT_FALSE(helper.FileExists(dir.filePath("none.txt")));
}

TEST(FileHelper, TempPathCreatesADistinctPrivateFile)
{
    shellbase::FileHelper helper;
    // The call creates the file as well as naming it, so the test has to remove both files at the
    // end.
    const QString first = helper.TempPath();
    const QString second = helper.TempPath();
    EXPECT_NE(first, second);
    const QFileInfo info(first);
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.size(), 0);
    EXPECT_TRUE(info.fileName().startsWith("ZEB"));
    // Only the owner may read or write it.
    EXPECT_FALSE(info.permission(QFileDevice::ReadOther));
    EXPECT_FALSE(info.permission(QFileDevice::WriteGroup));
    QFile::remove(first);
    QFile::remove(second);
}

TEST(AppPaths, EveryFolderEndsWithASeparator)
{
    // The first and third folders come without a final slash and the second with one, so a slash
    // must be added where it is missing but not doubled.
    shellbase::AppPaths paths("/opt/morvane", "/opt/morvane/", "/tmp/logs");
    EXPECT_EQ(paths.AppPath(), "/opt/morvane/");
    EXPECT_EQ(paths.DataPath(), "/opt/morvane/");
    EXPECT_EQ(paths.LogPath(), "/tmp/logs/");
    EXPECT_EQ(paths.FolderPath("grammars"), "/opt/morvane/grammars/");
    const shellbase::AppPaths& process = shellbase::AppPaths::Instance();
    for (const QString& p : {process.AppPath(), process.DataPath(), process.LogPath(), process.FolderPath("samples")})
        EXPECT_TRUE(p.endsWith('/')) << p.toStdString();
    // The tests find the program's data files through MRVN_BIN_DIR.
    EXPECT_TRUE(QFileInfo::exists(process.FolderPath("config") + "Morvane5.config.xml"));
}

} // namespace
