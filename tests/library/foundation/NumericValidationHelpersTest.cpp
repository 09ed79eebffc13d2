/*
 * Checks the key filters and text checks behind numeric input boxes, under a decimal point and a
 * decimal comma. A filter takes a key code and returns it unchanged to let the key through, or 0
 * to swallow it; Accepted runs a whole set of keys through one filter and collects the survivors.
 * The text checks return whether they had to replace the text with a default, which they write in
 * the user's format. Both depend on the current user locale, so a ScopedUserLocale must be set
 * before they are called.
 */
#include "library/foundation/NumericValidationHelpers.h"

#include "ScopedUserLocale.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <string>

using foundation::NumericValidationHelpers;

namespace {

using Filter = std::uint16_t (*)(std::uint16_t);

// The keys among "0-9 . , - + E e Enter Backspace x space" that a filter lets through.
std::string Accepted(Filter filter)
{
    // The order of the keys here is also their order in the result, so the expected strings in the
    // tests must follow it.
    const std::u16string keys = u"0123456789.,-+Eex \r\b";
    std::string accepted;
    for (char16_t key : keys) {
        const auto code = static_cast<std::uint16_t>(key);
        const auto result = filter(code);
        // A filter may only pass or swallow a key; turning it into a different one is a failure.
        EXPECT_TRUE(result == 0 || result == code);
        if (result != 0)
            accepted += key == u'\r' ? 'R' : key == u'\b' ? 'B' : static_cast<char>(key);
    }
    return accepted;
}

} // namespace

TEST(NumericValidationHelpers, KeyFiltersUnderAPointDecimalSeparator)
{
    ScopedUserLocale locale(ScopedUserLocale::PointDecimal());
    // Enter passes only through the scientific filter and the three real ones, Backspace through
    // all seven. The scientific filter takes an exponent but no decimal separator, and the
    // positive one takes a plus but no minus.
    const struct {
        const char* name;
        Filter filter;
        const char* accepted;
    } cases[] = {
        {"digit", &NumericValidationHelpers::FilterDigitKey, "0123456789B"},
        {"signed integer", &NumericValidationHelpers::FilterSignedIntegerKey, "0123456789-B"},
        {"binary", &NumericValidationHelpers::FilterBinaryKey, "01B"},
        {"scientific", &NumericValidationHelpers::FilterScientificKey, "0123456789-+EeRB"},
        {"real", &NumericValidationHelpers::FilterRealKey, "0123456789.-+EeRB"},
        {"signed real", &NumericValidationHelpers::FilterSignedRealKey, "0123456789.-+RB"},
        {"positive real", &NumericValidationHelpers::FilterPositiveRealKey, "0123456789.+EeRB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Accepted(c.filter), c.accepted) << c.name;
}

TEST(NumericValidationHelpers, KeyFiltersUnderACommaDecimalSeparator)
{
    ScopedUserLocale locale(ScopedUserLocale::CommaDecimal());
    // Compared with the point locale only the separator changes places: the comma passes and the
    // point is swallowed. The digit filter takes neither.
    EXPECT_EQ(Accepted(&NumericValidationHelpers::FilterRealKey), "0123456789,-+EeRB");
    EXPECT_EQ(Accepted(&NumericValidationHelpers::FilterSignedRealKey), "0123456789,-+RB");
    EXPECT_EQ(Accepted(&NumericValidationHelpers::FilterPositiveRealKey), "0123456789,+EeRB");
    EXPECT_EQ(Accepted(&NumericValidationHelpers::FilterDigitKey), "0123456789B");
}

TEST(NumericValidationHelpers, FollowsAChangeOfTheUsersLocale)
{
    {
        // The inner block ends this locale before the next one is set. The same filter must then
        // answer differently, so the separator may not be remembered from the first call.
        ScopedUserLocale locale(ScopedUserLocale::PointDecimal());
        EXPECT_EQ(NumericValidationHelpers::FilterRealKey('.'), '.');
    }
    ScopedUserLocale locale(ScopedUserLocale::CommaDecimal());
    EXPECT_EQ(NumericValidationHelpers::FilterRealKey('.'), 0);
    EXPECT_EQ(NumericValidationHelpers::FilterRealKey(','), ',');
}

TEST(NumericValidationHelpers, TextChecksUnderBothSeparators)
{
    // Each row gives a check, a locale, the text in the box, the default, and the expected result
    // and text. The long check replaces 3000000000, which exceeds 32 bits, but keeps "4,4" as
    // typed. The non-negative check drops the minus sign of -3.5 and still returns false, since no
    // default was written. Defaults take the row's separator, so 7.25 becomes "7,25".
    const struct {
        const char* check;
        QLocale locale;
        const char* text;
        double defaultValue;
        bool wroteDefault;
        const char* after;
    } cases[] = {
        {"double", ScopedUserLocale::PointDecimal(), "2.5", 7, false, "2.5"},
        {"double", ScopedUserLocale::PointDecimal(), "abc", 7.25, true, "7.25"},
        {"double", ScopedUserLocale::PointDecimal(), "", 1, true, "1"},
        {"double", ScopedUserLocale::CommaDecimal(), "2,5", 7, false, "2,5"},
        {"double", ScopedUserLocale::CommaDecimal(), "x", 7.25, true, "7,25"},
        {"long", ScopedUserLocale::PointDecimal(), "42", 3, false, "42"},
        {"long", ScopedUserLocale::PointDecimal(), "3000000000", 3, true, "3"},
        {"long", ScopedUserLocale::PointDecimal(), "-2147483648", 3, false, "-2147483648"},
        {"long", ScopedUserLocale::PointDecimal(), "twelve", -1, true, "-1"},
        {"long", ScopedUserLocale::CommaDecimal(), "4,4", 3, false, "4,4"},
        {"nonneg", ScopedUserLocale::PointDecimal(), "-3.5", 1, false, "3.5"},
        {"nonneg", ScopedUserLocale::PointDecimal(), "0", 1, false, "0"},
        {"nonneg", ScopedUserLocale::PointDecimal(), "8", 1, false, "8"},
        {"nonneg", ScopedUserLocale::PointDecimal(), "?", 0.5, true, "0.5"},
        {"nonneg", ScopedUserLocale::CommaDecimal(), "-3,5", 1, false, "3,5"},
    };
    for (const auto& c : cases) {
        ScopedUserLocale locale(c.locale);
        // QLineEdit is a widget, so the test program must have a QApplication running.
        QLineEdit box;
        box.setText(QString::fromLatin1(c.text));
        bool wrote = false;
        // Converted to std::string so that the comparisons below compare characters and not
        // pointers.
        const std::string check = c.check;
        if (check == "double")
            wrote = NumericValidationHelpers::ValidateDoubleText(&box, c.defaultValue);
        else if (check == "long")
            wrote = NumericValidationHelpers::ValidateLongText(&box, static_cast<std::int32_t>(c.defaultValue));
        else
            wrote = NumericValidationHelpers::ValidateNonNegativeText(&box, c.defaultValue);
        EXPECT_EQ(wrote, c.wroteDefault) << c.check << " " << c.text;
        EXPECT_EQ(box.text().toStdString(), c.after) << c.check << " " << c.text;
    }
}

TEST(NumericValidationHelpers, APointNumberIsRefusedUnderACommaLocale)
{
    ScopedUserLocale locale(ScopedUserLocale::CommaDecimal());
    QString text = "2.5x";
    // This overload works on a plain string and changes it in place. The default 1.5 arrives with
    // the user's comma.
    EXPECT_TRUE(NumericValidationHelpers::ValidateDoubleText(text, 1.5));
    EXPECT_EQ(text, "1,5");
}
