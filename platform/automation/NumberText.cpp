/*
 * Sorts variants by number type, turns doubles into text and back, and rounds them. One family of
 * methods works in a fixed locale for stored text, the other in the user's locale for what is
 * shown and typed. FormatUser runs through FormatGeneral, and RoundHalfEvenToInteger through
 * RoundHalfEven. The only state kept between calls is a decimal separator remembered per thread
 * inside FormatGeneral.
 */
#include "platform/automation/NumberText.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace automation {

NumberText::Kind NumberText::KindOf(const QVariant& value)
{
    // Goes by the stored type and never reads the content, so the text "12" and an invalid variant
    // both give Other.
    switch (value.metaType().id()) {
    case QMetaType::Bool: return Kind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return Kind::Integer;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return Kind::Character;
    case QMetaType::Double:
    case QMetaType::Float: return Kind::Floating;
    default: return Kind::Other;
    }
}

bool NumberText::IsNumberOrBoolean(const QVariant& value)
{
    const Kind kind = KindOf(value);
    return kind == Kind::Boolean || kind == Kind::Integer || kind == Kind::Floating;
}

QLocale NumberText::FixedLocale()
{
    QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString NumberText::FormatFixed(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // 15 significant digits, as the stored texts have always had; the C
    // conversion never groups digits and always uses ".".
    QString text = QString::number(value, 'g', 15);
    // Negative zero prints as "-0"; stored text keeps a single spelling of zero.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString NumberText::FormatGeneral(double value, const QLocale& locale)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // This also catches negative zero, which compares equal to 0.
    if (value == 0)
        return QStringLiteral("0");
    // %g with a precision of 15 switches to the exponent form below 1E-04 and
    // from 1E+15; the C conversion never groups and writes "." and "e".
    QString text = QString::number(value, 'g', 15);
    // The separator of the locale asked for last: reading it anew would
    // build a text for every number of a grid column.
    static thread_local QLocale lastLocale = QLocale::c();
    static thread_local QString lastPoint = QStringLiteral(".");
    // lastLocale and lastPoint must change together, or a later call with the same locale would
    // get the wrong separator. Being thread_local, they need no lock.
    if (!(locale == lastLocale)) {
        lastLocale = locale;
        lastPoint = locale.decimalPoint();
    }
    const QString& point = lastPoint;
    const bool single = point.size() == 1;
    // A separator longer than one character cannot be swapped in place, so "." stays during the
    // loop and is replaced as a whole afterwards.
    const QChar separator = single ? point.front() : QLatin1Char('.');
    for (QChar& c : text) {
        if (c == QLatin1Char('e'))
            c = QLatin1Char('E');
        else if (c == QLatin1Char('.'))
            c = separator;
    }
    if (!single)
        text.replace(QLatin1Char('.'), point);
    return text;
}

QString NumberText::FormatUser(double value) { return FormatGeneral(value, UserLocale()); }

QString NumberText::FormatUserDigits(double value, int digits) { return UserLocale().toString(value, 'g', digits); }

QString NumberText::FormatUserFixed(double value, int decimals)
{
    return UserLocale().toString(value, 'f', decimals);
}

QString NumberText::FormatCount(long long value) { return UserLocale().toString(value); }

bool NumberText::ParseFixed(const QString& text, double& value)
{
    bool ok = false;
    QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const double parsed = locale.toDouble(text.trimmed(), &ok);
    // On failure the caller's value stays as it was, so a default set beforehand survives.
    if (ok)
        value = parsed;
    return ok;
}

bool NumberText::ParseUser(const QString& text, double& value)
{
    bool ok = false;
    const double parsed = UserLocale().toDouble(text.trimmed(), &ok);
    if (ok)
        value = parsed;
    return ok;
}

double NumberText::RoundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // The default floating-point rounding mode is round-to-nearest-even;
    // nearbyint honours it without raising the inexact flag.
    const int previous = std::fegetround();
    // The thread's rounding mode may have been changed elsewhere. It is set for the calculation
    // and put back only after the division, which also depends on it.
    if (previous != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    double result;
    // Negative counts of decimals are treated like 0 and round to a whole number.
    if (decimals <= 0) {
        result = std::nearbyint(value);
    } else {
        const double scale = std::pow(10.0, decimals);
        const double scaled = value * scale;
        // 0.125 with 2 decimals scales to 12.5, rounds to 12 and gives 0.12. If scaling overflows,
        // as for 1e300 with 10 decimals, the value is returned unrounded.
        result = std::isfinite(scaled) ? std::nearbyint(scaled) / scale : value;
    }
    if (previous != FE_TONEAREST)
        std::fesetround(previous);
    return result;
}

long long NumberText::RoundHalfEvenToInteger(double value) { return static_cast<long long>(RoundHalfEven(value, 0)); }

} // namespace automation
