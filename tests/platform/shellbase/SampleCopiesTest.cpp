/*
 * Checks how shipped samples are copied to a user folder so that the user's work is kept apart
 * from the originals. The fixture builds a small application folder with one sample and one data
 * file, and sends user copies elsewhere through an environment variable. UserPathFor makes the
 * ordinary copy, UserCopyChanged compares it with the sample, and FreshCopyFor finds a numbered
 * name beside it. The tests then compare file contents, since the content decides which copy may
 * be used again.
 */
#include "platform/shellbase/SampleCopies.h"

#include "platform/shellbase/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixture has the same name as the class under test, so the tests must write
// shellbase::SampleCopies in full.
class SampleCopies : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("app/samples/data")));
        const QString app = m_dir.filePath(QStringLiteral("app"));
        m_paths = std::make_unique<shellbase::AppPaths>(app, app, m_dir.path());
        m_sample = m_dir.filePath(QStringLiteral("app/samples/Iris.gep"));
        Write(m_sample, "as shipped");
        Write(m_dir.filePath(QStringLiteral("app/samples/data/iris.csv")), "a,b\n1,2\n");
        // The final slash is kept so that a file name can be appended directly. The folder itself
        // is not created here.
        m_user = m_dir.filePath(QStringLiteral("mine")) + QLatin1Char('/');
        // The variable applies to the whole process, so TearDown removes it to keep later tests
        // from using this folder.
        qputenv("MRVN_SAMPLES_DIR", m_user.toUtf8());
    }
    void TearDown() override { qunsetenv("MRVN_SAMPLES_DIR"); }

    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<shellbase::AppPaths> m_paths;
    QString m_sample;
    QString m_user;
};

TEST_F(SampleCopies, TheUsersCopyIsChangedOnlyOnceItDiffersFromTheSample)
{
    EXPECT_FALSE(shellbase::SampleCopies::UserCopyChanged(m_sample, *m_paths)) << "no copy yet";
    // Asking for the path also creates the copy, together with the data file the sample may need,
    // as the next checks show.
    const QString copy = shellbase::SampleCopies::UserPathFor(m_sample, *m_paths);
    ASSERT_EQ(copy.toStdString(), (m_user + QStringLiteral("Iris.gep")).toStdString());
    EXPECT_EQ(Read(copy), QByteArray("as shipped"));
    EXPECT_TRUE(QFileInfo::exists(m_user + QStringLiteral("data/iris.csv")));
    EXPECT_FALSE(shellbase::SampleCopies::UserCopyChanged(m_sample, *m_paths));
    Write(copy, "saved by the user");
    EXPECT_TRUE(shellbase::SampleCopies::UserCopyChanged(m_sample, *m_paths));
    // A file that is no shipped sample is never a changed copy.
    EXPECT_FALSE(shellbase::SampleCopies::UserCopyChanged(copy, *m_paths));
}

// A fresh copy goes beside the user's copy, which stays as it is: the first
// numbered name that is free, or that still holds the sample as shipped and
// is not open.
TEST_F(SampleCopies, AFreshCopyNeverTakesAChangedOrOpenCopy)
{
    const QString copy = shellbase::SampleCopies::UserPathFor(m_sample, *m_paths);
    Write(copy, "saved by the user");
    const QString second = m_user + QStringLiteral("Iris 2.gep");
    const QString third = m_user + QStringLiteral("Iris 3.gep");
    // Stands in for the question whether a document is open and answers no for each path.
    const auto none = [](const QString&) { return false; };

    EXPECT_EQ(shellbase::SampleCopies::FreshCopyFor(m_sample, *m_paths, none), second) << "a free name";
    EXPECT_EQ(Read(second), QByteArray("as shipped"));
    EXPECT_EQ(shellbase::SampleCopies::FreshCopyFor(m_sample, *m_paths, none), second) << "unchanged: used again";
    // "Iris 2.gep" still holds the shipped content, so being reported as open is the only reason
    // to move on to "Iris 3.gep".
    EXPECT_EQ(shellbase::SampleCopies::FreshCopyFor(m_sample, *m_paths,
                                                    [&](const QString& path) { return path == second; }),
              third)
        << "open: the next name";
    Write(second, "changed too");
    // Nothing is open now, but the second copy has new content. The third was created by the call
    // before and is still as shipped, so it is used again instead of a fourth being made.
    EXPECT_EQ(shellbase::SampleCopies::FreshCopyFor(m_sample, *m_paths, none), third) << "changed: passed over";
    EXPECT_EQ(Read(copy), QByteArray("saved by the user"));
    EXPECT_EQ(Read(second), QByteArray("changed too"));
    EXPECT_EQ(Read(m_sample), QByteArray("as shipped"));

    // Any other path comes back as it is.
    EXPECT_EQ(shellbase::SampleCopies::FreshCopyFor(copy, *m_paths, none), copy);
}

} // namespace
