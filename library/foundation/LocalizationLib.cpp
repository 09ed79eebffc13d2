/*
 * Converts numbers to and from text and answers questions about locales. Parsing and formatting
 * are left to NumberText, which has a fixed form for stored text and a user form for typed text;
 * the methods here choose between the two and raise error 13 when no number comes out. Locale
 * numbers are looked up in a small table, and a locale outside it gives 0 or an empty string.
 */
#include "library/foundation/LocalizationLib.h"

#include "interfaces/MrvnError.h"
#include "platform/automation/NumberText.h"

#include <QLocale>
#include <array>

namespace foundation {

namespace {

using automation::NumberText;

// English and Portuguese occur with several territories, so language and territory together
// identify an entry.
struct LocaleId {
    long Id;
    QLocale::Language Language;
    QLocale::Territory Territory;
};

// The locales the system names by number.
constexpr std::array<LocaleId, 16> KnownLocales{{
    {1033, QLocale::English, QLocale::UnitedStates},
    {2057, QLocale::English, QLocale::UnitedKingdom},
    {3081, QLocale::English, QLocale::Australia},
    {4105, QLocale::English, QLocale::Canada},
    {1031, QLocale::German, QLocale::Germany},
    {1036, QLocale::French, QLocale::France},
    {3082, QLocale::Spanish, QLocale::Spain},
    {1040, QLocale::Italian, QLocale::Italy},
    {1043, QLocale::Dutch, QLocale::Netherlands},
    {2070, QLocale::Portuguese, QLocale::Portugal},
    {1046, QLocale::Portuguese, QLocale::Brazil},
    {1049, QLocale::Russian, QLocale::Russia},
    {1045, QLocale::Polish, QLocale::Poland},
    {1053, QLocale::Swedish, QLocale::Sweden},
    {1041, QLocale::Japanese, QLocale::Japan},
    {2052, QLocale::Chinese, QLocale::China},
}};

// Being noreturn, it lets ParseDouble end with this call and no return value.
[[noreturn]] void RaiseTypeMismatch(const QString& text)
{
    throw MrvnError(13, "LocalizationLib", "Type mismatch: '" + text.toStdString() + "' is not a number");
}

bool IsNumericType(const QVariant& value) { return NumberText::IsNumberOrBoolean(value); }

} // namespace

double LocalizationLib::ParseDouble(const QString& text)
{
    double value = 0;
    // The fixed form is tried first, so a text that both forms accept reads the same under every
    // user setting.
    if (NumberText::ParseFixed(text, value) || NumberText::ParseUser(text, value))
        return value;
    RaiseTypeMismatch(text);
}

double LocalizationLib::VariantToDouble(QVariant& value)
{
    double result = 0;
    if (!value.isValid() || value.isNull()) {
        result = 0;
    } else if (IsNumericType(value)) {
        result = value.toDouble();
    } else {
        const QString text = value.toString();
        // Unlike ParseDouble, this does not fall back to the user's form.
        if (!NumberText::ParseFixed(text, result))
            RaiseTypeMismatch(text);
    }
    // Reached only after a successful conversion; when an error is raised the caller's value is
    // unchanged.
    value = result;
    return result;
}

QString LocalizationLib::FormatDouble(double value) { return NumberText::FormatFixed(value); }

QString LocalizationLib::VariantToText(const QVariant& value)
{
    if (IsNumericType(value))
        return FormatDouble(value.toDouble());
    // Text is parsed and written again, so a number in the user's form also comes out in the fixed
    // form.
    return FormatDouble(ParseDouble(value.toString()));
}

bool LocalizationLib::IsEnglishLocale()
{
    const long id = GetUserLocale();
    // Only the United States and the United Kingdom count: 3081 (Australia) and 4105 (Canada) are
    // in the table but give false.
    return id == 1033 || id == 2057;
}

QString LocalizationLib::GetLocaleString(long locale, long item)
{
    for (const LocaleId& known : KnownLocales) {
        if (known.Id != locale)
            continue;
        // The separators are those of the requested locale, whatever the user's is: 1031 with item
        // 14 gives ",".
        const QLocale l(known.Language, known.Territory);
        if (item == DecimalSeparatorItem)
            return l.decimalPoint();
        if (item == ThousandSeparatorItem)
            return l.groupSeparator();
        return QString();
    }
    return QString();
}

long LocalizationLib::GetUserLocale()
{
    const QLocale user;
    // Both parts must match, so German in Austria gives 0, as only Germany is listed.
    for (const LocaleId& known : KnownLocales)
        if (known.Language == user.language() && known.Territory == user.territory())
            return known.Id;
    return 0;
}

QString LocalizationLib::GetDecimalSeparator() { return QLocale().decimalPoint(); }

QString LocalizationLib::GetThousandSeparator() { return QLocale().groupSeparator(); }

bool LocalizationLib::IsNumericText(const QString& text)
{
    // Where "," is the decimal separator, "1.234" could be meant as 1234 or as 1.234, so such a
    // text is refused before it is parsed.
    if (GetDecimalSeparator() == QLatin1String(",") && text.contains(QLatin1Char('.')))
        return false;
    double value = 0;
    return NumberText::ParseUser(text, value);
}

// With no decimals, 2.5 gives 2 and 3.5 gives 4.
double LocalizationLib::RoundHalfEven(double value, int decimals) { return NumberText::RoundHalfEven(value, decimals); }

} // namespace foundation
