// A data-preparation operation whose process is killed (SIGKILL) in the middle
// of its work on a run of 100,000 records leaves a run file that opens, through
// the program's own opening, with its data as they were before or as the
// finished operation leaves them: never anything between. Killed once its work
// is committed and before the tables it replaced are dropped, the file holds
// those tables beside the new ones: the run opens as the finished operation
// leaves it, without them.
#include "DataFileFixture.h"
#include "RunContent.h"
#include "tests/support/ChildWork.h"

#include "platform/core/runfile/ReplacedTables.h"
#include "platform/datalib/Classes.h"
#include "platform/datalib/Normalize.h"
#include "platform/datalib/Partition.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using datalibtest::DataFile;
using datalibtest::Content;
using datalibtest::OpenedContent;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTrainingRecords = 80000;
constexpr int kValidationRecords = 20000;
constexpr int kColumns = 10;

// An operation on the run file at a path, reporting its progress.
using Operation = std::function<long(const std::string& path, const datalib::ProgressCallback& progress)>;

struct Case {
    const char* Name;
    Operation Run;
    // Whether it replaces tables of the run (a first normalisation keeps
    // the old tables as their Backup twins).
    bool Replaces;
};

const Case kOperations[] = {
    {"normalising",
     [](const std::string& path, const datalib::ProgressCallback& progress) {
         return datalib::NormalizeDataSets(progress, {}, path, datalib::normalization::kStandardize, true, 0, 1);
     },
     false},
    {"partitioning",
     [](const std::string& path, const datalib::ProgressCallback& progress) {
         return datalib::PartitionDataSets(path, 60000, 40000, datalib::kRandomShuffle, 7, progress, {});
     },
     true},
    {"discretising",
     [](const std::string& path, const datalib::ProgressCallback& progress) {
         return datalib::ChangeDiscretization(path, datalib::kMedian, 0.0, progress, {});
     },
     true},
};

// The tables set aside in the file at `path`, read as it is.
std::vector<std::string> SetAside(const std::string& path)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
    return runfile::ReplacedTables(db);
}

// How the parent stops the child: when the child reports its `progressCall`-th
// progress (the child then waits inside the operation), or when `afterMs` have
// passed since it started.
struct KillPoint {
    int ProgressCall = 0;
    double AfterMs = 0;
};

// The child's side: the operation numbered in kOperations on the file, its
// progress told through the descriptor given; at the progress call given it
// says so and waits there to be killed.
const bool kChildWorkRegistered =
    testsupport::ChildWork::Register("killed-prep", [](const std::vector<std::string>& arguments) {
        if (arguments.size() != 5)
            return 2;
        const std::size_t operation = std::stoul(arguments[0]);
        const int progressCall = std::stoi(arguments[1]);
        const int marks = std::stoi(arguments[2]);
        ::setenv("TMPDIR", arguments[4].c_str(), 1);
        int calls = 0;
        const char go = 'g';
        (void)!::write(marks, &go, 1);
        kOperations[operation].Run(arguments[3], [&](double) {
            if (++calls == progressCall) {
                const char here = 'p';
                (void)!::write(marks, &here, 1);
                for (;;)
                    ::pause();
            }
        });
        return 0;
    });

// Runs the operation on the file in a child process and kills the child at
// the point given. True when the child was killed, false when it ended first.
// The child keeps its temporary files in `scratch` (a killed process cannot
// remove its own), so the test removes them with its folder.
bool RunAndKill(std::size_t operation, const std::string& path, const KillPoint& point, const std::string& scratch)
{
    int pipeFds[2];
    if (!testsupport::ChildWork::OpenPipe(pipeFds)) {
        ADD_FAILURE() << "no pipe";
        return false;
    }
    const pid_t child = testsupport::ChildWork::Start(
        "killed-prep", {std::to_string(operation), std::to_string(point.ProgressCall), std::to_string(pipeFds[1]),
                        path, scratch});
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        ADD_FAILURE() << "the child did not start";
        return false;
    }
    char mark = 0;
    EXPECT_EQ(1, ::read(pipeFds[0], &mark, 1));
    if (point.ProgressCall > 0)
        (void)!::read(pipeFds[0], &mark, 1); // the child waits in its progress call (or has ended)
    else
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(point.AfterMs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class KilledPrepTest : public DataFile {
protected:
    // The run: ten columns of varied values, 80,000 training records and
    // 20,000 validation ones.
    void MakeLargeRun()
    {
        std::mt19937_64 rng(11);
        std::normal_distribution<double> value(50.0, 20.0);
        auto rows = [&](int count) {
            std::vector<std::vector<double>> r(static_cast<std::size_t>(count), std::vector<double>(kColumns));
            for (auto& row : r)
                for (double& v : row)
                    v = value(rng);
            return r;
        };
        Make(rows(kTrainingRecords), rows(kValidationRecords));
    }
};

TEST_F(KilledPrepTest, AKilledOperationLeavesTheRunAsBeforeOrAsAfterNeverBetween)
{
    MakeLargeRun();
    const std::string original = (m_dir / "original.gep").string();
    fs::copy_file(m_path, original);
    const std::string before = Content(original);
    const fs::path scratch = m_dir / "scratch";
    fs::create_directories(scratch);

    for (std::size_t number = 0; number < std::size(kOperations); ++number) {
        const Case& op = kOperations[number];
        SCOPED_TRACE(op.Name);
        // The finished operation: what "after" holds, its progress calls
        // and its time.
        const std::string finished = (m_dir / "finished.gep").string();
        fs::copy_file(original, finished, fs::copy_options::overwrite_existing);
        int calls = 0;
        const auto start = Clock::now();
        ASSERT_EQ(datalib::kSuccess, op.Run(finished, [&](double) { ++calls; }));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const std::string after = Content(finished);
        ASSERT_NE(before, after);
        ASSERT_GT(calls, 1);

        // Inside its steps (the child waits there), at its last progress
        // call (the work is committed then, the old tables not dropped yet),
        // and at moments of its run that may fall anywhere, the commit
        // included.
        const KillPoint points[] = {
            {1, 0}, {calls / 2, 0}, {calls - 1, 0}, {calls, 0}, {0, ms * 0.5}, {0, ms * 0.95},
        };
        int killed = 0, unchanged = 0;
        for (const KillPoint& point : points) {
            SCOPED_TRACE(point.ProgressCall > 0 ? "at progress call " + std::to_string(point.ProgressCall)
                                                : "after " + std::to_string(point.AfterMs) + " ms");
            fs::copy_file(original, m_path, fs::copy_options::overwrite_existing);
            fs::remove(m_path + "-journal");
            killed += RunAndKill(number, m_path, point, scratch.string()) ? 1 : 0;
            if (point.ProgressCall == calls) {
                EXPECT_EQ(op.Replaces, !SetAside(m_path).empty()) << "killed once committed, the old tables were "
                                                                     "not left to drop";
            }
            const std::string opened = OpenedContent(m_path);
            EXPECT_TRUE(opened == before || opened == after) << "the run holds neither its old nor its new data";
            unchanged += opened == before ? 1 : 0;
            if (point.ProgressCall == 1) {
                EXPECT_EQ(before, opened) << "killed at its first step, the operation changed the run";
            }
            if (point.ProgressCall == calls) {
                EXPECT_EQ(after, opened) << "killed once committed, the run does not open as the operation left it";
            }
        }
        EXPECT_GE(killed, 3) << "the operation ended before it could be killed";
        EXPECT_GE(unchanged, 1);
    }
    // What the killed children left behind is in the test's own folder.
    EXPECT_FALSE(fs::is_empty(scratch));
}

} // namespace
