#include "library/runner/ScriptUserFunctions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <limits>

#include "library/functions/ScriptStorage.h"
#include "library/runner/ScriptCustomFitness.h"
#include "platform/engine/CustomFitness.h"

namespace runner {
namespace {

// Registered when the control library is loaded.
const bool kRegistered = (ScriptUserFunctions::Register(), true);

// The DDF cache's shards and the numbers each one holds.
constexpr std::size_t kDdfShards = 16;
constexpr std::size_t kDdfShardValues = ScriptUserFunctions::kDdfCacheBytes / kDdfShards / sizeof(double);

} // namespace

struct ScriptUserFunctions::Slot {
    script::ScriptEngine Engine{std::chrono::milliseconds(kUserFunctionTimeoutMs)};
    bool Tried = false;
    bool Ready = false;
    long LimitMs = kUserFunctionTimeoutMs;
    std::vector<double> Rows; // a UDF's records, row after row
    // The DDF steps of a batch that go to the script, kept from one batch
    // to the next to reuse their storage: each step's arguments column
    // after column (copied before the call, whose output may be written
    // over its first argument), where they start, and the calls.
    struct Miss {
        std::size_t Call = 0;
        std::uint64_t Hash = 0;
        std::size_t At = 0;
    };
    std::vector<double> Arguments;
    std::vector<Miss> Misses;
    std::vector<script::ScriptEngine::ColumnsCall> Batch;
    bool Started = false; // Batch went to the engine, its values still to come

    // Appends the arguments of one step to Arguments; returns where they start.
    std::size_t CopyArguments(const double* const* args, int arity, std::size_t n)
    {
        const std::size_t at = Arguments.size();
        Arguments.resize(at + static_cast<std::size_t>(arity) * n);
        for (int j = 0; j < arity; ++j)
            std::copy_n(args[j], n, Arguments.data() + at + static_cast<std::size_t>(j) * n);
        return at;
    }
    // Lets go of scratch storage a large batch left, before the slot waits
    // in the pool.
    void TrimScratch()
    {
        if (Arguments.capacity() * sizeof(double) > kKeptScratchBytes)
            std::vector<double>().swap(Arguments);
        if (Rows.capacity() * sizeof(double) > kKeptScratchBytes)
            std::vector<double>().swap(Rows);
        Misses.clear();
        Batch.clear();
    }
    static constexpr std::size_t kKeptScratchBytes = std::size_t{1} << 20;

    void Limit(long ms)
    {
        if (LimitMs != ms) {
            Engine.SetTimeLimit(std::chrono::milliseconds(ms));
            LimitMs = ms;
        }
    }
};

// The script engines kept between runs, and the thread that starts their
// processes. A helper process ends with the thread that started it, so the
// processes of engines that outlive a run are started on this thread, which
// lives as long as the program. Only an engine whose one process came from
// here, still runs and was not interrupted goes back to the pool; it is
// reset (a new script engine in the same process) as it goes back, so the
// process makes the new engine while it waits, before it serves again.
class ScriptUserFunctions::Pool {
public:
    static Pool& Instance()
    {
        // Never destroyed: the thread and the processes end with the program.
        static Pool* pool = new Pool();
        return *pool;
    }

    // An engine with its process started: a kept one, or a new one (error
    // says why a new one's process did not start).
    std::unique_ptr<Slot> Take(QString& error)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_idle.empty()) {
                std::unique_ptr<Slot> slot = std::move(m_idle.back().Held);
                m_idle.pop_back();
                return slot;
            }
        }
        auto slot = std::make_unique<Slot>();
        std::promise<QString> started;
        std::future<QString> failure = started.get_future();
        Post([&] {
            QString e;
            started.set_value(slot->Engine.Launch(e) ? QString() : e);
        });
        error = failure.get();
        return slot;
    }

    void Give(std::unique_ptr<Slot> slot)
    {
        // An engine whose batch was started and never finished still has
        // its answer to come: it is not kept either.
        if (!slot || slot->Started || slot->Engine.Interrupted() || !slot->Engine.HasHelper()
            || slot->Engine.HelperStarts() != 1)
            return; // ended here
        // Reset now: the process makes its new script engine while it waits
        // in the pool, not when the next run is starting.
        slot->Engine.Reset();
        slot->Tried = slot->Ready = false;
        slot->TrimScratch();
        if (!slot->Engine.HasHelper())
            return;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_idle.size() >= kPooledEngines)
            return;
        m_idle.push_back({std::move(slot), Clock::now() + std::chrono::milliseconds(kPooledEngineLifeMs)});
        m_wake.notify_one();
    }

    std::size_t Idle()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_idle.size();
    }

    // The storage of a shard of the DDF cache: one a run left, or a new one
    // (its pages are touched as the cache fills it).
    std::unique_ptr<double[]> TakeStore()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_stores.empty()) {
                std::unique_ptr<double[]> store = std::move(m_stores.back().Held);
                m_stores.pop_back();
                return store;
            }
        }
        return std::make_unique_for_overwrite<double[]>(kDdfShardValues);
    }

    // Kept for the next run as the engines are: a run that starts after
    // another fills pages already in memory, and a run's cache neither
    // faults in nor gives back tens of megabytes.
    void GiveStore(std::unique_ptr<double[]> store)
    {
        if (!store)
            return;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stores.size() >= kKeptStores)
            return;
        m_stores.push_back({std::move(store), Clock::now() + std::chrono::milliseconds(kPooledEngineLifeMs)});
        m_wake.notify_one();
    }

    std::size_t Stores()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_stores.size();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Kept {
        std::unique_ptr<Slot> Held;
        Clock::time_point Until;
    };
    struct KeptStore {
        std::unique_ptr<double[]> Held;
        Clock::time_point Until;
    };
    // The stores of one cache.
    static constexpr std::size_t kKeptStores = kDdfShards;

    Pool()
    {
        std::thread([this] { Serve(); }).detach();
    }

    void Post(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
    }

    // Runs the starts asked for and ends the engines kept too long.
    void Serve()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            while (!m_tasks.empty()) {
                std::function<void()> task = std::move(m_tasks.front());
                m_tasks.erase(m_tasks.begin());
                lock.unlock();
                task();
                lock.lock();
            }
            std::vector<std::unique_ptr<Slot>> expired;
            std::vector<std::unique_ptr<double[]>> expiredStores;
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (auto it = m_idle.begin(); it != m_idle.end();) {
                if (it->Until <= now) {
                    expired.push_back(std::move(it->Held));
                    it = m_idle.erase(it);
                } else {
                    next = std::min(next, it->Until);
                    ++it;
                }
            }
            for (auto it = m_stores.begin(); it != m_stores.end();) {
                if (it->Until <= now) {
                    expiredStores.push_back(std::move(it->Held));
                    it = m_stores.erase(it);
                } else {
                    next = std::min(next, it->Until);
                    ++it;
                }
            }
            if (!expired.empty() || !expiredStores.empty()) {
                lock.unlock();
                expired.clear();
                expiredStores.clear();
                lock.lock();
                continue;
            }
            if (!m_tasks.empty())
                continue;
            if (next == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, next);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::function<void()>> m_tasks;
    std::vector<Kept> m_idle;
    std::vector<KeptStore> m_stores;
};

std::size_t ScriptUserFunctions::PooledEngines() { return Pool::Instance().Idle(); }

std::size_t ScriptUserFunctions::PooledCacheStores() { return Pool::Instance().Stores(); }

// DDF results by their arguments. Many programs of a population apply a DDF
// to the same arguments (the same variables, or a subtree they share), and
// a script call costs a round trip to the script's process; a DDF is a
// function of its arguments, so the values computed once serve them all.
// Entries are compared in full, not by their hash alone. Shards keep the
// threads apart; a full shard is emptied. Each shard keeps its entries'
// numbers one after another in a store of fixed size, which outlives the
// run (Pool::GiveStore): filling the cache allocates nothing.
struct ScriptUserFunctions::DdfCache {
    struct Entry {
        int Index = 0;
        int Arity = 0;
        std::size_t Rows = 0;
        std::size_t At = 0; // in the store: the arguments column after column, then the values
    };
    struct Shard {
        std::mutex Lock;
        std::unordered_multimap<std::uint64_t, Entry> Entries;
        std::unique_ptr<double[]> Store; // taken at the shard's first entry
        std::size_t Used = 0;
    };
    Shard Shards[kDdfShards];
    std::atomic<std::size_t> Hits{0}, Calls{0};

    ~DdfCache()
    {
        for (Shard& shard : Shards)
            Pool::Instance().GiveStore(std::move(shard.Store));
    }

    static std::uint64_t Hash(int index, const double* const* args, int arity, std::size_t n)
    {
        std::uint64_t h =
            0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(index) << 8) ^ static_cast<std::uint64_t>(arity);
        for (int j = 0; j < arity; ++j)
            for (std::size_t i = 0; i < n; ++i) {
                std::uint64_t bits;
                std::memcpy(&bits, args[j] + i, sizeof bits);
                h = (h ^ bits) * 0x100000001B3ull;
                h ^= h >> 29;
            }
        return h ^ n;
    }
    static bool Same(const Entry& e, const double* store, int index, const double* const* args, int arity,
                     std::size_t n)
    {
        if (e.Index != index || e.Arity != arity || e.Rows != n)
            return false;
        // Bit for bit: a NaN argument matches a NaN, 0 and -0 stay apart.
        for (int j = 0; j < arity; ++j)
            if (std::memcmp(store + e.At + static_cast<std::size_t>(j) * n, args[j], n * sizeof(double)) != 0)
                return false;
        return true;
    }
    bool Find(std::uint64_t h, int index, const double* const* args, int arity, double* out, std::size_t n)
    {
        Shard& shard = Shards[h % kDdfShards];
        std::lock_guard<std::mutex> guard(shard.Lock);
        const auto [first, last] = shard.Entries.equal_range(h);
        for (auto it = first; it != last; ++it)
            if (Same(it->second, shard.Store.get(), index, args, arity, n)) {
                const double* values = shard.Store.get() + it->second.At + static_cast<std::size_t>(arity) * n;
                std::copy_n(values, n, out);
                return true;
            }
        return false;
    }
    // Keeps the values of a call under its arguments (column after column).
    void Keep(std::uint64_t h, int index, const double* arguments, int arity, const double* values, std::size_t n)
    {
        const std::size_t args = static_cast<std::size_t>(arity) * n;
        const std::size_t size = args + n;
        if (size > kDdfShardValues)
            return;
        Shard& shard = Shards[h % kDdfShards];
        std::lock_guard<std::mutex> guard(shard.Lock);
        if (!shard.Store)
            shard.Store = Pool::Instance().TakeStore();
        if (shard.Used + size > kDdfShardValues) {
            shard.Entries.clear();
            shard.Used = 0;
        }
        double* at = shard.Store.get() + shard.Used;
        std::copy_n(arguments, args, at);
        std::copy_n(values, n, at + args);
        shard.Entries.emplace(h, Entry{index, arity, n, shard.Used});
        shard.Used += size;
    }
};

ScriptUserFunctions::ScriptUserFunctions(engine::UserScripts scripts)
    : m_scripts(std::move(scripts))
    , m_ddfCache(std::make_unique<DdfCache>())
{
    for (const engine::FunctionSetEntry& f : m_scripts.Functions) {
        const QString symbol = QString::fromStdString(f.Symbol);
        if (f.Kind == engine::FunctionKind::Ddf)
            m_ddfSymbols[f.Index] = symbol;
        else if (f.Kind == engine::FunctionKind::StaticUdf)
            m_udfSymbols[f.Index] = symbol;
    }
}

ScriptUserFunctions::~ScriptUserFunctions()
{
    Pool& pool = Pool::Instance();
    for (auto& [thread, slot] : m_slots)
        pool.Give(std::move(slot));
    for (auto& slot : m_spare)
        pool.Give(std::move(slot));
}

ScriptUserFunctions::Slot* ScriptUserFunctions::ThisThreadSlot()
{
    Slot* slot = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::unique_ptr<Slot>& s = m_slots[std::this_thread::get_id()];
        if (!s && !m_spare.empty()) {
            s = std::move(m_spare.back());
            m_spare.pop_back();
        }
        if (!s && m_interrupted) {
            s = std::make_unique<Slot>();
            s->Engine.Interrupt();
        }
        slot = s.get();
    }
    if (!slot) {
        QString error;
        std::unique_ptr<Slot> taken = Pool::Instance().Take(error);
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_interrupted)
            taken->Engine.Interrupt();
        std::unique_ptr<Slot>& s = m_slots[std::this_thread::get_id()];
        s = std::move(taken);
        slot = s.get();
    }
    return Prepare(*slot) ? slot : nullptr;
}

// Declares every function in the slot's engine, once.
bool ScriptUserFunctions::Prepare(Slot& slot)
{
    if (slot.Tried)
        return slot.Ready;
    slot.Tried = true;
    for (const engine::FunctionSetEntry& f : m_scripts.Functions) {
        const QString text = functions::ScriptStorage::Declaration(
            f.Kind == engine::FunctionKind::StaticUdf ? functions::ScriptStorage::kItemTypeUdf
                                                      : functions::ScriptStorage::kItemTypeDdf,
            QString::fromStdString(f.Symbol), QString::fromStdString(f.ParamList),
            QString::fromStdString(f.Definition));
        const script::ScriptResult r = slot.Engine.AddCode(text);
        if (!r.Ok) {
            const QString symbol = QString::fromStdString(f.Symbol);
            NoteError(symbol + QStringLiteral(": ") + r.Error);
            // A DDF that does not compile would fail every call, and the
            // run would evolve on nothing: it is reported before the run.
            // (An engine stopped or ended meanwhile says nothing of the code.)
            if (f.Kind == engine::FunctionKind::Ddf && r.ErrorNumber != script::errors::kStopped
                && r.ErrorNumber != script::errors::kEngineFailed && r.ErrorNumber != script::errors::kTimedOut) {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_declaration.Message.empty())
                    m_declaration.Message = DeclarationMessage(symbol, r.Error).toStdString();
            }
            return false;
        }
    }
    if (m_scripts.WithCustomFitness) {
        slot.Limit(m_scripts.TimeoutMs);
        QString error;
        if (!ScriptCustomFitness::Declare(slot.Engine, m_scripts.CustomFitnessCode, m_scripts.RunPath, error)) {
            NoteError(error);
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_fitnessFailure.Message.empty())
                m_fitnessFailure.Message = ("The custom fitness function failed: " + error).toStdString();
            return false;
        }
    }
    slot.Ready = true;
    return true;
}

long ScriptUserFunctions::FunctionLimitMs() const
{
    return m_scripts.FunctionTimeoutMs > 0 ? m_scripts.FunctionTimeoutMs : kUserFunctionTimeoutMs;
}

void ScriptUserFunctions::NoteError(const QString& error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_lastError.isEmpty())
        m_lastError = error;
}

QString ScriptUserFunctions::LastError() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastError;
}

std::size_t ScriptUserFunctions::DdfCacheHits() const { return m_ddfCache->Hits.load(); }

std::size_t ScriptUserFunctions::DdfCalls() const { return m_ddfCache->Calls.load(); }

std::size_t ScriptUserFunctions::EngineCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_slots.size() + m_spare.size();
}

void ScriptUserFunctions::Prestart(unsigned threads)
{
    std::vector<std::unique_ptr<Slot>> started;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const std::size_t have = m_slots.size() + m_spare.size();
        if (m_interrupted || threads <= have)
            return;
        started.resize(threads - have);
    }
    // Kept engines, or processes started on the pool's thread; each engine
    // then waits for its process and declares the functions on a thread of
    // its own. A slot that fails keeps its error for its first call.
    for (auto& slot : started) {
        QString error;
        slot = Pool::Instance().Take(error);
        if (!slot->Engine.HasHelper())
            NoteError(error);
    }
    std::vector<std::thread> starters;
    starters.reserve(started.size());
    for (auto& slot : started)
        starters.emplace_back([this, s = slot.get()] { Prepare(*s); });
    for (std::thread& t : starters)
        t.join();
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& slot : started) {
        if (m_interrupted)
            slot->Engine.Interrupt();
        m_spare.push_back(std::move(slot));
    }
}

bool ScriptUserFunctions::EvaluateDdf(int index, const double* const* args, int arity, double* out, std::size_t n)
{
    const auto symbol = m_ddfSymbols.find(index);
    if (symbol == m_ddfSymbols.end() || arity < 1 || arity > 4)
        return false;
    const std::uint64_t h = DdfCache::Hash(index, args, arity, n);
    // After Interrupt every call fails, answered from the cache or not.
    if (m_interrupted.load())
        return false;
    if (m_ddfCache->Find(h, index, args, arity, out, n)) {
        ++m_ddfCache->Hits;
        return true;
    }
    Slot* slot = ThisThreadSlot();
    if (!slot)
        return false;
    slot->Limit(FunctionLimitMs());
    ++m_ddfCache->Calls;
    slot->Arguments.clear();
    slot->CopyArguments(args, arity, n);
    const script::ScriptResult r = slot->Engine.CallColumns(symbol->second, arity, args, out, n);
    if (!r.Ok) {
        NoteDdfFailure(symbol->second, r);
        return false;
    }
    m_ddfCache->Keep(h, index, slot->Arguments.data(), arity, out, n);
    return true;
}

void ScriptUserFunctions::EvaluateDdfs(std::span<engine::DdfCall> calls)
{
    StartDdfs(calls);
    FinishDdfs(calls);
}

void ScriptUserFunctions::StartDdfs(std::span<engine::DdfCall> calls)
{
    for (engine::DdfCall& c : calls)
        c.Ok = false;
    // After Interrupt every call fails, answered from the cache or not.
    if (m_interrupted.load())
        return;
    // The thread's engine, taken at the first step the cache cannot answer;
    // without one those steps fail and the cache still answers the others.
    Slot* slot = nullptr;
    bool noEngine = false;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        engine::DdfCall& c = calls[k];
        const auto symbol = m_ddfSymbols.find(c.Index);
        if (symbol == m_ddfSymbols.end() || c.Arity < 1 || c.Arity > 4)
            continue;
        const std::uint64_t h = DdfCache::Hash(c.Index, c.Args, c.Arity, c.Rows);
        if (m_ddfCache->Find(h, c.Index, c.Args, c.Arity, c.Out, c.Rows)) {
            ++m_ddfCache->Hits;
            c.Ok = true;
            continue;
        }
        if (noEngine)
            continue;
        if (!slot) {
            slot = ThisThreadSlot();
            if (!slot) {
                noEngine = true;
                continue;
            }
            slot->Arguments.clear();
            slot->Misses.clear();
            slot->Batch.clear();
        }
        slot->Misses.push_back({k, h, slot->CopyArguments(c.Args, c.Arity, c.Rows)});
        slot->Batch.push_back({symbol->second, c.Arity, c.Args, c.Out, c.Rows});
    }
    if (!slot || slot->Batch.empty())
        return;
    slot->Limit(FunctionLimitMs());
    m_ddfCache->Calls += slot->Batch.size();
    slot->Engine.StartColumnsMany(slot->Batch);
    slot->Started = true;
}

void ScriptUserFunctions::FinishDdfs(std::span<engine::DdfCall> calls)
{
    Slot* slot = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_slots.find(std::this_thread::get_id());
        if (it != m_slots.end() && it->second && it->second->Started)
            slot = it->second.get();
    }
    if (!slot)
        return; // nothing went to a script
    slot->Started = false;
    const std::vector<script::ScriptResult> results = slot->Engine.FinishColumnsMany();
    for (std::size_t j = 0; j < slot->Misses.size() && j < results.size(); ++j) {
        const Slot::Miss& miss = slot->Misses[j];
        if (miss.Call >= calls.size())
            break;
        engine::DdfCall& c = calls[miss.Call];
        if (!results[j].Ok) {
            NoteDdfFailure(slot->Batch[j].Function, results[j]);
            break;
        }
        c.Ok = true;
        m_ddfCache->Keep(miss.Hash, c.Index, slot->Arguments.data() + miss.At, c.Arity, c.Out, c.Rows);
    }
    slot->Batch.clear();
}

bool ScriptUserFunctions::KnownDdf(engine::DdfCall& c)
{
    c.Ok = false;
    // After Interrupt nothing is answered (EvaluateDdfs fails the step).
    if (m_interrupted.load() || c.Arity < 1 || c.Arity > 4 || !m_ddfSymbols.contains(c.Index))
        return false;
    const std::uint64_t h = DdfCache::Hash(c.Index, c.Args, c.Arity, c.Rows);
    if (!m_ddfCache->Find(h, c.Index, c.Args, c.Arity, c.Out, c.Rows))
        return false;
    ++m_ddfCache->Hits;
    c.Ok = true;
    return true;
}

bool ScriptUserFunctions::EvaluateUdf(int index, const engine::Dataset& data, std::span<double> out)
{
    const auto symbol = m_udfSymbols.find(index);
    if (symbol == m_udfSymbols.end()) {
        NoteError(QStringLiteral("No static UDF has the index %1.").arg(index));
        return false;
    }
    const std::size_t rows = std::min(out.size(), data.Rows);
    if (rows == 0)
        return true;
    Slot* slot = ThisThreadSlot();
    if (!slot)
        return false;
    slot->Limit(FunctionLimitMs());
    // The function reads the record's input variables from "terminals".
    const std::size_t width = data.Variables;
    if (width == 0) {
        NoteError(symbol->second + QStringLiteral(": the data set has no input variables."));
        return false;
    }
    slot->Rows.resize(rows * width);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t v = 0; v < width; ++v)
            slot->Rows[r * width + v] = data.At(v, r);
    const std::vector<script::ScriptResult> results =
        slot->Engine.CallEach(symbol->second, QStringLiteral("terminals"), width, slot->Rows);
    if (results.size() != rows || !results.back().Ok) {
        NoteError(symbol->second + QStringLiteral(": ")
                  + (results.empty() ? QStringLiteral("no result") : results.back().Error));
        return false;
    }
    for (std::size_t r = 0; r < rows; ++r)
        out[r] = results[r].IsNumber ? results[r].Number : std::numeric_limits<double>::quiet_NaN();
    return true;
}

bool ScriptUserFunctions::CustomFitness(std::span<const double> targets, std::span<const double> outputs,
                                        double& fitness)
{
    const std::vector<double> parameters(engine::kCustomFitnessParameterCount,
                                         std::numeric_limits<double>::quiet_NaN());
    return CustomFitnessWithParameters(targets, outputs, parameters, engine::CustomFitnessModelInfo(), fitness);
}

bool ScriptUserFunctions::CustomFitnessWithParameters(std::span<const double> targets, std::span<const double> outputs,
                                                      std::span<const double> parameters,
                                                      std::span<const double> modelInfo, double& fitness)
{
    if (!m_scripts.WithCustomFitness)
        return false;
    {
        // After a time-out every call fails at once: the run is ending.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_fitnessFailure.TimedOut)
            return false;
    }
    Slot* slot = ThisThreadSlot();
    if (!slot)
        return false;
    slot->Limit(m_scripts.TimeoutMs);
    QString error;
    ScriptFailure failure;
    const bool ok =
        ScriptCustomFitness::Call(slot->Engine, targets, outputs, parameters, modelInfo, fitness, error, failure);
    if (!ok)
        NoteError(error);
    if (!ok && !failure.Message.empty()) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_fitnessFailure.Message.empty() || (failure.TimedOut && !m_fitnessFailure.TimedOut))
            m_fitnessFailure = failure;
    }
    return ok;
}

engine::IUserFunctions::ScriptFailure ScriptUserFunctions::CustomFitnessFailure() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fitnessFailure;
}

void ScriptUserFunctions::Interrupt()
{
    std::lock_guard<std::mutex> guard(m_lock);
    InterruptLocked();
}

void ScriptUserFunctions::InterruptLocked()
{
    m_interrupted = true;
    for (auto& [thread, slot] : m_slots)
        slot->Engine.Interrupt();
    for (auto& slot : m_spare)
        slot->Engine.Interrupt();
}

void ScriptUserFunctions::Resume()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // After a function ran out of its time every later call would wait as
    // long again (the kept model's evaluation at the run's end too): the
    // calls stay failed for the rest of this run.
    if (m_userTimeOut.TimedOut)
        return;
    m_interrupted = false;
    for (auto& [thread, slot] : m_slots)
        slot->Engine.Resume();
    for (auto& slot : m_spare)
        slot->Engine.Resume();
}

QString ScriptUserFunctions::TimeOutMessage(const QString& symbol, long limitMs)
{
    return QStringLiteral("The dynamic user function %1 did not finish within its time limit of %2 ms, so the run "
                          "was ended. Check the function for a loop that never ends.")
        .arg(symbol)
        .arg(limitMs);
}

void ScriptUserFunctions::NoteDdfFailure(const QString& symbol, const script::ScriptResult& result)
{
    NoteError(symbol + QStringLiteral(": ") + result.Error);
    if (!(result.TimedOut || result.ErrorNumber == script::errors::kTimedOut))
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_userTimeOut.TimedOut) {
        m_userTimeOut.TimedOut = true;
        m_userTimeOut.Message = TimeOutMessage(symbol, FunctionLimitMs()).toStdString();
    }
    // Every other call would wait as long: they all fail now.
    InterruptLocked();
}

QString ScriptUserFunctions::DeclarationMessage(const QString& symbol, const QString& error)
{
    return QStringLiteral("The dynamic user function %1 does not compile, so the run was not started. Correct the "
                          "function's code: %2")
        .arg(symbol, error);
}

engine::IUserFunctions::ScriptFailure ScriptUserFunctions::DeclarationFailure() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_declaration;
}

engine::IUserFunctions::ScriptFailure ScriptUserFunctions::UserFunctionTimeOut() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_userTimeOut;
}

void ScriptUserFunctions::Register()
{
    engine::RegisterUserFunctionsProvider(
        [](const engine::UserScripts& scripts) -> std::unique_ptr<engine::IUserFunctions> {
            return std::make_unique<ScriptUserFunctions>(scripts);
        });
}

} // namespace runner
