#include "library/results/ResultsText.h"
#include "platform/automation/NumberText.h"

#include <algorithm>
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
    // A double holds fifteen significant digits: the decimals past them are
    // written as zeros, not as the digits of its binary fraction.
    constexpr int kSignificant = 15;
    const double magnitude = std::fabs(value);
    const int whole = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 0;
    const int kept = std::clamp(kSignificant - whole, 0, decimals);
    QString text = grouped.toString(value, 'f', kept);
    if (kept < decimals) {
        if (kept == 0)
            text += grouped.decimalPoint();
        text += QString(decimals - kept, QLatin1Char('0'));
    }
    return text;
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
