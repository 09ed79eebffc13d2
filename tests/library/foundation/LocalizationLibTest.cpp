/*
 * Checks number formatting, parsing, locale queries and rounding under a user locale that a
 * ScopedUserLocale sets for the enclosing block. Text meant for storage keeps the decimal point
 * whatever the user's locale is, while input checks and separator queries follow the user.
 */
#include "library/foundation/LocalizationLib.h"

#include "ScopedUserLocale.h"
#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>

namespace {

using foundation::LocalizationLib;

TEST(LocalizationLib, StoredNumbersIgnoreTheUsersDecimalComma)
{
    ScopedUserLocale comma(ScopedUserLocale::CommaDecimal());
    EXPECT_EQ(LocalizationLib::FormatDouble(0.5), "0.5");
    EXPECT_EQ(LocalizationLib::FormatDouble(1234567.125), "1234567.125");
    // The comma is read as a thousands separator although the user's locale uses it as the decimal
    // sign: the fixed format is tried first.
    EXPECT_DOUBLE_EQ(LocalizationLib::ParseDouble("1,234.5"), 1234.5);
    EXPECT_DOUBLE_EQ(LocalizationLib::ParseDouble("0.25"), 0.25);
    EXPECT_EQ(LocalizationLib::VariantToText(QVariant(2.75)), "2.75");
    EXPECT_EQ(LocalizationLib::GetDecimalSeparator(), ",");
    EXPECT_EQ(LocalizationLib::GetThousandSeparator(), ".");
}

TEST(LocalizationLib, ParseFallsBackToTheUserLocaleThenRaises)
{
    ScopedUserLocale comma(ScopedUserLocale::CommaDecimal());
    // Not a fixed-locale number, but the user's.
    EXPECT_DOUBLE_EQ(LocalizationLib::ParseDouble("3,5e2"), 350.0);
    try {
        LocalizationLib::ParseDouble("abc");
        FAIL() << "parsed a non-number";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 13);
    }
}

TEST(LocalizationLib, VariantToDoubleConvertsInPlace)
{
    ScopedUserLocale comma(ScopedUserLocale::CommaDecimal());
    QVariant text(QStringLiteral("0.125"));
    EXPECT_DOUBLE_EQ(LocalizationLib::VariantToDouble(text), 0.125);
    // The caller's variant itself has become a double, so a second read needs no parsing.
    EXPECT_EQ(text.metaType().id(), QMetaType::Double);
    // An empty variant counts as 0 and raises nothing, unlike text that is not a number.
    QVariant null;
    EXPECT_DOUBLE_EQ(LocalizationLib::VariantToDouble(null), 0.0);
    QVariant whole(7);
    EXPECT_DOUBLE_EQ(LocalizationLib::VariantToDouble(whole), 7.0);
    QVariant bad(QStringLiteral("x"));
    EXPECT_THROW(LocalizationLib::VariantToDouble(bad), MrvnError);
    EXPECT_THROW(LocalizationLib::VariantToText(QStringLiteral("x")), MrvnError);
}

TEST(LocalizationLib, NumericTextFollowsTheUsersSeparator)
{
    {
        ScopedUserLocale comma(ScopedUserLocale::CommaDecimal());
        EXPECT_FALSE(LocalizationLib::IsNumericText("1.5"));
        EXPECT_TRUE(LocalizationLib::IsNumericText("1,5"));
        EXPECT_FALSE(LocalizationLib::IsNumericText("abc"));
        EXPECT_FALSE(LocalizationLib::IsEnglishLocale());
        EXPECT_EQ(LocalizationLib::GetUserLocale(), 1031);
    }
    {
        ScopedUserLocale point(ScopedUserLocale::PointDecimal());
        EXPECT_TRUE(LocalizationLib::IsNumericText("1.5"));
        EXPECT_TRUE(LocalizationLib::IsEnglishLocale());
    }
    // Both scoped locales have ended, so these answers depend on the locale number passed in. An
    // unknown item, here 99, gives an empty string.
    EXPECT_EQ(LocalizationLib::GetLocaleString(2057, 14), ".");
    EXPECT_EQ(LocalizationLib::GetLocaleString(1031, 14), ",");
    EXPECT_EQ(LocalizationLib::GetLocaleString(1031, 99), "");
}

TEST(LocalizationLib, RoundsHalvesToEven)
{
    EXPECT_DOUBLE_EQ(LocalizationLib::RoundHalfEven(2.5), 2.0);
    EXPECT_DOUBLE_EQ(LocalizationLib::RoundHalfEven(3.5), 4.0);
    // Scaled by 100 this is -12.5, whose even neighbour is -12. The value -0.125 is exact in
    // binary, so it is a true half.
    EXPECT_DOUBLE_EQ(LocalizationLib::RoundHalfEven(-0.125, 2), -0.12);
}

} // namespace
