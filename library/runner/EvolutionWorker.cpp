#include "library/runner/EvolutionWorker.h"

#include "platform/core/ReleaseElsewhere.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cmath>

namespace runner {

long NoChangeCounter::Generation(double bestFitness, long keepGoing)
{
    if (std::fabs(PreviousBestFitness - bestFitness) >= kTolerance) {
        Generations = 0;
        Cycles = 0;
    }
    PreviousBestFitness = bestFitness;
    if (keepGoing != 1 || !Enabled)
        return keepGoing;
    if (Generations == GenerationLimit) {
        ComplexityStop = true;
        return 0;
    }
    ++Generations;
    return keepGoing;
}

EvolutionWorker::EvolutionWorker(std::shared_ptr<IEvolutionEngine> engine, Sink deliver, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_deliver(std::move(deliver))
{}

EvolutionWorker::~EvolutionWorker()
{
    if (m_thread.joinable()) {
        Stop();
        m_thread.join();
    }
    // The engine's last run was built on its thread's own heap; freeing it
    // here would hold the window's thread while that heap shrinks.
    core::ReleaseElsewhere(std::move(m_live));
}

bool EvolutionWorker::Start(EvolveArguments arguments, NoChangeCounter counter)
{
    if (m_thread.joinable())
        return false;
    m_continue = 1;
    m_counter = counter;
    m_counter.ComplexityStop = false;
    m_runPath = arguments.RunPath;
    m_live = std::make_shared<engine::LiveRun>();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pending.clear();
        m_wakePosted = false;
        m_finished = false;
    }
    m_thread = std::thread([this, a = std::move(arguments)]() mutable { Body(std::move(a)); });
    return true;
}

void EvolutionWorker::Stop()
{
    m_continue = 0;
    if (m_thread.joinable() && m_engine)
        m_engine->InterruptCustomFitness(m_runPath);
}

void EvolutionWorker::Body(EvolveArguments arguments)
{
    // This thread is the engine's first worker and runs its serial parts
    // (reading the data, breeding the next generation) at the priority the
    // engine has when called alone; the pool's own workers run below the
    // window's thread, so the window still finds a core at once.
    // Nothing may leave a callback: the engine is told to stop instead.
    auto guarded = [this](auto&& step) {
        try {
            step();
            return true;
        } catch (...) {
            m_continue = 0;
            return false;
        }
    };
    engine::EvolveCallbacks cb;
    cb.Live = m_live;
    cb.Threads = arguments.Threads;
    cb.HeldTraining = arguments.Training.get();
    cb.HeldTesting = arguments.Testing.get();
    // STOP is seen between the programs of a generation: on a large training
    // set one generation takes long.
    cb.StopNow = [this] { return m_continue.load() == 0; };
    cb.SetTrainingTarget = [&] {
        guarded([&] {
            EvolutionEvent e;
            e.Type = EvolutionEvent::Targets;
            Post(std::move(e));
        });
    };
    cb.InitUpdateScreen = [&](engine::PopulationReport& r, long& keepGoing) {
        keepGoing = m_continue.load();
        guarded([&] {
            EvolutionEvent e;
            e.Type = EvolutionEvent::Try;
            e.Report = r;
            Post(std::move(e));
        });
    };
    cb.EvolUpdateScreen = [&](engine::PopulationReport& r, long& keepGoing) {
        keepGoing = m_continue.load();
        guarded([&] {
            keepGoing = m_counter.Generation(r.BestFitness, keepGoing);
            EvolutionEvent e;
            e.Type = EvolutionEvent::Generation;
            e.Report = r;
            Post(std::move(e));
        });
    };
    cb.InitTest = [&] {
        guarded([&] {
            EvolutionEvent e;
            e.Type = EvolutionEvent::InitTest;
            Post(std::move(e));
        });
    };
    cb.TestUpdateScreen = [&](long record, double, double, long, long& keepGoing) {
        // The validation goes on unless STOP was pressed.
        keepGoing = m_continue.load() != 0 ? 1 : 0;
        guarded([&] {
            EvolutionEvent e;
            e.Type = EvolutionEvent::TestRecord;
            e.Record = record;
            Post(std::move(e));
        });
    };
    cb.TestEnd = [&](double& fitness, double& correlation, double& maxFitness, long totalCorrect) {
        guarded([&] {
            EvolutionEvent e;
            e.Type = EvolutionEvent::TestEnd;
            e.Fitness = fitness;
            e.Correlation = correlation;
            e.MaxFitness = maxFitness;
            e.TotalCorrect = totalCorrect;
            Post(std::move(e));
        });
    };

    EvolutionEvent done;
    done.Type = EvolutionEvent::Finished;
    // The models come over in memory: no text file between the engine and
    // the run's history.
    // The run's save writes their outputs (a million values a model on a
    // large run): the copy it needs is made here, not on the window's thread.
    cb.TakeModels = [&done](std::vector<runfile::StoredModel>& models) {
        done.OutputCopies.clear();
        done.OutputCopies.reserve(models.size());
        for (const runfile::StoredModel& model : models)
            done.OutputCopies.push_back(model.Results);
        done.Models = std::move(models);
    };
    try {
        done.Code = m_engine->EvolveMainFF(cb, arguments, done.ResultCount);
        done.Message = m_engine->LastResultMessage();
    } catch (const std::exception& e) {
        done.Code = engine::result::kCallbackFailed;
        done.Message = e.what();
    } catch (...) {
        done.Code = engine::result::kCallbackFailed;
    }
    done.Counter = m_counter;
    Post(std::move(done));
}

void EvolutionWorker::Post(EvolutionEvent event)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only the newest record of a validation matters to the screen.
        if (event.Type == EvolutionEvent::TestRecord && !m_pending.empty()
            && m_pending.back().Type == EvolutionEvent::TestRecord)
            m_pending.back() = std::move(event);
        else
            m_pending.push_back(std::move(event));
        if (!m_wakePosted) {
            m_wakePosted = true;
            wake = true;
        }
    }
    if (wake)
        QMetaObject::invokeMethod(this, &EvolutionWorker::Drain, Qt::QueuedConnection);
}

void EvolutionWorker::Drain()
{
    std::vector<EvolutionEvent> batch;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        batch.swap(m_pending);
        m_wakePosted = false;
    }
    if (batch.empty())
        return;
    const bool finished = batch.back().Type == EvolutionEvent::Finished;
    if (finished && m_thread.joinable())
        m_thread.join();
    if (finished)
        m_finished = true;
    if (m_deliver)
        m_deliver(batch);
}

void EvolutionWorker::Wait()
{
    auto idle = [this] {
        std::lock_guard<std::mutex> guard(m_lock);
        return !m_thread.joinable() && m_pending.empty();
    };
    while (!idle()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
}

} // namespace runner
