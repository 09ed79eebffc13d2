#include "library/results/ResultsText.h"
#include "platform/automation/NumberText.h"

#include <cmath>

namespace results {

QString GeneralText(double value, const QLocale& locale)
{
    return automation::NumberText::FormatGeneral(value, locale);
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
    QString text = QString::number(value, 'E', 2);
    const QString point = locale.decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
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
