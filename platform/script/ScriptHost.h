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

    void Reset();
    ScriptResult AddCode(const QString& code);
    ScriptResult Evaluate(const QString& text);
    ScriptResult Call(const QString& function, std::span<const double> arguments = {});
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
