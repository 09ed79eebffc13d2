#include "platform/wizard/NewRunBuilder.h"

#include "interfaces/MrvnError.h"
#include "tests/platform/wizard/WizardTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

using namespace wizard;

namespace {

// The address space the process uses now, in bytes (from /proc).
[[maybe_unused]] long long AddressSpace()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoll(line.substr(7)) * 1024;
    return 0;
}

} // namespace

TEST(NewRunBuilder, RunningOutOfMemoryIsAMessage)
{
#if defined(__SANITIZE_ADDRESS__) || defined(MRVN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
    // 40 MB of eight numbers a record need about 170 MB as columns of
    // doubles: more than a child process limited to 100 MB more than it has.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray record = "1,2,3,4,5,6,7,8\n";
        QByteArray block;
        for (int i = 0; i < 65536; ++i)
            block += record;
        for (int i = 0; i < 40; ++i)
            file.write(block);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{static_cast<rlim_t>(AddressSpace() + 100LL * 1024 * 1024),
                           static_cast<rlim_t>(AddressSpace() + 100LL * 1024 * 1024)};
        setrlimit(RLIMIT_AS, &limit);
        try {
            NewRunBuilder builder;
            builder.LoadFile(path);
            _exit(3); // read in spite of the limit: the test proves nothing
        } catch (const MrvnError& e) {
            _exit(e.Description().find("not enough memory") != std::string::npos ? 0 : 2);
        } catch (...) {
            _exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another exception, 2: another message, 3: no shortage";
#endif
}
