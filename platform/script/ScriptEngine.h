#pragma once
#include "ScriptResult.h"
#include "ScriptWatchdog.h"

#include <QJSValue>
#include <QString>

#include <chrono>
#include <memory>
#include <span>

class QJSEngine;

namespace script {

// Runs user scripts (JavaScript) for the user-defined functions, scoring and
// custom fitness. The engine is a bare QJSEngine: no extensions are installed
// and no host object is exposed, so a script can compute but cannot reach
// files, processes or the network. Every evaluation runs under a time limit;
// a script that exceeds it is interrupted and reported as an error.
//
// Not thread-safe: use an engine from the thread that created it.
class ScriptEngine final {
public:
    // Error numbers raised by the callers that turn a failed script into an
    // error of their own.
    static constexpr long kScriptError = 1101;
    static constexpr long kScriptTimedOut = 1102;
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};

    explicit ScriptEngine(std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    std::chrono::milliseconds TimeLimit() const { return m_timeLimit; }

    // Forgets every function and global defined so far.
    void Reset();
    // Runs code in the global scope, typically function definitions.
    ScriptResult AddCode(const QString& code);
    // Runs a script text and gives the value of its last statement.
    ScriptResult Evaluate(const QString& text);
    // Calls a global function with numeric arguments.
    ScriptResult Call(const QString& function, std::span<const double> arguments = {});
    // Sets a global variable to a new array of numbers.
    void SetGlobalArray(const QString& name, std::span<const double> values);
    void SetGlobalNumber(const QString& name, double value);

    // The number a script value stands for, as a script host converts it:
    // numbers as they are (also infinite and NaN), booleans 1/0, undefined 0,
    // texts that read as numbers. False for anything else (null, objects,
    // other texts).
    static bool ToNumber(const QJSValue& value, double& number);

private:
    template <typename Work>
    ScriptResult Guarded(Work work);
    ScriptResult MakeResult(const QJSValue& value, bool timedOut);

    std::chrono::milliseconds m_timeLimit;
    std::unique_ptr<QJSEngine> m_engine;
    ScriptWatchdog m_watchdog;
};

} // namespace script
