#pragma once
#include "ScriptResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace script {

namespace protocol {
class Writer;
} // namespace protocol

// Runs user scripts (JavaScript) for the user-defined functions, scoring and
// custom fitness. The scripts run in a helper process (Mrvn5Script, beside
// the program) on a bare script engine: no extensions are installed and no
// host object is exposed, so a script can compute but cannot reach files,
// processes or the network. Every evaluation runs under a time limit and the
// helper under a memory limit; a script that exceeds either is stopped (the
// helper is ended when the script does not give way) and reported as an
// error. A helper that was ended is started again for the next script, with
// the code added since the last Reset.
//
// Not thread-safe, except Interrupt: use an engine from one thread at a time.
class ScriptEngine final {
public:
    // Error numbers raised by the callers that turn a failed script into an
    // error of their own.
    static constexpr long kScriptError = 1101;
    static constexpr long kScriptTimedOut = 1102;
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};
    // Memory a script may use beyond what the bare engine takes.
    static constexpr std::size_t kDefaultMemoryLimitMb = 1024;

    explicit ScriptEngine(std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    void SetTimeLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds TimeLimit() const { return m_timeLimit; }
    // Applies from the next start of the helper: set it before the first
    // script runs.
    void SetMemoryLimitMb(std::size_t megabytes) { m_memoryLimitMb = megabytes; }
    std::size_t MemoryLimitMb() const { return m_memoryLimitMb; }

    // Starts the helper process now without waiting for it: the next script
    // waits for it to be ready. Lets a caller start several engines' helpers
    // at once. The helper ends with the thread that starts it: call this on
    // a thread that lives as long as the engine is used.
    bool Launch(QString& error);
    // How many helper processes this engine started, and whether one is
    // running (or starting) now.
    std::size_t HelperStarts() const { return m_starts; }
    bool HasHelper() const { return m_helper || m_launched; }

    // Forgets every function and global defined so far.
    void Reset();
    // Runs code in the global scope, typically function definitions.
    ScriptResult AddCode(const QString& code);
    // Runs a script text and gives the value of its last statement.
    ScriptResult Evaluate(const QString& text);
    // Calls a global function with numeric arguments.
    ScriptResult Call(const QString& function, std::span<const double> arguments = {});
    // Calls a global function once per row of `rows` (rows.size() / width
    // rows of width numbers), with the global array `arrayName` set to the
    // row before each call: one round trip for the whole batch. The results
    // are in row order and end at the first failed call. Each call has the
    // time limit.
    std::vector<ScriptResult> CallEach(const QString& function, const QString& arrayName, std::size_t width,
                                       std::span<const double> rows);
    // Calls a global function of `arity` (0 to 4) arguments on `rows` records
    // at once: argument j of record i is args[j][i]; out[i] gets the result
    // as a number (NaN where it is none). One round trip, one time limit.
    ScriptResult CallColumns(const QString& function, int arity, const double* const* args, double* out,
                             std::size_t rows);
    // Several CallColumns in one round trip: each call has the time limit of
    // its own; the results are in call order and end at the first failed
    // call (whose outputs are left alone).
    struct ColumnsCall {
        QString Function;
        int Arity = 0;
        const double* const* Args = nullptr;
        double* Out = nullptr;
        std::size_t Rows = 0;
    };
    std::vector<ScriptResult> CallColumnsMany(std::span<const ColumnsCall> calls);
    // CallColumnsMany in two halves: Start sends the calls and returns while
    // the helper runs them; Finish waits for them and gives what
    // CallColumnsMany would (Interrupt stops the wait). The caller may work
    // in between, but the calls, their arguments and their outputs stay as
    // they are and this engine is not used for anything else until Finish.
    void StartColumnsMany(std::span<const ColumnsCall> calls);
    std::vector<ScriptResult> FinishColumnsMany();
    // Calls a global function once per row of `rows` (rows.size() / width
    // rows), with the row as a new array for its one argument: numbers, or
    // texts as they stand. One round trip for the whole batch (the helper
    // reports at least once per time limit, so a batch may take as long as
    // its rows do); every row has the time limit of its own and a failed
    // row does not end the batch. The
    // results are in row order; when the helper had to be ended (a row beyond
    // the hard limit, memory, Interrupt) they end with that failure at the
    // row that caused it, and the rows after it are not reported.
    std::vector<ScriptResult> CallRows(const QString& function, std::size_t width, std::span<const double> rows);
    std::vector<ScriptResult> CallRows(const QString& function, std::size_t width, const QStringList& rows);
    // Sets a global variable to a new array of numbers.
    void SetGlobalArray(const QString& name, std::span<const double> values);
    void SetGlobalNumber(const QString& name, double value);

    // Stops a running script at once, from any thread, and makes every later
    // call fail the same way until Resume. The error says the script was
    // stopped.
    void Interrupt();
    void Resume();
    bool Interrupted() const { return m_interrupted.load(); }

    // The texts of the errors of a stopped script.
    static QString TimeLimitMessage(std::chrono::milliseconds limit);
    static QString MemoryLimitMessage(std::size_t megabytes);
    static QString InterruptedMessage();
    // A helper that ran out of memory, or crashed, while a script ran.
    static QString OutOfMemoryMessage(std::size_t megabytes);
    static QString CrashMessage();

private:
    class Helper;
    enum class Wait {
        Done,
        TimedOut,
        Interrupted,
        Failed
    };

    ScriptResult Run(const QByteArray& message, bool replay);
    std::vector<ScriptResult> Exchange(const QByteArray& message, std::size_t replies, bool stopAtFailure);
    std::vector<ScriptResult> ExchangeRows(const QByteArray& message, std::size_t rows);
    std::vector<ScriptResult> RunRows(std::size_t count,
                                      const std::function<QByteArray(std::size_t first, std::size_t rows)>& message);
    // Lets go of the storage of a large message (see kKeptStorage).
    void TrimStorage();
    // The failure of a script for a wait that did not end well; `status`, the
    // helper's exit status when it went down by itself (-1 unknown), tells a
    // crash from memory beyond the limit.
    ScriptResult Failure(Wait why, int status = -1) const;
    // Ends the helper after such a wait and gives the failure.
    ScriptResult EndHelper(Wait why);
    ScriptResult NotStarted(const QString& error) const;
    bool EnsureHelper(QString& error);

    std::chrono::milliseconds m_timeLimit;
    std::size_t m_memoryLimitMb = kDefaultMemoryLimitMb;
    std::unique_ptr<Helper> m_helper;
    std::unique_ptr<Helper> m_launched; // started by Launch, not yet ready
    std::chrono::milliseconds m_launchedLimit{0};
    std::size_t m_starts = 0;
    // Code added since the last Reset, given again to a restarted helper.
    std::vector<QByteArray> m_replay;
    // Kept from one call to the next, to reuse their storage: the request
    // of a call over blocks of records and the reply's body.
    std::unique_ptr<protocol::Writer> m_request;
    QByteArray m_reply;
    // The calls StartColumnsMany sent (m_startedSent) and how sending went,
    // or the results of those that failed before they were sent.
    std::span<const ColumnsCall> m_started;
    bool m_startedSent = false;
    Wait m_startedWait = Wait::Done;
    std::vector<ScriptResult> m_startedResults;
    std::atomic<bool> m_interrupted{false};
    int m_wakeFd = -1; // an eventfd that Interrupt signals
};

} // namespace script
