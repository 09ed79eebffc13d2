// How long this machine keeps a waiting thread from waking up, whatever the
// program: a thread that only waits 5 ms at a time in poll(), as a window's
// thread waits for its next event, and notes each wait that lasts longer.
// It runs beside nothing, beside another thread of its process that fills
// and frees large blocks of memory (as a worker reading a million records
// does), and with every core kept busy by another program, with and without
// that thread. Gaps the program's own window shows under the same
// conditions are bounded below by what this one shows.
//
//   bench_platform [seconds per case=60] [block MB=64]
#include "bench/support/BusyLoad.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <poll.h>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

enum class Memory {
    None,       // no other thread
    FreshBlocks, // blocks allocated, filled and freed in turn (each one new pages from the system)
    SameBlock,  // one block filled again and again (no new pages)
};

struct Figures {
    double Worst = 0.0, WorstUser = 0.0, WorstSystem = 0.0;
    long Over50 = 0, Over100 = 0, Waits = 0;
};

Figures Probe(double seconds, Memory memory, std::size_t blockBytes)
{
    std::atomic<bool> run{true};
    std::thread worker;
    if (memory != Memory::None)
        worker = std::thread([&] {
            if (memory == Memory::SameBlock) {
                std::unique_ptr<char[]> block(new char[blockBytes]);
                for (char value = 1; run; ++value)
                    std::memset(block.get(), value, blockBytes);
                return;
            }
            for (char value = 1; run; ++value) {
                std::unique_ptr<char[]> block(new char[blockBytes]);
                std::memset(block.get(), value, blockBytes);
            }
        });
    Figures figures;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    while (last < end) {
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        poll(nullptr, 0, 5);
        getrusage(RUSAGE_THREAD, &after);
        const auto now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        ++figures.Waits;
        figures.Over50 += gap > 50.0;
        figures.Over100 += gap > 100.0;
        if (gap > figures.Worst) {
            figures.Worst = gap;
            figures.WorstUser = Ms(after.ru_utime) - Ms(before.ru_utime);
            figures.WorstSystem = Ms(after.ru_stime) - Ms(before.ru_stime);
        }
    }
    run = false;
    if (worker.joinable())
        worker.join();
    return figures;
}

void Print(const char* name, const Figures& f)
{
    std::printf("  %-58s worst wait %6.0f ms (charged %3.0f ms user, %3.0f ms system in it); over 50 ms %3ld, over "
                "100 ms %3ld of %ld waits\n",
                name, f.Worst, f.WorstUser, f.WorstSystem, f.Over50, f.Over100, f.Waits);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    benchruns::RunBusyLoadIfAsked(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;
    const std::size_t blockBytes = static_cast<std::size_t>(argc > 2 ? std::max(1L, std::atol(argv[2])) : 64L) << 20;
    std::printf("a thread waiting 5 ms at a time, %.0f s a case; blocks of %zu MB; %u cores\n", seconds,
                blockBytes >> 20, benchruns::Cores());
    Print("quiet machine", Probe(seconds, Memory::None, blockBytes));
    Print("quiet machine, fresh blocks filled beside it", Probe(seconds, Memory::FreshBlocks, blockBytes));
    benchruns::BusyLoad load;
    if (!load.Started()) {
        std::printf("(the load could not be started)\n");
        return 1;
    }
    std::printf("every core kept busy by another program (a spinning thread each)\n");
    Print("busy machine", Probe(seconds, Memory::None, blockBytes));
    Print("busy machine, one block filled again and again beside it", Probe(seconds, Memory::SameBlock, blockBytes));
    Print("busy machine, fresh blocks filled beside it", Probe(seconds, Memory::FreshBlocks, blockBytes));
    return 0;
}
