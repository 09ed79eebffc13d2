#include "ScriptHost.h"
#include "ScriptEngine.h"

#include <QJSEngine>
#include <QLocale>

namespace script {

ScriptHost::ScriptHost(std::chrono::milliseconds timeLimit)
    : m_timeLimit(timeLimit)
    , m_engine(std::make_unique<QJSEngine>())
{
}

ScriptHost::~ScriptHost()
{
    // The watchdog must not interrupt an engine that is going away.
    m_watchdog.Disarm();
}

void ScriptHost::Reset()
{
    m_watchdog.Disarm();
    m_engine = std::make_unique<QJSEngine>();
}

template <typename Work>
ScriptResult ScriptHost::Guarded(Work work)
{
    m_engine->setInterrupted(false);
    m_watchdog.Arm(m_engine.get(), m_timeLimit);
    QJSValue value = work();
    const bool timedOut = m_watchdog.Disarm();
    // A script interrupted by the watchdog leaves the engine refusing to run
    // anything until it is re-enabled.
    m_engine->setInterrupted(false);
    if (m_engine->hasError())
        value = m_engine->catchError();
    return MakeResult(value, timedOut);
}

ScriptResult ScriptHost::AddCode(const QString& code)
{
    return Guarded([&] { return m_engine->evaluate(code); });
}

ScriptResult ScriptHost::Evaluate(const QString& text)
{
    return Guarded([&] { return m_engine->evaluate(text); });
}

ScriptResult ScriptHost::Call(const QString& function, std::span<const double> arguments)
{
    QJSValue callee = m_engine->globalObject().property(function);
    if (!callee.isCallable()) {
        ScriptResult result;
        result.Error = QStringLiteral("'%1' is not a function").arg(function);
        return result;
    }
    QJSValueList args;
    args.reserve(static_cast<qsizetype>(arguments.size()));
    for (double a : arguments)
        args.append(QJSValue(a));
    return Guarded([&] { return callee.call(args); });
}

void ScriptHost::SetGlobalArray(const QString& name, std::span<const double> values)
{
    QJSValue array = m_engine->newArray(static_cast<quint32>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        array.setProperty(static_cast<quint32>(i), values[i]);
    m_engine->globalObject().setProperty(name, array);
}

void ScriptHost::SetGlobalNumber(const QString& name, double value)
{
    m_engine->globalObject().setProperty(name, value);
}

ScriptResult ScriptHost::MakeResult(const QJSValue& value, bool timedOut)
{
    ScriptResult result;
    result.TimedOut = timedOut;
    if (timedOut || value.isError()) {
        result.Ok = false;
        if (timedOut) {
            result.Error = ScriptEngine::TimeLimitMessage(m_timeLimit);
        } else {
            result.Error = value.toString();
            result.Line = value.property(QStringLiteral("lineNumber")).toInt();
        }
        return result;
    }
    result.Ok = true;
    result.Text = value.toString();
    result.IsNumber = ToNumber(value, result.Number);
    return result;
}

bool ScriptHost::ToNumber(const QJSValue& value, double& number)
{
    if (value.isNumber()) {
        number = value.toNumber();
        return true;
    }
    if (value.isBool()) {
        number = value.toBool() ? 1.0 : 0.0;
        return true;
    }
    if (value.isUndefined()) {
        number = 0.0;
        return true;
    }
    if (value.isString()) {
        bool ok = false;
        const double d = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (ok) {
            number = d;
            return true;
        }
    }
    return false;
}

} // namespace script
