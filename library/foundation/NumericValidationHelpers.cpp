/*
 * Filters typed keys and repairs the text of number fields. A key filter sees one character and
 * not the text around it, so it cannot tell whether a sign or separator stands in the right place;
 * the text checks parse the whole entry later. The checks for a QLineEdit run the string versions
 * through ValidateBox.
 */
#include "NumericValidationHelpers.h"

#include "FoundationLocale.h"

#include <QLineEdit>

#include <cmath>
#include <limits>

namespace foundation {

namespace {

bool IsDigit(std::uint16_t key) { return key >= '0' && key <= '9'; }

// The separator is asked for on every key so that a change of the user's
// locale while the program runs is followed at once.
bool IsDecimalSeparator(std::uint16_t key)
{
    const QString separator = detail::UserDecimalSeparator();
    // Only the first character of the separator is compared, and an empty separator matches no
    // key.
    return !separator.isEmpty() && separator.at(0).unicode() == key;
}

bool IsOneOf(std::uint16_t key, const char* accepted)
{
    for (const char* c = accepted; *c; ++c) {
        if (static_cast<unsigned char>(*c) == key)
            return true;
    }
    return false;
}

std::uint16_t Accept(std::uint16_t key, bool accepted) { return accepted ? key : 0; }

QString UserNumberText(double value) { return automation::NumberText::FormatUser(value); }

// The check works on a copy, and the box is written only if the text changed, so a valid entry
// keeps its cursor position and sends no change signal. The result comes from the check, not from
// the comparison: a negative number made positive changes the box and still gives false.
template <typename Check>
bool ValidateBox(QLineEdit* box, Check check)
{
    if (!box)
        return false;
    QString text = box->text();
    const bool wroteDefault = check(text);
    if (text != box->text())
        box->setText(text);
    return wroteDefault;
}

} // namespace

std::uint16_t NumericValidationHelpers::FilterDigitKey(std::uint16_t key)
{
    // Backspace arrives as a character too; if it were swallowed, the user could not delete.
    return Accept(key, IsDigit(key) || key == KeyBackspace);
}

std::uint16_t NumericValidationHelpers::FilterSignedIntegerKey(std::uint16_t key)
{
    return Accept(key, IsDigit(key) || key == '-' || key == KeyBackspace);
}

std::uint16_t NumericValidationHelpers::FilterBinaryKey(std::uint16_t key)
{
    return Accept(key, key == '0' || key == '1' || key == KeyBackspace);
}

std::uint16_t NumericValidationHelpers::FilterScientificKey(std::uint16_t key)
{
    // Takes no decimal separator, unlike FilterRealKey.
    return Accept(key, IsDigit(key) || IsOneOf(key, "-+Ee") || key == KeyEnter || key == KeyBackspace);
}

std::uint16_t NumericValidationHelpers::FilterRealKey(std::uint16_t key)
{
    return Accept(key, IsDigit(key) || IsDecimalSeparator(key) || IsOneOf(key, "-+Ee") || key == KeyEnter
                           || key == KeyBackspace);
}

std::uint16_t NumericValidationHelpers::FilterSignedRealKey(std::uint16_t key)
{
    return Accept(key, IsDigit(key) || IsDecimalSeparator(key) || IsOneOf(key, "-+") || key == KeyEnter
                           || key == KeyBackspace);
}

std::uint16_t NumericValidationHelpers::FilterPositiveRealKey(std::uint16_t key)
{
    return Accept(key, IsDigit(key) || IsDecimalSeparator(key) || IsOneOf(key, "+Ee") || key == KeyEnter
                           || key == KeyBackspace);
}

bool NumericValidationHelpers::ValidateDoubleText(QString& text, double defaultValue)
{
    double value = 0.0;
    // Text that parses stays exactly as typed; it is not reformatted.
    if (detail::ParseUserDouble(text, value))
        return false;
    text = UserNumberText(defaultValue);
    return true;
}

bool NumericValidationHelpers::ValidateLongText(QString& text, std::int32_t defaultValue)
{
    double value = 0.0;
    if (detail::ParseUserDouble(text, value)) {
        // The value is only rounded for the range test and the text is kept, so two and a half
        // passes (it rounds to 2) and stays in the field. 3000000000 parses but exceeds 32 bits,
        // so it falls through to the default.
        const double rounded = automation::NumberText::RoundHalfEven(value);
        if (rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max())
            return false;
    }
    text = QString::number(defaultValue);
    return true;
}

bool NumericValidationHelpers::ValidateNonNegativeText(QString& text, double defaultValue)
{
    double value = 0.0;
    if (!detail::ParseUserDouble(text, value)) {
        text = UserNumberText(defaultValue);
        return true;
    }
    // -3 becomes 3; zero and positive numbers keep their text.
    if (value < 0.0)
        text = UserNumberText(std::fabs(value));
    return false;
}

bool NumericValidationHelpers::ValidateDoubleText(QLineEdit* box, double defaultValue)
{
    return ValidateBox(box, [&](QString& text) { return ValidateDoubleText(text, defaultValue); });
}

bool NumericValidationHelpers::ValidateLongText(QLineEdit* box, std::int32_t defaultValue)
{
    return ValidateBox(box, [&](QString& text) { return ValidateLongText(text, defaultValue); });
}

bool NumericValidationHelpers::ValidateNonNegativeText(QLineEdit* box, double defaultValue)
{
    return ValidateBox(box, [&](QString& text) { return ValidateNonNegativeText(text, defaultValue); });
}

} // namespace foundation
