#pragma once
// A loaded machine for the benchmarks: another program keeping every core
// busy at normal priority. The load is a process of its own (the benchmark
// started again with kBusyLoadArgument), so what getrusage(RUSAGE_SELF)
// reads is the benchmark's own threads' processor, without the load's. It
// stays in the benchmark's session, and so in its scheduling group: its
// threads compete with the engine's and the window's one for one, as the
// threads of a program started beside it from the same desktop session.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace benchruns {

inline constexpr const char* kBusyLoadArgument = "--busy-load-process=";

inline unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// In the load process: a spinning thread on every core until the benchmark
// that started it ends (or kills it).
[[noreturn]] inline void SpinEveryCore(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(0); // the benchmark ended before the line above
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < Cores(); ++i)
        threads.emplace_back([] {
            volatile double x = 1.0;
            for (;;)
                x = x * 1.0000001 + 1e-9;
        });
    volatile double x = 1.0;
    for (;;)
        x = x * 1.0000001 + 1e-9;
}

// First thing in a benchmark's main: the load process never returns from it.
inline void RunBusyLoadIfAsked(int argc, char** argv)
{
    const std::size_t length = std::strlen(kBusyLoadArgument);
    if (argc == 2 && std::strncmp(argv[1], kBusyLoadArgument, length) == 0)
        SpinEveryCore(static_cast<pid_t>(std::atol(argv[1] + length)));
}

// The load while it lives: the benchmark's program started again as the
// load process, at the benchmark's priority.
class BusyLoad final {
public:
    BusyLoad()
    {
        std::string self = "/proc/self/exe";
        std::string argument = kBusyLoadArgument + std::to_string(getpid());
        char* argv[] = {self.data(), argument.data(), nullptr};
        if (posix_spawn(&m_pid, self.c_str(), nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    ~BusyLoad()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    bool Started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

} // namespace benchruns
