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

} // namespace

struct ScriptUserFunctions::Slot {
    script::ScriptEngine Engine{std::chrono::milliseconds(kUserFunctionTimeoutMs)};
    bool Tried = false;
    bool Ready = false;
    long LimitMs = kUserFunctionTimeoutMs;
    std::vector<double> Rows; // a UDF's records, row after row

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
        if (!slot || slot->Engine.Interrupted() || !slot->Engine.HasHelper() || slot->Engine.HelperStarts() != 1)
            return; // ended here
        // Reset now: the process makes its new script engine while it waits
        // in the pool, not when the next run is starting.
        slot->Engine.Reset();
        slot->Tried = slot->Ready = false;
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

private:
    using Clock = std::chrono::steady_clock;
    struct Kept {
        std::unique_ptr<Slot> Held;
        Clock::time_point Until;
    };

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
            if (!expired.empty()) {
                lock.unlock();
                expired.clear();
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
};

std::size_t ScriptUserFunctions::PooledEngines() { return Pool::Instance().Idle(); }

// DDF results by their arguments. Many programs of a population apply a DDF
// to the same arguments (the same variables, or a subtree they share), and
// a script call costs a round trip to the script's process; a DDF is a
// function of its arguments, so the values computed once serve them all.
// Entries are compared in full, not by their hash alone. Shards keep the
// threads apart; a full shard is emptied.
struct ScriptUserFunctions::DdfCache {
    static constexpr std::size_t kShards = 16;
    struct Entry {
        int Index = 0;
        int Arity = 0;
        std::vector<double> Arguments; // column after column
        std::vector<double> Values;
    };
    struct Shard {
        std::mutex Lock;
        std::unordered_multimap<std::uint64_t, Entry> Entries;
        std::size_t Bytes = 0;
    };
    Shard Shards[kShards];
    std::atomic<std::size_t> Hits{0}, Calls{0};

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
    static bool Same(const Entry& e, int index, const double* const* args, int arity, std::size_t n)
    {
        if (e.Index != index || e.Arity != arity || e.Values.size() != n)
            return false;
        // Bit for bit: a NaN argument matches a NaN, 0 and -0 stay apart.
        for (int j = 0; j < arity; ++j)
            if (std::memcmp(e.Arguments.data() + static_cast<std::size_t>(j) * n, args[j], n * sizeof(double)) != 0)
                return false;
        return true;
    }
    bool Find(std::uint64_t h, int index, const double* const* args, int arity, double* out, std::size_t n)
    {
        Shard& shard = Shards[h % kShards];
        std::lock_guard<std::mutex> guard(shard.Lock);
        const auto [first, last] = shard.Entries.equal_range(h);
        for (auto it = first; it != last; ++it)
            if (Same(it->second, index, args, arity, n)) {
                std::copy(it->second.Values.begin(), it->second.Values.end(), out);
                return true;
            }
        return false;
    }
    // The arguments column after column, copied before the call: its output
    // may be written over its first argument.
    static std::vector<double> Arguments(const double* const* args, int arity, std::size_t n)
    {
        std::vector<double> a(static_cast<std::size_t>(arity) * n);
        for (int j = 0; j < arity; ++j)
            std::copy_n(args[j], n, a.data() + static_cast<std::size_t>(j) * n);
        return a;
    }
    void Keep(std::uint64_t h, int index, std::vector<double> arguments, int arity, const double* values, std::size_t n)
    {
        Entry e;
        e.Index = index;
        e.Arity = arity;
        e.Arguments = std::move(arguments);
        e.Values.assign(values, values + n);
        const std::size_t bytes = (e.Arguments.size() + e.Values.size()) * sizeof(double);
        Shard& shard = Shards[h % kShards];
        std::lock_guard<std::mutex> guard(shard.Lock);
        if (shard.Bytes + bytes > kDdfCacheBytes / kShards) {
            shard.Entries.clear();
            shard.Bytes = 0;
        }
        shard.Entries.emplace(h, std::move(e));
        shard.Bytes += bytes;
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
            NoteError(QString::fromStdString(f.Symbol) + QStringLiteral(": ") + r.Error);
            return false;
        }
    }
    if (m_scripts.WithCustomFitness) {
        slot.Limit(m_scripts.TimeoutMs);
        QString error;
        if (!ScriptCustomFitness::Declare(slot.Engine, m_scripts.CustomFitnessCode, m_scripts.RunPath, error)) {
            NoteError(error);
            return false;
        }
    }
    slot.Ready = true;
    return true;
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
    slot->Limit(kUserFunctionTimeoutMs);
    ++m_ddfCache->Calls;
    std::vector<double> arguments = DdfCache::Arguments(args, arity, n);
    const script::ScriptResult r = slot->Engine.CallColumns(symbol->second, arity, args, out, n);
    if (!r.Ok) {
        NoteError(symbol->second + QStringLiteral(": ") + r.Error);
        return false;
    }
    m_ddfCache->Keep(h, index, std::move(arguments), arity, out, n);
    return true;
}

void ScriptUserFunctions::EvaluateDdfs(std::span<engine::DdfCall> calls)
{
    for (engine::DdfCall& c : calls)
        c.Ok = false;
    // After Interrupt every call fails, answered from the cache or not.
    if (m_interrupted.load())
        return;
    struct Miss {
        std::size_t Call;
        std::uint64_t Hash;
        std::vector<double> Arguments;
    };
    std::vector<Miss> misses;
    std::vector<script::ScriptEngine::ColumnsCall> batch;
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
        misses.push_back({k, h, DdfCache::Arguments(c.Args, c.Arity, c.Rows)});
        batch.push_back({symbol->second, c.Arity, c.Args, c.Out, c.Rows});
    }
    if (batch.empty())
        return;
    Slot* slot = ThisThreadSlot();
    if (!slot)
        return;
    slot->Limit(kUserFunctionTimeoutMs);
    m_ddfCache->Calls += batch.size();
    const std::vector<script::ScriptResult> results = slot->Engine.CallColumnsMany(batch);
    for (std::size_t j = 0; j < misses.size() && j < results.size(); ++j) {
        engine::DdfCall& c = calls[misses[j].Call];
        if (!results[j].Ok) {
            NoteError(batch[j].Function + QStringLiteral(": ") + results[j].Error);
            break;
        }
        c.Ok = true;
        m_ddfCache->Keep(misses[j].Hash, c.Index, std::move(misses[j].Arguments), c.Arity, c.Out, c.Rows);
    }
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
    slot->Limit(kUserFunctionTimeoutMs);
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
    Slot* slot = ThisThreadSlot();
    if (!slot)
        return false;
    slot->Limit(m_scripts.TimeoutMs);
    QString error;
    const bool ok = ScriptCustomFitness::Call(slot->Engine, targets, outputs, parameters, modelInfo, fitness, error);
    if (!ok)
        NoteError(error);
    return ok;
}

void ScriptUserFunctions::Interrupt()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_interrupted = true;
    for (auto& [thread, slot] : m_slots)
        slot->Engine.Interrupt();
    for (auto& slot : m_spare)
        slot->Engine.Interrupt();
}

void ScriptUserFunctions::Register()
{
    engine::RegisterUserFunctionsProvider(
        [](const engine::UserScripts& scripts) -> std::unique_ptr<engine::IUserFunctions> {
            return std::make_unique<ScriptUserFunctions>(scripts);
        });
}

} // namespace runner
