#include "library/history/BatchTester.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "library/runner/BridgeEngine.h"
#include "library/runner/EvolveFFTSeries.h"
#include "library/runner/StatsCalculations.h"
#include "platform/engine/CustomFitnessProvider.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/Evaluator.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace history {

namespace {

constexpr double kNonFinite = -1;   // what a statistic that is not a number becomes
constexpr long kRecordBatch = 4096; // records counted before the shared counter moves

// What a worker needs of one model, read on the caller's thread.
struct Job {
    std::vector<int> Chromosome;
    std::vector<double> Constants;
    engine::ModelStructure Structure;
    std::vector<double> Statistics;
    long Result = 0;
};

Job MakeJob(const IModel& model, long engineKind)
{
    Job job;
    job.Chromosome = model.Chromosome();
    if (runner::enginekind::HasConstants(engineKind))
        job.Constants = model.Constants();
    job.Structure.Genes = static_cast<int>(model.Genes());
    job.Structure.Head = static_cast<int>(model.HeadSize());
    job.Structure.LinkingFunction = static_cast<int>(model.LinkingFunction());
    job.Structure.ConstantsPerGene = static_cast<int>(model.ConstantsPerGene());
    if (model.RoundingThreshold() > IModel::kThresholdRecalculate)
        job.Structure.RoundingThreshold = model.RoundingThreshold();
    // A logistic model's line reads its threshold.
    job.Structure.Slope = model.Slope();
    job.Structure.Intercept = model.Intercept();
    job.Statistics.assign(runner::statid::kCount, 0.0);
    return job;
}

} // namespace

bool EngineBatchTester::TestModels(IRun& run, long dataSet, const std::vector<std::shared_ptr<IModel>>& models,
                                   const BatchCallbacks& callbacks)
{
    if (models.empty())
        return true;
    if (run.ProblemCategory() == categories::kTimeSeries && dataSet == runner::dataset::kTesting)
        return TestTimeSeries(run, models, callbacks);

    const long engineKind = run.EngineKind();
    const std::string path = run.Path().toStdString();

    std::vector<Job> jobs;
    jobs.reserve(models.size());
    for (const auto& model : models)
        jobs.push_back(MakeJob(*model, engineKind));

    const std::size_t n = jobs.size();
    std::vector<char> done(n, 0);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<bool> stop{false};
    std::atomic<long long> read{0};
    std::atomic<long long> taken{0};
    std::atomic<bool> loaded{false};
    std::atomic<long long> processed{0};
    const bool canTest = runner::enginekind::CanTest(engineKind);

    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    bool ended = false; // the worker has nothing left to do
    // The run's data are read on the worker too: on a large run the reading
    // takes seconds, and the caller's thread keeps answering meanwhile; a
    // stop ends the reading too.
    std::thread worker([&] {
        try {
            engine::Problem problem = engine::LoadProblem(
                path, true, [&] { return !stop.load(std::memory_order_relaxed); },
                [&](std::int64_t rows) { read.fetch_add(rows, std::memory_order_relaxed); },
                [&](std::int64_t rows) { taken.fetch_add(rows, std::memory_order_relaxed); });
            loaded = true;
            std::unique_ptr<engine::IUserFunctions> user = engine::MakeScriptEvaluator(problem, path);
            // Script functions keep state of their own: one thread runs them.
            engine::ThreadPool pool(user ? 1u : m_threads);
            pool.ParallelFor(n, [&](std::size_t i, unsigned) {
                Job& job = jobs[i];
                if (stop.load(std::memory_order_relaxed)) {
                    job.Result = -1;
                } else if (!canTest) {
                    job.Result = -1;
                } else {
                    // The stop reaches the test inside its long steps too:
                    // the evaluation of a large set asks before every block.
                    // A test evaluates the model on every record, then hands
                    // each record out: both halves of its work count, the
                    // blocks evaluated as they are asked for, so that the
                    // count moves while the first models are evaluated.
                    const long long rows = static_cast<long long>(
                        dataSet == runner::dataset::kTesting ? problem.Testing.Rows : problem.Training.Rows);
                    long long evaluated = 0;
                    const work::ContinueCallback goOn = [&] {
                        if (evaluated < rows) {
                            const long long more =
                                std::min<long long>(rows - evaluated, engine::Evaluator::kBlock);
                            evaluated += more;
                            processed.fetch_add(more, std::memory_order_relaxed);
                        }
                        return !stop.load(std::memory_order_relaxed);
                    };
                    long counted = 0;
                    const engine::TestRecordCallback onRecord = [&](long, double&, double&, long, long& keepGoing) {
                        if (++counted == kRecordBatch) {
                            processed.fetch_add(counted, std::memory_order_relaxed);
                            counted = 0;
                            if (stop.load(std::memory_order_relaxed))
                                keepGoing = 0;
                        }
                    };
                    job.Result = engine::TestProblem(problem, onRecord, dataSet, 0, job.Structure, job.Statistics,
                                                     job.Chromosome, job.Constants, user.get(), goOn);
                    processed.fetch_add(counted + (rows - evaluated), std::memory_order_relaxed);
                }
                for (double& v : job.Statistics)
                    if (!std::isfinite(v))
                        v = kNonFinite;
                {
                    std::lock_guard lock(mutex);
                    done[i] = 1;
                }
                ready.notify_one();
            });
        } catch (const MrvnError& e) {
            // A stop while the records were read tests no model.
            std::lock_guard lock(mutex);
            if (e.Number() != runfile::kReadStopped) {
                failure = std::current_exception();
                failed = true;
            }
            std::fill(done.begin(), done.end(), 1);
            ready.notify_one();
        } catch (...) {
            std::lock_guard lock(mutex);
            failure = std::current_exception();
            failed = true;
            std::fill(done.begin(), done.end(), 1);
            ready.notify_one();
        }
        std::lock_guard lock(mutex);
        ended = true;
        ready.notify_one();
    });
    // The callbacks below run on this thread and may throw: the worker is
    // told to stop and joined on every way out, never left running.
    struct JoinOnExit {
        std::thread& Worker;
        std::atomic<bool>& Stop;
        ~JoinOnExit()
        {
            if (Worker.joinable()) {
                Stop = true;
                Worker.join();
            }
        }
    } joinOnExit{worker, stop};

    // The records read while the data are read, then the records tested.
    bool readingTold = false; // the records read all told
    const auto report = [&] {
        // The memory is told until the first records are read: then it was
        // all taken.
        const long long readSoFar = read.load(std::memory_order_relaxed);
        if (callbacks.Taking && !readingTold && readSoFar == 0)
            callbacks.Taking(taken.load(std::memory_order_relaxed));
        if (callbacks.Reading && !readingTold) {
            const bool all = loaded.load();
            callbacks.Reading(read.load(std::memory_order_relaxed));
            readingTold = all;
            if (!all)
                return;
        }
        // Each record counted twice: evaluated and handed out.
        if (callbacks.Progress)
            callbacks.Progress(processed.load(std::memory_order_relaxed) / 2);
    };
    std::size_t next = 0;
    bool stopped = false;
    while (next < n) {
        {
            std::unique_lock lock(mutex);
            ready.wait_for(lock, std::chrono::milliseconds(25), [&] { return done[next] != 0; });
        }
        while (!stopped && next < n && !failed) {
            // A stop keeps the models delivered so far and nothing after
            // them, not even one whose test ended meanwhile.
            if (callbacks.StopRequested && callbacks.StopRequested()) {
                stopped = true;
                stop = true;
                break;
            }
            bool isDone = false;
            {
                std::lock_guard lock(mutex);
                isDone = done[next] != 0;
            }
            if (!isDone)
                break;
            if (callbacks.Done)
                callbacks.Done(next, jobs[next].Statistics, jobs[next].Result);
            ++next;
        }
        report();
        if (!stopped && next < n && callbacks.StopRequested && callbacks.StopRequested()) {
            stopped = true;
            stop = true;
        }
        if (stopped || failed)
            break;
    }
    // A stop may come while the worker still reads the data: the caller's
    // thread goes on taking its turns until the worker has ended.
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (ready.wait_for(lock, std::chrono::milliseconds(25), [&] { return ended; }))
                break;
        }
        report();
    }
    worker.join();
    if (failed)
        std::rethrow_exception(failure);
    return !stopped;
}

bool EngineBatchTester::TestTimeSeries(IRun& run, const std::vector<std::shared_ptr<IModel>>& models,
                                       const BatchCallbacks& callbacks)
{
    IModelHistory* history = run.Models();
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (callbacks.StopRequested && callbacks.StopRequested())
            return false;
        history->SetCurrentModel(models[i]);
        std::vector<double> statistics(runner::statid::kCount, 0.0);
        auto& st = statistics;
        const bool tested = runner::EvolveFFTSeries::TestTimeSeries(
            &run, st[runner::statid::kFitness], st[runner::statid::kRSquare], st[runner::statid::kMaxFitness],
            st[runner::statid::kCalcErrors], st);
        if (callbacks.Done)
            callbacks.Done(i, statistics, tested ? 0 : -1);
        if (callbacks.Progress)
            callbacks.Progress(static_cast<long long>(i + 1));
    }
    return true;
}

} // namespace history
