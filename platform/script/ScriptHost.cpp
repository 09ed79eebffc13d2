#include "ScriptHost.h"
#include "ScriptEngine.h"

#include <QByteArray>
#include <QJSEngine>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <limits>

namespace script {

namespace {

// The record loop of CallColumns, in script so that a block of records is one
// call into the engine: the arguments arrive as one buffer of doubles, column
// after column, and the results leave as one.
// The count arrives as a double; made a whole number here, the indexes stay
// whole numbers too, and the engine reads the arrays by position instead of
// turning every index into a property name.
const char* const kColumnLoop = R"JS((function (f, arity, n, buffer) {
  n = n | 0;
  var out = new Float64Array(n);
  fillColumns(f, arity, n, new Float64Array(buffer), out);
  return out.buffer;
}))JS";

// The same loop over storage the engine keeps: the arguments are read from
// `input` and the results written to `output`, buffers this host writes and
// reads in place (see ScriptHost::m_keptIn), so that a call allocates no
// buffers of records. Those buffers are most of what a call allocates; each
// collection they caused gave pages back to the system that the next calls
// took again. Returns the number of records, or `failed` holding what the
// function threw.
const char* const kKeptColumnLoop = R"JS((function (input, output, failed) {
  var a = new Float64Array(input);
  var out = new Float64Array(output);
  return function (f, arity, n) {
    n = n | 0;
    try {
      fillColumns(f, arity, n, a, out);
    } catch (e) {
      failed.error = e;
      return failed;
    }
    return n;
  };
}))JS";

// What both loops run: out[i] = f(the i-th value of each argument column),
// the columns one after the other in `a`. Made a function of its own in each
// loop's scope (see Loop), out of reach of the user's scripts.
const char* const kFillColumns = R"JS(function fillColumns(f, arity, n, a, out) {
  arity = arity | 0;
  var i;
  switch (arity) {
  case 0: for (i = 0; i < n; i++) out[i] = +f(); break;
  case 1: for (i = 0; i < n; i++) out[i] = +f(a[i]); break;
  case 2: for (i = 0; i < n; i++) out[i] = +f(a[i], a[n + i]); break;
  case 3: for (i = 0; i < n; i++) out[i] = +f(a[i], a[n + i], a[2 * n + i]); break;
  default: for (i = 0; i < n; i++) out[i] = +f(a[i], a[n + i], a[2 * n + i], a[3 * n + i]); break;
  }
})JS";

// The source of a loop above with fillColumns in its scope.
QString Loop(const char* loop)
{
    return QStringLiteral("(function () { ") + QString::fromLatin1(kFillColumns) + QStringLiteral(" return ")
           + QString::fromLatin1(loop) + QStringLiteral("; })()");
}

const char* const kTrampoline = R"JS((function (f, args) {
  try { return [false, f.apply(null, args)]; } catch (e) { return [true, e]; }
}))JS";

// Makes the caller of one row of a batch (CallRows): the batch arrives once
// (numbers as one buffer, texts as one array) and each call builds its row's
// array from it. A row that throws returns the `failed` object holding what
// was thrown, which the host tells from any value a function can return.
const char* const kRowMaker = R"JS((function (f, data, width, failed) {
  width = width | 0;
  var values = data instanceof ArrayBuffer ? new Float64Array(data) : data;
  return function (i) {
    var at = (i | 0) * width;
    var row = new Array(width);
    for (var k = 0; k < width; k++) row[k] = values[at + k];
    try { return f(row); } catch (e) { failed.error = e; return failed; }
  };
}))JS";

// The end of a column call that succeeded: `rows` values from `values` when
// the script process gave that many (`complete`), else the engine's failure.
ScriptResult TakeColumn(ScriptResult result, bool complete, const char* values, std::size_t rows,
                        std::vector<double>& out)
{
    if (!complete) {
        result = ScriptResult();
        result.Error = result.Description = QStringLiteral("The script engine gave no values.");
        result.ErrorNumber = errors::kEngineFailed;
        return result;
    }
    out.resize(rows);
    if (rows > 0)
        std::memcpy(out.data(), values, rows * sizeof(double));
    result.Kind = ValueKind::Empty;
    result.Text.clear();
    return result;
}

} // namespace

const char* ScriptHost::CompatibilityPrelude()
{
    return "Object.defineProperty(Array.prototype, 'toArray', "
           "{ value: function () { return this; }, enumerable: false, writable: true, configurable: true });";
}

ScriptHost::ScriptHost(std::chrono::milliseconds timeLimit) : m_timeLimit(timeLimit) { NewEngine(); }

void ScriptHost::NewEngine()
{
    m_engine = std::make_unique<QJSEngine>();
    m_engine->evaluate(QString::fromLatin1(CompatibilityPrelude()));
    m_columns = m_engine->evaluate(Loop(kColumnLoop));
    m_trampoline = m_engine->evaluate(QString::fromLatin1(kTrampoline));
    m_rowMaker = m_engine->evaluate(QString::fromLatin1(kRowMaker));
    KeepColumnBuffers();
}

// The engine takes a byte array as an array buffer over the same storage
// (it shares it, as Qt shares the data of copies), and a typed array over
// that buffer writes to it in place: the kept loop's arguments are written
// through constData() and its results read from it, never through a
// non-const call, which would give this side a copy of its own. Whether the
// engine does share is seen once, with a probe; if not, CallColumns copies
// the records each call.
void ScriptHost::KeepColumnBuffers()
{
    m_keptIn = QByteArray(static_cast<qsizetype>(4 * kKeptRows * sizeof(double)), '\0');
    m_keptOut = QByteArray(static_cast<qsizetype>(kKeptRows * sizeof(double)), '\0');
    m_keptFailed = m_engine->newObject();
    m_keptColumns = m_engine->evaluate(Loop(kKeptColumnLoop))
                        .call({m_engine->toScriptValue(m_keptIn), m_engine->toScriptValue(m_keptOut), m_keptFailed});
    m_columnsKept = false;
    if (!m_keptColumns.isCallable())
        return;
    const double probe[] = {1.5, -2.0};
    std::memcpy(const_cast<char*>(m_keptIn.constData()), probe, sizeof probe);
    const QJSValue twice = m_engine->evaluate(QStringLiteral("(function (x) { return 2 * x; })"));
    const QJSValue n = m_keptColumns.call({twice, QJSValue(1), QJSValue(2)});
    double values[2] = {0, 0};
    std::memcpy(values, m_keptOut.constData(), sizeof values);
    m_columnsKept = n.isNumber() && n.toNumber() == 2 && values[0] == 3.0 && values[1] == -4.0;
}

// Calls a function through the trampoline, which tells a thrown value from a
// returned one.
QJSValue ScriptHost::CallGuarded(const QJSValue& function, const QJSValueList& args, bool& threw)
{
    QJSValue list = m_engine->newArray(static_cast<quint32>(args.size()));
    for (qsizetype i = 0; i < args.size(); ++i)
        list.setProperty(static_cast<quint32>(i), args[i]);
    const QJSValue outcome = m_trampoline.call({function, list});
    if (outcome.isError())
        return outcome; // interrupted, or the engine's own failure
    threw = outcome.property(0).toBool();
    return outcome.property(1);
}

ScriptHost::~ScriptHost()
{
    // The watchdog must not interrupt an engine that is going away.
    m_watchdog.Disarm();
}

void ScriptHost::Reset()
{
    m_watchdog.Disarm();
    m_keptColumns = QJSValue();
    m_keptFailed = QJSValue();
    m_columns = QJSValue();
    m_trampoline = QJSValue();
    m_rowMaker = QJSValue();
    NewEngine();
}

template <typename Work>
ScriptResult ScriptHost::Guarded(Work work)
{
    m_engine->setInterrupted(false);
    m_watchdog.Arm(m_engine.get(), m_timeLimit);
    bool threw = false;
    QJSValue value = work(threw);
    const bool timedOut = m_watchdog.Disarm();
    // A script interrupted by the watchdog leaves the engine refusing to run
    // anything until it is re-enabled.
    m_engine->setInterrupted(false);
    bool failed = threw || value.isError();
    if (m_engine->hasError()) {
        value = m_engine->catchError();
        failed = true;
    }
    return MakeResult(value, timedOut, failed);
}

// Runs a program; a value the program throws (even one that is not an error
// object) leaves a stack trace behind.
QJSValue ScriptHost::Run(const QString& program, bool& threw)
{
    QStringList trace;
    QJSValue value = m_engine->evaluate(program, QString(), 1, &trace);
    threw = !trace.isEmpty();
    return value;
}

ScriptResult ScriptHost::AddCode(const QString& code)
{
    return Guarded([&](bool& threw) { return Run(code, threw); });
}

ScriptResult ScriptHost::Evaluate(const QString& text)
{
    return Guarded([&](bool& threw) { return Run(text, threw); });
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
    return Guarded([&](bool& threw) { return CallGuarded(callee, args, threw); });
}

ScriptResult ScriptHost::CallColumns(const QString& function, int arity, std::size_t rows,
                                     std::span<const double> values, std::vector<double>& out)
{
    return CallColumns(
        function, arity, rows,
        QByteArrayView(reinterpret_cast<const char*>(values.data()), static_cast<qsizetype>(values.size_bytes())), out);
}

ScriptResult ScriptHost::CallColumns(const QString& function, int arity, std::size_t rows, QByteArrayView values,
                                     std::vector<double>& out)
{
    out.clear();
    QJSValue callee = m_engine->globalObject().property(function);
    if (!callee.isCallable() || arity < 0 || arity > 4
        || static_cast<std::size_t>(values.size()) < static_cast<std::size_t>(arity) * rows * sizeof(double)) {
        ScriptResult result;
        result.Error = QStringLiteral("'%1' is not a function").arg(function);
        result.Description = result.Error;
        result.ErrorNumber = errors::kTypeError;
        return result;
    }
    if (m_columnsKept && rows <= kKeptRows)
        return CallKeptColumns(callee, arity, rows, values, out);
    const QByteArray buffer(values.data(),
                            static_cast<qsizetype>(static_cast<std::size_t>(arity) * rows * sizeof(double)));
    const QJSValueList args{callee, QJSValue(arity), QJSValue(static_cast<double>(rows)),
                            m_engine->toScriptValue(buffer)};
    QJSValue value;
    ScriptResult result = Guarded([&](bool& threw) {
        value = CallGuarded(m_columns, args, threw);
        // A failure is described from its value; the buffer of results is
        // read below and never turned into text.
        return threw || value.isError() ? value : QJSValue();
    });
    if (!result.Ok)
        return result;
    const QByteArray bytes = m_engine->fromScriptValue<QByteArray>(value);
    return TakeColumn(result, static_cast<std::size_t>(bytes.size()) == rows * sizeof(double), bytes.constData(), rows,
                      out);
}

ScriptResult ScriptHost::CallKeptColumns(const QJSValue& callee, int arity, std::size_t rows, QByteArrayView values,
                                         std::vector<double>& out)
{
    const std::size_t bytes = static_cast<std::size_t>(arity) * rows * sizeof(double);
    if (bytes > 0)
        std::memcpy(const_cast<char*>(m_keptIn.constData()), values.data(), bytes);
    const QJSValueList args{callee, QJSValue(arity), QJSValue(static_cast<double>(rows))};
    QJSValue value;
    ScriptResult result = Guarded([&](bool& threw) {
        value = m_keptColumns.call(args);
        if (value.strictlyEquals(m_keptFailed)) {
            threw = true;
            return m_keptFailed.property(QStringLiteral("error"));
        }
        return value.isError() ? value : QJSValue();
    });
    if (!result.Ok)
        return result;
    return TakeColumn(result, value.isNumber() && value.toNumber() == static_cast<double>(rows), m_keptOut.constData(),
                      rows, out);
}

template <typename Fill>
ScriptResult ScriptHost::CallArray(const QString& function, quint32 size, Fill fill)
{
    QJSValue callee = m_engine->globalObject().property(function);
    if (!callee.isCallable()) {
        ScriptResult result;
        result.Error = result.Description = QStringLiteral("'%1' is not a function").arg(function);
        result.ErrorNumber = errors::kTypeError;
        return result;
    }
    QJSValue array = m_engine->newArray(size);
    fill(array);
    const QJSValueList args{array};
    return Guarded([&](bool& threw) { return CallGuarded(callee, args, threw); });
}

ScriptResult ScriptHost::CallWithArray(const QString& function, std::span<const double> values)
{
    return CallArray(function, static_cast<quint32>(values.size()), [&](QJSValue& array) {
        for (std::size_t i = 0; i < values.size(); ++i)
            array.setProperty(static_cast<quint32>(i), values[i]);
    });
}

ScriptResult ScriptHost::CallWithArray(const QString& function, const QStringList& values)
{
    return CallArray(function, static_cast<quint32>(values.size()), [&](QJSValue& array) {
        for (qsizetype i = 0; i < values.size(); ++i)
            array.setProperty(static_cast<quint32>(i), values[i]);
    });
}

void ScriptHost::CallRows(const QString& function, std::size_t width, std::span<const double> numbers,
                          const QStringList* texts, const std::function<void(const ScriptResult&)>& each)
{
    const std::size_t count =
        width == 0 ? 0 : (texts ? static_cast<std::size_t>(texts->size()) : numbers.size()) / width;
    if (count == 0)
        return;
    const QJSValue callee = m_engine->globalObject().property(function);
    if (!callee.isCallable()) {
        ScriptResult result;
        result.Error = result.Description = QStringLiteral("'%1' is not a function").arg(function);
        result.ErrorNumber = errors::kTypeError;
        for (std::size_t row = 0; row < count; ++row)
            each(result);
        return;
    }
    QJSValue data;
    if (texts) {
        data = m_engine->newArray(static_cast<quint32>(count * width));
        for (std::size_t i = 0; i < count * width; ++i)
            data.setProperty(static_cast<quint32>(i), texts->at(static_cast<qsizetype>(i)));
    } else {
        data = m_engine->toScriptValue(QByteArray(reinterpret_cast<const char*>(numbers.data()),
                                                  static_cast<qsizetype>(count * width * sizeof(double))));
    }
    const QJSValue failed = m_engine->newObject();
    const QJSValue caller = m_rowMaker.call({callee, data, QJSValue(static_cast<double>(width)), failed});
    QJSValueList args{QJSValue(0)};
    for (std::size_t row = 0; row < count; ++row) {
        args[0] = QJSValue(static_cast<double>(row));
        each(Guarded([&](bool& threw) {
            const QJSValue value = caller.call(args);
            if (value.strictlyEquals(failed)) {
                threw = true;
                return failed.property(QStringLiteral("error"));
            }
            return value;
        }));
    }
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

ScriptResult ScriptHost::MakeResult(const QJSValue& value, bool timedOut, bool failed)
{
    ScriptResult result;
    result.TimedOut = timedOut;
    if (timedOut || failed) {
        result.Ok = false;
        if (timedOut) {
            result.Error = ScriptEngine::TimeLimitMessage(m_timeLimit);
            result.Description = result.Error;
            result.ErrorNumber = errors::kTimedOut;
        } else {
            result.Error = value.toString();
            result.Line = value.property(QStringLiteral("lineNumber")).toInt();
            result.ErrorNumber = ErrorNumber(value);
            const QJSValue message = value.property(QStringLiteral("message"));
            result.Description =
                message.isString() && !message.toString().isEmpty() ? message.toString() : result.Error;
        }
        return result;
    }
    result.Ok = true;
    result.Text = value.toString();
    result.IsNumber = ToNumber(value, result.Number);
    if (value.isUndefined() || value.isNull())
        result.Kind = ValueKind::Empty;
    else if (value.isBool())
        result.Kind = ValueKind::Boolean;
    else if (value.isNumber())
        result.Kind = ValueKind::Number;
    else if (value.isString())
        result.Kind = ValueKind::Text;
    else
        result.Kind = ValueKind::Object;
    return result;
}

long ScriptHost::ErrorNumber(const QJSValue& error)
{
    switch (error.errorType()) {
    case QJSValue::SyntaxError: return errors::kSyntax;
    case QJSValue::ReferenceError: return errors::kReference;
    case QJSValue::TypeError: return errors::kTypeError;
    case QJSValue::RangeError: return errors::kRange;
    case QJSValue::URIError: return errors::kUri;
    default: return errors::kThrown;
    }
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
