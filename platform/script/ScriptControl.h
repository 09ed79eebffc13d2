#pragma once
#include "ScriptEngine.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <chrono>

namespace script {

// The script control the forms and testers use: a language, a time-out, code
// added once and texts evaluated or procedures run against it, and the last
// error with its number, line and description. It runs on a ScriptEngine, so
// every script runs in the helper process on a bare engine (no host objects)
// under the time-out and the memory limit.
//
// AddCode, Eval and Run raise MrvnError with the script error's number (520
// or more, see errors::) and description, and keep the error in Error().
// Not thread-safe, except Interrupt.
class ScriptControl final {
public:
    struct ScriptError {
        long Number = 0;
        long Line = 0;
        long Column = 0;
        QString Description;
        QString Source;
    };

    // The time-out when none is set, and the longest one a script gets.
    static constexpr long kDefaultTimeoutMs = 10000;
    static constexpr long kMaxTimeoutMs = 60000;
    // Raised when a language other than JavaScript is asked for.
    static constexpr long kInvalidLanguage = 380;

    ScriptControl();

    // Forgets the code added so far and the last error.
    void Reset();
    // "JScript" or "JavaScript" (any case).
    void SetLanguage(const QString& language);
    QString Language() const { return m_language; }
    // Scripts have no user interface here; kept for the callers that set it.
    void SetAllowUI(bool allow) { m_allowUi = allow; }
    bool AllowUI() const { return m_allowUi; }
    // Milliseconds one AddCode, Eval or Run may take; 0 or less gives the
    // default, more than the maximum the maximum.
    void SetTimeout(long milliseconds);
    long Timeout() const { return m_timeoutMs; }

    void AddCode(const QString& code);
    // The value of the script's last statement: invalid when it has none
    // (undefined, null), else a bool, a double or a text.
    QVariant Eval(const QString& expression);
    // Calls the global procedure with the arguments: numbers, texts, bools,
    // or lists of them (arrays); an invalid QVariant is an empty value
    // (undefined to the script).
    QVariant Run(const QString& procedure, const QVariantList& arguments);

    const ScriptError& Error() const { return m_error; }

    // Stops the running script from any thread; the running call raises
    // "stopped" and so does every later one until Resume.
    void Interrupt() { m_engine.Interrupt(); }
    void Resume() { m_engine.Resume(); }

    // The value of a script result as Eval gives it.
    static QVariant ToVariant(const ScriptResult& result);

private:
    QVariant Check(const ScriptResult& result);

    ScriptEngine m_engine;
    QString m_language = QStringLiteral("JScript");
    bool m_allowUi = true;
    long m_timeoutMs = kDefaultTimeoutMs;
    ScriptError m_error;
};

} // namespace script
