/*
 * Checks the file helpers against real files on disk: temporary files, text reading and writing,
 * replacing a file as a whole, path splitting and special folders. Tests that need a folder make
 * their own QTemporaryDir, which is deleted when the test ends, while files from the temp-file
 * helpers are removed by hand. Results are mostly read back through ReadAll, so a write is judged
 * without the helpers' own reading functions.
 */
#include "library/foundation/FileHelpers.h"

#include "interfaces/IAppPaths.h"
#include "interfaces/MrvnError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using foundation::FileHelpers;

// Reads without text mode, so "\r\n" comes back unchanged. The text "<missing>" keeps a file that
// can't be opened apart from an empty one.
QString ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

TEST(FileHelpers, TempFilesAreCreatedAtOnceAndNeverShared)
{
    const QString first = FileHelpers::GetTempFileName();
    const QString second = FileHelpers::GetTempFilePath();
    EXPECT_NE(first, second);
    // Both functions must leave an empty file behind, not just hand out a free name. The caller
    // owns that file, hence the removal at the end of the loop.
    for (const QString& path : {first, second}) {
        const QFileInfo info(path);
        EXPECT_TRUE(info.isFile()) << path.toStdString();
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(info.fileName().startsWith("ZEB"));
        EXPECT_TRUE(info.fileName().endsWith(".tmp"));
        EXPECT_FALSE(info.permission(QFileDevice::ReadOther));
        QFile::remove(path);
    }
    const QString written = FileHelpers::WriteTempFile("payload");
    EXPECT_EQ(ReadAll(written), "payload");
    QFile::remove(written);
}

TEST(FileHelpers, AWrittenTempFileStaysPrivateUnderAnOpenMask)
{
    // With the usual mask a file made again by its name would be readable by
    // everyone; the one made at creation is the user's alone.
    const mode_t before = ::umask(022);
    // The mask belongs to the whole process, so it is put back before any check can leave the
    // test. With 022 a file asked for as 0666 would become 0644, which the permission checks below
    // would catch.
    const QString written = FileHelpers::WriteTempFile("secret");
    ::umask(before);
    const QFileInfo info(written);
    EXPECT_EQ(ReadAll(written), "secret");
    EXPECT_FALSE(info.permission(QFileDevice::ReadOther));
    EXPECT_FALSE(info.permission(QFileDevice::ReadGroup));
    QFile::remove(written);
}

TEST(FileHelpers, WriteAndReadText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    FileHelpers::WriteTextFile("first\nsecond\r\nthird", path, false);
    EXPECT_EQ(ReadAll(path), "first\nsecond\r\nthird");
    // The first line keeps its line break.
    EXPECT_EQ(FileHelpers::ReadFirstLine(path), "first\n");
    // ReadLines ends each line with "\n" whatever the file had: the "\r\n" after "second" is
    // turned into "\n", and in the next check "third" gains a break it lacks on disk. Asking for
    // 10 lines of a three-line file just gives the three.
    EXPECT_EQ(FileHelpers::ReadLines(path, 2), "first\nsecond\n");
    EXPECT_EQ(FileHelpers::ReadLines(path, 10), "first\nsecond\nthird\n");
    EXPECT_EQ(FileHelpers::ReadAllText(path), "first\nsecond\r\nthird");

    // Empty text still replaces the content: the file stays and its length becomes zero.
    FileHelpers::WriteTextFile("", path, false);
    EXPECT_EQ(ReadAll(path), "");
    FileHelpers::WriteTextFile("new", dir.filePath("b.txt"), true);
    EXPECT_EQ(ReadAll(dir.filePath("b.txt")), "new");
    // Missing folders are not created; the failure comes as an exception, whereas SaveTextFile
    // below returns false with an error text.
    EXPECT_THROW(FileHelpers::WriteTextFile("x", dir.filePath("no/such/folder.txt"), false), MrvnError);
}

TEST(FileHelpers, SaveTextFileReplacesTheFileWithUtf8OrSaysWhyNot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.txt");
    // The old text is longer than the new one, so any of it left behind the new end would show in
    // the comparison.
    FileHelpers::WriteTextFile("a longer old text", path, false);
    QString error;
    ASSERT_TRUE(FileHelpers::SaveTextFile(path, QString::fromUtf8("r\u00b2 = 0.5\n"), error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), QString::fromUtf8("r\u00b2 = 0.5\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"saved.txt"}) << "no temporary file is left";

    // A writer that fails half way leaves the old file whole.
    const auto halfWay = [](QIODevice& file) {
        // Some bytes are written before the error text is returned. That non-empty text makes
        // SaveFile give up and is handed on unchanged in `error`.
        file.write("partial");
        return QStringLiteral("the data ran out");
    };
    EXPECT_FALSE(FileHelpers::SaveFile(path, halfWay, error));
    EXPECT_EQ(error, QStringLiteral("the data ran out"));
    EXPECT_EQ(ReadAll(path), QString::fromUtf8("r\u00b2 = 0.5\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"saved.txt"});

    const QString nowhere = dir.filePath("no/such/folder.txt");
    EXPECT_FALSE(FileHelpers::SaveTextFile(nowhere, "x", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST(FileHelpers, MissingFilesReadAsEmpty)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.txt");
    EXPECT_EQ(FileHelpers::ReadFirstLine(missing), "");
    EXPECT_EQ(FileHelpers::ReadAllText(missing), "");
    // The output text is set beforehand to show that a failed read leaves it as it was.
    QString text = "untouched";
    EXPECT_FALSE(FileHelpers::TryReadFile(missing, text));
    EXPECT_EQ(text, "untouched");
    int error = 0;
    EXPECT_EQ(FileHelpers::ReadBinaryFile(missing, error), "");
    EXPECT_NE(error, 0);
    EXPECT_FALSE(FileHelpers::FileExists(missing));
    // An existing folder does not count as a file, nor does an empty path.
    EXPECT_FALSE(FileHelpers::FileExists(dir.path()));
    EXPECT_FALSE(FileHelpers::FileExists(""));
}

TEST(FileHelpers, SplitsPaths)
{
    // The directory keeps its closing slash, so directory and file name joined give the path
    // again. A bare name has an empty directory, and a path ending in a slash has an empty file
    // name.
    EXPECT_EQ(FileHelpers::GetDirectory("Iris.gep"), "");
    EXPECT_EQ(FileHelpers::GetDirectory("/home/u/Iris.gep"), "/home/u/");
    EXPECT_EQ(FileHelpers::GetFileName("/home/u/"), "");
    EXPECT_EQ(FileHelpers::GetFileName("Iris.gep"), "Iris.gep");
    // Backslashes separate folders too, whatever platform the test runs on.
    EXPECT_EQ(FileHelpers::GetFileName("C:\\Runs\\Iris.gep"), "Iris.gep");
}

TEST(FileHelpers, SpecialFolders)
{
    EXPECT_FALSE(FileHelpers::GetSpecialFolder(28).isEmpty());
    try {
        FileHelpers::GetSpecialFolder(12345);
        FAIL() << "an unknown folder number gave a path";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 513);
        EXPECT_EQ(e.Source(), "SpecialFolder");
        EXPECT_EQ(e.Description(), "The folder path could not be detected");
    }
    EXPECT_TRUE(FileHelpers::GetAppPaths().AppPath().endsWith('/'));
    // Both calls must return the same object, not two equal ones.
    EXPECT_EQ(&FileHelpers::GetAppPaths(), &FileHelpers::GetAppPaths());
}

} // namespace
