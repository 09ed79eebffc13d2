#pragma once
#include "ScriptResult.h"
#include "ScriptWatchdog.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJSValue>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QJSEngine;

namespace script {

// The script interpreter itself: a bare QJSEngine (no extensions, no host
// object) whose scripts a watchdog interrupts at the time limit. It runs in
// the script helper process; programs use ScriptEngine, which drives a helper.
// Not thread-safe: use a host from the thread that created it.
class ScriptHost final {
public:
    explicit ScriptHost(std::chrono::milliseconds timeLimit);
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    std::chrono::milliseconds TimeLimit() const { return m_timeLimit; }

    void Reset();
    ScriptResult AddCode(const QString& code);
    ScriptResult Evaluate(const QString& text);
    ScriptResult Call(const QString& function, std::span<const double> arguments = {});
    // Calls a global function once per row of `arity` columns of `rows`
    // numbers each (column j at values[j * rows]) and gives the results as
    // numbers (NaN where a result is no number): one script call for a
    // whole block of records.
    ScriptResult CallColumns(const QString& function, int arity, std::size_t rows, std::span<const double> values,
                             std::vector<double>& out);
    // The same with the numbers as their bytes (in the order of `values`
    // above; no alignment needed), as they arrive in a request.
    ScriptResult CallColumns(const QString& function, int arity, std::size_t rows, QByteArrayView values,
                             std::vector<double>& out);
    // Calls a global function with one argument, a new array of the values
    // (numbers, or texts as they stand).
    ScriptResult CallWithArray(const QString& function, std::span<const double> values);
    ScriptResult CallWithArray(const QString& function, const QStringList& values);
    // Calls a global function once per row of `width` values (numbers, or
    // texts when `texts` is given), with the row as a new array for its one
    // argument, as CallWithArray does; every row has the time limit of its
    // own and a failed row does not end the batch. `each` gets the rows'
    // results in order. The rows go into the engine once, as one buffer.
    void CallRows(const QString& function, std::size_t width, std::span<const double> numbers, const QStringList* texts,
                  const std::function<void(const ScriptResult&)>& each);
    void SetGlobalArray(const QString& name, std::span<const double> values);
    void SetGlobalNumber(const QString& name, double value);

    // The number a script value stands for, as a script host converts it:
    // numbers as they are (also infinite and NaN), booleans 1/0, undefined 0,
    // texts that read as numbers. False for anything else (null, objects,
    // other texts).
    static bool ToNumber(const QJSValue& value, double& number);
    // The error number of a script error value, by its kind (errors::).
    static long ErrorNumber(const QJSValue& error);

    // Runs in every new engine: what scripts written for the older script
    // host expect of the language (arrays answer toArray()).
    static const char* CompatibilityPrelude();

private:
    template <typename Work>
    ScriptResult Guarded(Work work);
    ScriptResult MakeResult(const QJSValue& value, bool timedOut, bool failed);
    void NewEngine();
    QJSValue Run(const QString& program, bool& threw);
    template <typename Fill>
    ScriptResult CallArray(const QString& function, quint32 size, Fill fill);
    QJSValue CallGuarded(const QJSValue& function, const QJSValueList& args, bool& threw);
    void KeepColumnBuffers();
    ScriptResult CallKeptColumns(const QJSValue& callee, int arity, std::size_t rows, QByteArrayView values,
                                 std::vector<double>& out);

    std::chrono::milliseconds m_timeLimit;
    std::unique_ptr<QJSEngine> m_engine;
    QJSValue m_columns;    // the loop behind CallColumns
    QJSValue m_trampoline; // calls a function and tells a throw from a return
    QJSValue m_rowMaker;   // makes the caller of one row of a CallRows batch
    // CallColumns of at most kKeptRows records runs over buffers kept with
    // the engine, when it shares their storage (m_columnsKept).
    static constexpr std::size_t kKeptRows = 4096;
    QByteArray m_keptIn;  // up to four columns of arguments
    QByteArray m_keptOut; // the results
    QJSValue m_keptColumns;
    QJSValue m_keptFailed; // what the kept loop returns when the function throws
    bool m_columnsKept = false;
    ScriptWatchdog m_watchdog;
};

} // namespace script
