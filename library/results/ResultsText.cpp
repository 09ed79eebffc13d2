#include "library/results/ResultsText.h"
#include "platform/automation/NumberText.h"

#include <cmath>

namespace results {

namespace {

// "1e-05" -> "1E-05" and "." -> the locale's separator.
QString Localise(QString text, const QLocale& locale)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('e'))
            c = QLatin1Char('E');
    }
    const QString point = locale.decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

} // namespace

QString GeneralText(double value, const QLocale& locale)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0");
    // %g switches to the exponent form below 1E-04 and from 1E+15 with a
    // precision of 15, which is the general form.
    return Localise(automation::NumberText::FormatFixed(value), locale);
}

QString FigureText(double value, const QLocale& locale)
{
    if (!std::isfinite(value) || value == 0)
        return GeneralText(value, locale);
    QString text = QString::number(value, 'g', automation::NumberText::kFigureDigits);
    if (text.startsWith(QLatin1String("-0")) && text.size() == 2)
        text = QStringLiteral("0");
    return Localise(text, locale);
}

QString GroupedText(double value, int decimals, const QLocale& locale)
{
    if (!std::isfinite(value))
        return GeneralText(value, locale);
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(value, 'f', decimals);
}

QString ScientificText(double value, const QLocale& locale)
{
    if (!std::isfinite(value))
        return GeneralText(value, locale);
    return Localise(QString::number(value, 'E', 2), locale);
}

bool ReadNumber(const QString& text, double& value, const QLocale& locale)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    double v = locale.toDouble(trimmed, &ok);
    if (!ok) {
        // The exponent form is written with "E"; QLocale reads both cases.
        v = locale.toDouble(QString(trimmed).replace(QLatin1Char('E'), QLatin1Char('e')), &ok);
    }
    if (ok)
        value = v;
    return ok;
}

} // namespace results
