/*
 * Checks how Variants turns a QVariant into a whole number, text, Boolean or object. Empty values
 * give a neutral result, while text that cannot be converted throws MrvnError.
 */
#include "platform/automation/Variants.h"

#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>

namespace {

using automation::Variants;

TEST(Variants, EmptyValuesReadAsNothing)
{
    EXPECT_TRUE(Variants::IsEmpty(QVariant()));
    // A QString variant without a value counts as empty, but 0 is a value.
    EXPECT_TRUE(Variants::IsEmpty(QVariant(QMetaType::fromType<QString>())));
    EXPECT_FALSE(Variants::IsEmpty(QVariant(0)));
    EXPECT_EQ(Variants::ToLong(QVariant()), 0);
    EXPECT_EQ(Variants::ToText(QVariant()), "");
    EXPECT_FALSE(Variants::ToBool(QVariant()));
    EXPECT_EQ(Variants::ToObject(QVariant()), nullptr);
}

TEST(Variants, WholeNumbersRoundHalvesToEven)
{
    // Text is parsed first and then rounded, so "7.5" gives 8. A true value becomes -1, not 1.
    const struct {
        QVariant value;
        long expected;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {QStringLiteral("7.5"), 8}, {QStringLiteral(" 12 "), 12}, {true, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(Variants::ToLong(c.value), c.expected) << c.value.toString().toStdString();
    EXPECT_THROW(Variants::ToLong(QStringLiteral("abc")), MrvnError);
    // 1e12 does not fit in 32 bits and is refused, even where long is wider.
    EXPECT_THROW(Variants::ToLong(1e12), MrvnError);
}

TEST(Variants, BooleansAndNumbers)
{
    EXPECT_TRUE(Variants::ToBool(QStringLiteral("true")));
    EXPECT_FALSE(Variants::ToBool(QStringLiteral("FALSE")));
    // Any number but zero is true.
    EXPECT_TRUE(Variants::ToBool(2));
    EXPECT_FALSE(Variants::ToBool(QStringLiteral("0")));
    EXPECT_THROW(Variants::ToBool(QStringLiteral("yes")), MrvnError);
    EXPECT_EQ(Variants::ToText(true), "True");
    EXPECT_TRUE(Variants::IsNumeric(QStringLiteral("1.5")));
    EXPECT_FALSE(Variants::IsNumeric(QStringLiteral("x1")));
    QObject object;
    EXPECT_EQ(Variants::ToObject(QVariant::fromValue<QObject*>(&object)), &object);
}

} // namespace
