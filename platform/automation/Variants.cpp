#include "platform/automation/Variants.h"

#include "interfaces/MrvnError.h"
#include "platform/automation/NumberText.h"

#include <QLocale>
#include <cstdint>
#include <cmath>
#include <limits>

namespace automation {

namespace {

// Booleans are not numbers here: they convert to -1/0 on their own path.
bool IsNumberType(const QVariant& value)
{
    const NumberText::Kind kind = NumberText::KindOf(value);
    return kind == NumberText::Kind::Integer || kind == NumberText::Kind::Character
           || kind == NumberText::Kind::Floating;
}

bool ReadNumber(const QString& text, double& value)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // The "." reading goes first, so "1.234" is 1.234 even where the user's locale groups with
    // "."; "1234,56" fails here and is read by a locale with a decimal comma. On failure value is
    // overwritten, so callers must check the result.
    value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale().toDouble(trimmed, &ok);
    return ok;
}

[[noreturn]] void RaiseMismatch(const QVariant& value)
{
    throw MrvnError(13, "automation", "Type mismatch: " + value.toString().toStdString());
}

} // namespace

bool Variants::IsEmpty(const QVariant& value) { return !value.isValid() || value.isNull(); }

bool Variants::IsNumeric(const QVariant& value)
{
    if (IsNumberType(value))
        return true;
    double unused = 0;
    return value.metaType().id() == QMetaType::QString && ReadNumber(value.toString(), unused);
}

QObject* Variants::ToObject(const QVariant& value) { return IsEmpty(value) ? nullptr : qvariant_cast<QObject*>(value); }

double Variants::ToDouble(const QVariant& value)
{
    if (IsEmpty(value))
        return 0;
    if (IsNumberType(value))
        return value.toDouble();
    // Must come before the text path, where a boolean would read "true" or "false" and raise a
    // mismatch.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    double number = 0;
    if (ReadNumber(value.toString(), number))
        return number;
    RaiseMismatch(value);
}

long Variants::ToLong(const QVariant& value)
{
    const double number = ToDouble(value);
    const double rounded = NumberText::RoundHalfEven(number);
    // The range is checked after rounding: 2147483647.4 becomes 2147483647 and passes, while
    // 2147483647.5 goes to the even 2147483648 and raises 6. The 32-bit limits hold even where
    // long is wider.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int32_t>::min()
        || rounded > std::numeric_limits<std::int32_t>::max())
        throw MrvnError(6, "automation", "Overflow: " + value.toString().toStdString());
    return static_cast<long>(rounded);
}

bool Variants::ToBool(const QVariant& value)
{
    if (IsEmpty(value))
        return false;
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return ToDouble(value) != 0;
}

QString Variants::ToText(const QVariant& value)
{
    if (IsEmpty(value))
        return QString();
    // QVariant itself would write booleans in lower case.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

} // namespace automation
