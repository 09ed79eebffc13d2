#pragma once
#include <QString>
#include <QVariant>

namespace foundation {

// Numbers to and from text. Everything the library writes into run
// parameters, XML or files goes through FormatDouble and is read back with
// ParseDouble or VariantToDouble: the fixed locale, English (United Kingdom),
// "." as decimal point and no group separators, whatever the user's settings
// are. What the user types is tested with IsNumericText and the user's
// separators. Locale identifiers are the platform-neutral numbers 1033
// (en-US), 2057 (en-GB), ...
class LocalizationLib final {
public:
    LocalizationLib() = delete;

    static constexpr long FixedLocaleId = 2057;
    static constexpr long DecimalSeparatorItem = 14;
    static constexpr long ThousandSeparatorItem = 15;

    // The fixed locale first, then the user's; raises MrvnError 13 (type
    // mismatch) for a text that neither accepts.
    static double ParseDouble(const QString& text);
    // Converts the value in place to a double in the fixed locale; an empty
    // or null value gives 0. Raises MrvnError 13 for a non-number.
    static double VariantToDouble(QVariant& value);
    // "." as decimal point, no group separators, up to 15 significant digits.
    static QString FormatDouble(double value);
    // A number (or a numeric text) as FormatDouble gives it; raises
    // MrvnError 13 for a non-number.
    static QString VariantToText(const QVariant& value);

    static bool IsEnglishLocale();
    // Item 14 (decimal separator) or 15 (group separator) of a locale; empty
    // for other items or an unknown locale.
    static QString GetLocaleString(long locale, long item);
    // The user's locale identifier; 0 when the user's language has none here.
    static long GetUserLocale();
    static QString GetDecimalSeparator();
    static QString GetThousandSeparator();
    // False when the user's decimal separator is "," and the text holds a
    // "."; otherwise whether the text is a number in the user's locale.
    static bool IsNumericText(const QString& text);

    // Rounds halves to the even neighbour; the one rounding helper of the
    // library.
    static double RoundHalfEven(double value, int decimals = 0);
};

} // namespace foundation
