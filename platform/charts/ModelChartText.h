#pragma once
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <span>

#include "interfaces/MrvnError.h"

namespace charts {

// Texts and checks shared by the model charts.
namespace ModelChartText {

// A number as the user reads it: up to 15 significant digits, the user's
// decimal separator, no group separator.
inline QString UserNumber(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// A number for a chart label: at most `digits` decimals without trailing
// zeros, the exponent form when the fixed form would be unreadable.
inline QString LabelNumber(double value, int digits = 8)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (value == 0)
        return QStringLiteral("0");
    const double magnitude = std::abs(value);
    if (magnitude >= 1e10 || magnitude < 0.5 * std::pow(10.0, -digits))
        return locale.toString(value, 'e', 6);
    QString text = locale.toString(value, 'f', digits);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

// Lines joined by CR LF, none after the last.
inline QString JoinLines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

// Replaces the clipboard's content by the text; false without a clipboard.
inline bool PutOnClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->clear();
    clipboard->setText(text);
    return true;
}

// Raises MrvnError 9 unless every array holds at least `count` elements, so
// that no chart reads past what it was given.
template <typename... Spans>
void CheckCount(const char* source, std::int64_t count, const Spans&... arrays)
{
    if (count < 0)
        throw MrvnError(5, source, "Invalid procedure call or argument: a negative record count");
    const bool enough = ((static_cast<std::int64_t>(arrays.size()) >= count) && ...);
    if (!enough)
        throw MrvnError(9, source, "Subscript out of range: the arrays hold fewer elements than the record count");
}

} // namespace ModelChartText
} // namespace charts
