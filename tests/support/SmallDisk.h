#pragma once
// A real full disk for a test: the test runs once more inside a private
// mount namespace where a small memory file system is mounted on a folder,
// and fills it. The kernel then answers ENOSPC itself: nothing is simulated.
//
//   const QByteArray disk = qgetenv("MRVN_FULL_DISK_DIR");
//   if (disk.isEmpty()) {
//       testsupport::RunAgainOnASmallDisk(folder, "Suite.Name");
//       return;
//   }
//   ... testsupport::FillTheDiskOf(QString::fromLocal8Bit(disk)); ...
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include "tests/support/MissingTools.h"

namespace testsupport {

// Runs the test `name` once more, inside a private mount namespace where a
// small memory file system is mounted on a folder of `folder`, whose path
// the child reads from MRVN_FULL_DISK_DIR (needs `unshare` and user or mount
// namespaces; skipped where the system forbids them).
inline void RunAgainOnASmallDisk(const QString& folder, const char* name)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        MRVN_TOOL_MISSING() << "unshare is not installed (Debian package util-linux)";
    const QString mountPoint = QDir(folder).filePath(QStringLiteral("small disk"));
    QDir().mkpath(mountPoint);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MRVN_FULL_DISK_DIR"), mountPoint);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Exit code 77: no namespace or no mount here.
    child.start(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("mount -t tmpfs -o size=4m none \"$0\" || exit 77; exec \"$1\" "
                                         "--gtest_filter=")
                              + QLatin1String(name),
                          mountPoint, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (child.exitCode() == 77 || child.exitStatus() != QProcess::NormalExit
        || output.contains(QStringLiteral("unshare failed")))
        GTEST_SKIP() << "no private mount namespace here: " << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// Fills the disk that holds `folder`.
inline void FillTheDiskOf(const QString& folder)
{
    QFile f(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size() && f.flush()) {
    }
}

} // namespace testsupport
