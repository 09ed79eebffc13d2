/*
 * Turns calls with QVariant values into script text for a ScriptEngine, and turns its results back
 * into QVariant values or MrvnError exceptions. Results of added code, evaluated texts and
 * procedure calls all pass through Check, which keeps the last error in step with the latest
 * result. Run has no call message of its own: it checks the procedure name, sends number arrays
 * ahead as globals, and evaluates a small generated function that completes them and makes the
 * call.
 */
#include "ScriptControl.h"

#include "interfaces/MrvnError.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <vector>

namespace script {
namespace {

constexpr const char* kSource = "ScriptControl";

// A value as a script literal; an empty value is undefined.
QString Literal(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("undefined");
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QString: {
        // A JSON string is a script string literal.
        const QByteArray json = QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact);
        // A JSON document needs an array or object at its top, so the text was wrapped in a list;
        // cutting the first and last byte drops the brackets: ["a"] becomes "a".
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    }
    default: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            return QStringLiteral("undefined");
        // QString::number would write nan or inf, which a script reads as undeclared names.
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        // Seventeen significant digits bring the same double back when the script parses the text.
        return QString::number(d, 'g', 17);
    }
    }
}

// Run puts the name unquoted into script source, so only ASCII letters, digits, _ and $ pass: f1
// does, 1f and a.b do not.
bool IsIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool ok = c == u'_' || c == u'$' || (c.isLetter() && c.unicode() < 128)
                        || (i > 0 && c.isDigit() && c.unicode() < 128);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

ScriptControl::ScriptControl() : m_engine(std::chrono::milliseconds(kDefaultTimeoutMs)) {}

void ScriptControl::Reset()
{
    m_engine.Reset();
    m_error = ScriptError();
}

void ScriptControl::SetLanguage(const QString& language)
{
    const QString l = language.trimmed().toLower();
    if (l != QLatin1String("jscript") && l != QLatin1String("javascript"))
        throw MrvnError(kInvalidLanguage, kSource,
                        "Invalid property value: the language " + language.toStdString()
                            + " is not available; scripts are JavaScript.");
    m_language = language;
}

void ScriptControl::SetTimeout(long milliseconds)
{
    // 0 becomes 10000 and 90000 becomes 60000.
    m_timeoutMs = milliseconds <= 0 ? kDefaultTimeoutMs : std::min(milliseconds, kMaxTimeoutMs);
    m_engine.SetTimeLimit(std::chrono::milliseconds(m_timeoutMs));
}

QVariant ScriptControl::ToVariant(const ScriptResult& result)
{
    switch (result.Kind) {
    case ValueKind::Empty: return {};
    case ValueKind::Boolean: return QVariant(result.Number != 0.0);
    case ValueKind::Number: return QVariant(result.Number);
    default: return QVariant(result.Text);
    }
}

QVariant ScriptControl::Check(const ScriptResult& result)
{
    if (result.Ok) {
        m_error = ScriptError();
        return ToVariant(result);
    }
    // Engine numbers below the script range are reported as kThrown, so callers see only script
    // error numbers.
    m_error.Number = result.ErrorNumber >= errors::kFirstScriptError ? result.ErrorNumber : errors::kThrown;
    m_error.Line = result.Line;
    m_error.Column = 0;
    m_error.Description = result.Description.isEmpty() ? result.Error : result.Description;
    m_error.Source = QStringLiteral("Script error");
    throw MrvnError(m_error.Number, kSource, m_error.Description.toStdString());
}

void ScriptControl::AddCode(const QString& code) { Check(m_engine.AddCode(code)); }

QVariant ScriptControl::Eval(const QString& expression) { return Check(m_engine.Evaluate(expression)); }

QVariant ScriptControl::Run(const QString& procedure, const QVariantList& arguments)
{
    // A refused name goes through Check as a failed result, so it is recorded and raised like a
    // script error.
    if (!IsIdentifier(procedure)) {
        ScriptResult r;
        r.Description = QStringLiteral("'%1' is not a procedure name").arg(procedure);
        r.ErrorNumber = errors::kReference;
        return Check(r);
    }
    // Arrays of numbers travel as numbers, with the empty places (and any
    // text) put in by script; single values as literals.
    QStringList args;
    QString fixes;
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        const QVariant& a = arguments[k];
        if (a.typeId() != QMetaType::QVariantList) {
            args << Literal(a);
            continue;
        }
        const QString name = QStringLiteral("__mrvnArgument%1").arg(k);
        const QVariantList items = a.toList();
        std::vector<double> numbers(static_cast<std::size_t>(items.size()), 0.0);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QVariant& item = items[i];
            // Texts and bools can convert to double too; they are excluded so that "12" reaches
            // the script as text, not as 12.
            const bool plainNumber = item.isValid() && !item.isNull() && item.typeId() != QMetaType::QString
                                     && item.typeId() != QMetaType::Bool && item.canConvert<double>();
            if (plainNumber)
                numbers[static_cast<std::size_t>(i)] = item.toDouble();
            else
                fixes += QStringLiteral("%1[%2]=%3;").arg(name).arg(i).arg(Literal(item));
        }
        m_engine.SetGlobalArray(name, numbers);
        args << name;
    }
    // For f with the list (1, empty) and 5, this gives
    // (function(){__mrvnArgument0[1]=undefined;return f(__mrvnArgument0,5);})(). The three texts
    // go into one arg call because chained calls would also replace a %2 inside an argument's
    // text.
    const QString call = QStringLiteral("(function(){%1return %2(%3);})()").arg(fixes, procedure, args.join(u','));
    return Check(m_engine.Evaluate(call));
}

} // namespace script
