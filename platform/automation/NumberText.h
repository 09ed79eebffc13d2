#pragma once
#include <QLocale>
#include <QString>
#include <QVariant>

namespace automation {

// Numbers as text. Everything stored (run parameters, XML, files, settings)
// uses the fixed locale, English (United Kingdom) with "." as decimal point
// and no group separators, whatever the user's settings are; what the user
// sees and types uses the user's locale, QLocale(). It lives here, QtCore
// only, because this is the one library the core, the shell and the control
// library all load.
class NumberText final {
public:
    NumberText() = delete;

    // What kind of number a variant holds by its type alone (a text that
    // reads as a number is still Other). Callers differ in whether a Boolean
    // or a character counts as a number, so the kinds are kept apart.
    enum class Kind {
        Other,
        Boolean,
        Integer,
        Character,
        Floating
    };
    static Kind KindOf(const QVariant& value);
    // Boolean, Integer or Floating: the types the control library converts
    // to a number without reading text.
    static bool IsNumberOrBoolean(const QVariant& value);

    // en-GB with no group separators in output; input accepts "," groups.
    static QLocale FixedLocale();
    static QLocale UserLocale() { return QLocale(); }

    // The value with up to 15 significant digits and no trailing zeros,
    // exponent form for very large and very small magnitudes ("1e+20",
    // "1e-07"); "." as decimal point, never a group separator.
    static QString FormatFixed(double value);
    // The general form of a number as the user reads it, the one text of
    // every number shown without a fixed count of decimals: at most 15
    // significant digits, no trailing zeros, the locale's decimal separator,
    // never a group separator, and the exponent form with a capital "E"
    // below 1E-04 and from 1E+15 ("1E-05", "1.5E+20"), whatever the locale
    // writes itself.
    static QString FormatGeneral(double value, const QLocale& locale);
    // FormatGeneral in the user's locale.
    static QString FormatUser(double value);
    // The value as the user reads it with up to `digits` significant digits,
    // grouped as the user's locale groups: the short figures of chart labels.
    static QString FormatUserDigits(double value, int digits);
    // The value as the user reads it with exactly `decimals` decimals,
    // grouped as the user's locale groups.
    static QString FormatUserFixed(double value, int decimals);
    // A count as the user reads it, grouped as the user's locale groups.
    static QString FormatCount(long long value);
    // A text in the fixed locale; blanks around the number are allowed.
    static bool ParseFixed(const QString& text, double& value);
    // A text in the user's locale; blanks around the number are allowed.
    static bool ParseUser(const QString& text, double& value);

    // Rounds to the given number of decimals with halves going to the even
    // neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). The value is scaled by
    // 10^decimals in double arithmetic, so 2.675 (stored as 2.67499...)
    // rounds to 2.67.
    static double RoundHalfEven(double value, int decimals = 0);
    // RoundHalfEven to a whole number, as a 64-bit integer.
    static long long RoundHalfEvenToInteger(double value);
};

} // namespace automation
