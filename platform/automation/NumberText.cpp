#include "platform/automation/NumberText.h"

#include <QRegularExpression>

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace automation {

NumberText::Kind NumberText::KindOf(const QVariant& value)
{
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
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString NumberText::FormatUser(double value)
{
    QLocale locale = UserLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

QString NumberText::FormatUserDigits(double value, int digits) { return UserLocale().toString(value, 'g', digits); }

QString NumberText::FormatUserFixed(double value, int decimals)
{
    return UserLocale().toString(value, 'f', decimals);
}

QString NumberText::FormatCount(long long value) { return UserLocale().toString(value); }

QString NumberText::FormatFigure(double value)
{
    QLocale locale = UserLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', kFigureDigits);
}

QString NumberText::ShortenFigures(const QString& text)
{
    const QLocale locale = UserLocale();
    const QString point = locale.decimalPoint();
    // A number with decimals (and perhaps an exponent) that is not part of a
    // longer word or number; built once per decimal separator.
    static thread_local QString patternPoint;
    static thread_local QRegularExpression number;
    if (point != patternPoint) {
        patternPoint = point;
        const QString p = QRegularExpression::escape(point);
        number = QRegularExpression(QStringLiteral(R"((?<![\w.,])-?\d+)") + p
                                    + QStringLiteral(R"(\d+(?:[eE][+-]?\d+)?(?!\w|[.,]\d))"));
    }
    static const QRegularExpression notDigit(QStringLiteral("[^0-9]"));
    QString result;
    qsizetype done = 0;
    for (auto it = number.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString found = match.captured(0);
        // The significant digits: those of the mantissa after its leading
        // zeros.
        const qsizetype exponent = std::max(found.indexOf(QLatin1Char('e')), found.indexOf(QLatin1Char('E')));
        QString digits = exponent < 0 ? found : found.left(exponent);
        digits.remove(notDigit);
        qsizetype lead = 0;
        while (lead < digits.size() && digits[lead] == QLatin1Char('0'))
            ++lead;
        bool ok = false;
        const double value = locale.toDouble(found, &ok);
        result += text.mid(done, match.capturedStart(0) - done);
        if (ok && digits.size() - lead > kFigureDigits) {
            QString shortened = FormatFigure(value);
            // The exponent keeps the case it was written in ("1.5E-05").
            if (found.contains(QLatin1Char('E')))
                shortened.replace(QLatin1Char('e'), QLatin1Char('E'));
            result += shortened;
        } else {
            result += found;
        }
        done = match.capturedEnd(0);
    }
    return done == 0 ? text : result + text.mid(done);
}

bool NumberText::ParseFixed(const QString& text, double& value)
{
    bool ok = false;
    QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const double parsed = locale.toDouble(text.trimmed(), &ok);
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
    if (previous != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    double result;
    if (decimals <= 0) {
        result = std::nearbyint(value);
    } else {
        const double scale = std::pow(10.0, decimals);
        const double scaled = value * scale;
        result = std::isfinite(scaled) ? std::nearbyint(scaled) / scale : value;
    }
    if (previous != FE_TONEAREST)
        std::fesetround(previous);
    return result;
}

long long NumberText::RoundHalfEvenToInteger(double value) { return static_cast<long long>(RoundHalfEven(value, 0)); }

} // namespace automation
