/*
 * Checks how numbers are rounded, written and read. The fixed form ignores the user's locale, the
 * general form takes its decimal separator, and short figures, fixed decimals and counts take its
 * grouping too. UserLocale changes Qt's default locale, which the whole process shares, and puts
 * it back at the end of its scope. The read-back tests tie the writing and parsing methods
 * together, and the last test sorts variants by type.
 */
#include "platform/automation/NumberText.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Runs a test body under a user locale, restoring the previous one.
class UserLocale {
public:
    // The previous locale is stored in the initializer list, before the body changes the default.
    // A default-constructed QLocale is a copy of the current default.
    explicit UserLocale(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~UserLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

using automation::NumberText;

TEST(NumberText, RoundsHalvesToEven)
{
    // A half goes to the even neighbour: 0.125 to two decimals is 12.5 hundredths, which gives 12
    // and so 0.12, while 0.375 is 37.5 and gives 0.38. EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as
    // equal, so the sign of a zero is not checked here.
    const struct {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {0.5, 0, 0},      {1.5, 0, 2},     {2.5, 0, 2},         {3.5, 0, 4},    {-0.5, 0, -0.0},
        {-1.5, 0, -2},    {-2.5, 0, -2},   {2.4999, 0, 2},      {2.5001, 0, 3}, {0.125, 2, 0.12},
        {0.375, 2, 0.38}, {1.005, 2, 1.0}, {12345.5, 0, 12346}, {7.45, 1, 7.4},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NumberText::RoundHalfEven(c.value, c.decimals), c.expected) << c.value << " @" << c.decimals;
    EXPECT_EQ(NumberText::RoundHalfEvenToInteger(1000.0 / 500 + 1), 3);
    // 50.5 goes down to the even 50.
    EXPECT_EQ(NumberText::RoundHalfEvenToInteger(5050.0 / 100), 50);
    EXPECT_TRUE(std::isnan(NumberText::RoundHalfEven(NAN)));
}

TEST(NumberText, FormatsInTheFixedLocaleWhateverTheUserLocale)
{
    // A German locale writes a decimal comma, so any use of the user's locale would show in the
    // texts below.
    UserLocale german(QLocale(QLocale::German, QLocale::Germany));
    // 0.1 + 0.2 is stored as slightly more than 0.3, and the digits beyond the fifteenth are
    // dropped. Negative zero loses its sign. The exponent has a small "e" here, where the user's
    // form has a capital one.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},
        {-0.5, "-0.5"},
        {1234.5, "1234.5"},
        {1234567.25, "1234567.25"},
        {100, "100"},
        {0, "0"},
        {0.1 + 0.2, "0.3"},
        {1e20, "1e+20"},
        {1e-7, "1e-07"},
        {-0.0, "0"},
        {3.14159265358979, "3.14159265358979"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText::FormatFixed(c.value).toStdString(), c.text) << c.value;
}

TEST(NumberText, FormatsForTheUserWithTheirSeparatorAndNoGroups)
{
    const struct {
        QLocale locale;
        double value;
        const char* text;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), 1234567.25, "1234567,25"},
        {QLocale(QLocale::German, QLocale::Germany), 0.1 + 0.2, "0,3"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1234567.25, "1234567.25"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1e20, "1E+20"},
    };
    for (const auto& c : cases) {
        // Lives for one pass, so each case starts from the original default.
        UserLocale user(c.locale);
        EXPECT_EQ(NumberText::FormatUser(c.value).toStdString(), c.text) << c.locale.name().toStdString();
    }
}

// Short figures (chart labels), fixed decimals and counts keep the grouping
// of the user's locale.
TEST(NumberText, ShortFiguresFixedDecimalsAndCountsAreGroupedAsTheUserGroups)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Formats under the locale, restoring the previous one.
    const auto under = [](const QLocale& locale, auto format) {
        // The formatter comes in as a callable so that it runs after the locale is set. A
        // ready-made string would have been formatted before this line.
        UserLocale user(locale);
        return format().toStdString();
    };
    EXPECT_EQ(under(german, [] { return NumberText::FormatUserDigits(1234567.25, 10); }), "1.234.567,25");
    EXPECT_EQ(under(english, [] { return NumberText::FormatUserDigits(1234567.25, 10); }), "1,234,567.25");
    EXPECT_EQ(under(english, [] { return NumberText::FormatUserDigits(2.0 / 3.0, 3); }), "0.667");
    // Six digits cannot hold the seven before the decimal point, so the figure turns to the
    // exponent form. Ten digits were enough for all nine.
    EXPECT_EQ(under(english, [] { return NumberText::FormatUserDigits(1234567.25, 6); }), "1.23457E+06");
    EXPECT_EQ(under(german, [] { return NumberText::FormatUserFixed(12.5, 2); }), "12,50");
    EXPECT_EQ(under(english, [] { return NumberText::FormatUserFixed(1234.5, 1); }), "1,234.5");
    EXPECT_EQ(under(german, [] { return NumberText::FormatCount(1234567); }), "1.234.567");
    EXPECT_EQ(under(english, [] { return NumberText::FormatCount(-42); }), "-42");
}

// The general form whatever the locale writes itself: 15 significant digits
// at most, the locale's decimal separator, no grouping, a capital "E" (the C
// locale and the Qt conversion write "e").
TEST(NumberText, GeneralFormHasFifteenDigitsTheLocaleSeparatorAndACapitalE)
{
    const QLocale c = QLocale::c();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // 28.275885896099997 rounds at 15 digits to 28.2758858961000, and the trailing zeros go.
    // 123456789012345 just fits in 15 digits and stays plain, while 1e15 needs 16 and takes an
    // exponent. On the small side 0.0001 is still plain and 3.01875e-05 is not.
    const struct {
        QLocale Locale;
        double Value;
        const char* Text;
    } cases[] = {
        {c, 0.501656125659714, "0.501656125659714"},
        {c, 3.01875e-05, "3.01875E-05"},
        {c, 28.275885896099997, "28.2758858961"},
        {c, 2995.844880778376137, "2995.84488077838"},
        {c, 1.0 / 3.0, "0.333333333333333"},
        {c, 0.0001, "0.0001"},
        {c, 1e15, "1E+15"},
        {c, 123456789012345, "123456789012345"},
        {c, -1.5e-7, "-1.5E-07"},
        {c, -0.0, "0"},
        {c, 17, "17"},
        {english, 1234567.25, "1234567.25"},
        {english, 9.11286e-10, "9.11286E-10"},
        {german, 0.501656125659714, "0,501656125659714"},
        {german, 3.01875e-05, "3,01875E-05"},
        {german, 1234567.5, "1234567,5"},
        {c, NAN, "NaN"},
        {c, -INFINITY, "-Infinity"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Text);
        EXPECT_EQ(NumberText::FormatGeneral(k.Value, k.Locale).toStdString(), k.Text);
        // FormatGeneral was given its locale. FormatUser takes the default one, so that has to be
        // set before the two can be compared.
        UserLocale user(k.Locale);
        EXPECT_EQ(NumberText::FormatUser(k.Value).toStdString(), k.Text) << "the user's form is the general one";
    }
}

// What the general form writes reads back in the user's locale.
TEST(NumberText, GeneralFormReadsBackInTheUserLocale)
{
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        UserLocale user(locale);
        // These values have at most 15 significant digits, so writing them loses nothing and the
        // values read back can be compared closely.
        for (double value : {3.01875e-05, 0.501656125659714, -2.5e20}) {
            double back = 0;
            ASSERT_TRUE(NumberText::ParseUser(NumberText::FormatUser(value), back)) << value;
            EXPECT_DOUBLE_EQ(back, value);
        }
    }
}

TEST(NumberText, ParsesFixedTextUnderADecimalCommaUserLocale)
{
    UserLocale german(QLocale(QLocale::German, QLocale::Germany));
    double value = 0;
    // The fixed reading takes the comma as a group separator even under a German default, and the
    // next case shows that blanks around the number are ignored.
    ASSERT_TRUE(NumberText::ParseFixed("1,234.5", value));
    EXPECT_DOUBLE_EQ(value, 1234.5);
    ASSERT_TRUE(NumberText::ParseFixed(" 0.25 ", value));
    EXPECT_DOUBLE_EQ(value, 0.25);
    ASSERT_TRUE(NumberText::ParseFixed("-1e-3", value));
    EXPECT_DOUBLE_EQ(value, -0.001);
    EXPECT_FALSE(NumberText::ParseFixed("1,5x", value));
    EXPECT_FALSE(NumberText::ParseFixed("", value));

    // The user's own reading takes the comma as decimal separator.
    ASSERT_TRUE(NumberText::ParseUser("0,5", value));
    EXPECT_DOUBLE_EQ(value, 0.5);
}

TEST(NumberText, FormattedValuesReadBack)
{
    UserLocale french(QLocale(QLocale::French, QLocale::France));
    for (double v : {0.1, 123456.789, -42.0, 6.02214076e23, 1.0 / 3.0}) {
        double back = 0;
        ASSERT_TRUE(NumberText::ParseFixed(NumberText::FormatFixed(v), back)) << v;
        // The tolerance is relative because 15 digits do not hold each double: 1/3 comes back
        // about 3e-16 too small, well inside 1e-14 of its value.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
    }
}

// Which variants count as numbers differs between callers (Booleans for the
// control library, characters for late binding), so each type must land in
// its own kind.
TEST(NumberText, SortsVariantTypesIntoKinds)
{
    using Kind = NumberText::Kind;
    // A char is not an Integer, and the text "12" is Other although it reads as a number: the type
    // decides, not the content.
    const struct {
        QVariant value;
        Kind kind;
        bool numberOrBoolean;
    } cases[] = {
        {QVariant(true), Kind::Boolean, true},
        {QVariant(int(3)), Kind::Integer, true},
        {QVariant(qlonglong(-4)), Kind::Integer, true},
        {QVariant(ushort(5)), Kind::Integer, true},
        {QVariant::fromValue(char('a')), Kind::Character, false},
        {QVariant(2.5), Kind::Floating, true},
        {QVariant(1.5f), Kind::Floating, true},
        {QVariant(QStringLiteral("12")), Kind::Other, false},
        {QVariant(), Kind::Other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.metaType().name());
        EXPECT_EQ(NumberText::KindOf(c.value), c.kind);
        EXPECT_EQ(NumberText::IsNumberOrBoolean(c.value), c.numberOrBoolean);
    }
}

} // namespace
