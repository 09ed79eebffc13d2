/*
 * Pins down the text helpers, above all Sprintf: its widths, escapes, locale-dependent decimals
 * and error numbers. Cases that print decimals first set a ScopedUserLocale, since the separator
 * follows the default locale, and the guard puts the earlier one back when the test ends. Failures
 * go through ErrorOf, which turns a raised MrvnError into a number that can be compared.
 */
#include "library/foundation/StringHelpers.h"

#include "ScopedUserLocale.h"
#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>

namespace {

using foundation::StringHelpers;

// Returns 0 when nothing is raised, and leaves the description untouched then. Exceptions of other
// types pass through and fail the test.
long ErrorOf(const QString& format, const QVariant& arguments, std::string* description = nullptr)
{
    try {
        StringHelpers::Sprintf(format, arguments);
    } catch (const MrvnError& e) {
        if (description)
            *description = e.Description();
        return e.Number();
    }
    return 0;
}

TEST(StringHelpersSprintf, FormatsTheDocumentedExamples)
{
    ScopedUserLocale point(ScopedUserLocale::PointDecimal());
    // A value too wide for its field becomes hash marks, as 12345 in %3d gives "###", but %-3s and
    // %1x let it run over. A sign counts toward a zero-padded width: -42 in %05d gives "-0042".
    // The typed escape \n becomes CR LF, an unknown one loses its backslash, and so does a lone
    // one at the end.
    const struct {
        const char* format;
        QVariant arguments;
        const char* expected;
    } cases[] = {
        {"You've exceeded the limit weight of %d for the UDFs.", 1000,
         "You've exceeded the limit weight of 1000 for the UDFs."},
        {"%5d", 42, "   42"},
        {"%-5s|", "ab", "ab   |"},
        {"%05d", 42, "00042"},
        {"%8.2f", 3.14159, "    3.14"},
        {"%3d", 12345, "###"},
        {"%x", 255, "ff"},
        {"%04X", 255, "00FF"},
        {"%X", 3000, "BB8"},
        {"%1x", 255, "ff"},
        {"%d%%", 5, "5%"},
        {"%d\\t%d", QVariantList{1, 2}, "1\t2"},
        {"%s and %S", QVariantList{"a", "B"}, "a and B"},
        {"%5s", "abcdefg", "#####"},
        {"%-3s", "abcdefg", "abcdefg"},
        {"%ld items", 7, "7 items"},
        {"%g", 1e20, "1e+20"},
        {"%d", 2.5, "2.5"},
        {"%05d", -42, "-0042"},
        {"%05d", 2.5, "00002"},
        {"line\\nnext\\\\x\\q", QVariantList{}, "line\r\nnext\\xq"},
        {"trailing\\", QVariantList{}, "trailing"},
        {"There were errors showing %s; replaced by zero.", "R2, RMSE",
         "There were errors showing R2, RMSE; replaced by zero."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringHelpers::Sprintf(c.format, c.arguments).toStdString(), c.expected) << c.format;
}

TEST(StringHelpersSprintf, FloatsUseTheUsersDecimalSeparator)
{
    ScopedUserLocale comma(ScopedUserLocale::CommaDecimal());
    // The comma takes the point's place inside the width: four spaces and "3,14" make 8
    // characters.
    EXPECT_EQ(StringHelpers::Sprintf("%8.2f", 3.14159), "    3,14");
    EXPECT_EQ(StringHelpers::Sprintf("%f", 0.5), "0,5");
}

TEST(StringHelpersSprintf, ArgumentsAreInsertedAsTheyAre)
{
    // Escapes belong to the format's text only: a path keeps its backslashes.
    EXPECT_EQ(StringHelpers::Sprintf("Cannot open %s\\n", "C:\\new\\table.csv"), "Cannot open C:\\new\\table.csv\r\n");
    // Inserted text is not scanned again, otherwise this %d would ask for a second argument.
    EXPECT_EQ(StringHelpers::Sprintf("%s", "100%d"), "100%d");
}

TEST(StringHelpersSprintf, CountMismatchRaises450)
{
    std::string description;
    EXPECT_EQ(ErrorOf("%d and %d", 1, &description), 450);
    EXPECT_EQ(description, "Mismatch of parameters for string %d and %d.  Expected 2 but received 1.");
    EXPECT_EQ(ErrorOf("no conversion", 1), 450);
    // %% takes no argument, so one is expected and two are given.
    EXPECT_EQ(ErrorOf("%d%%", QVariantList{1, 2}), 450);
}

TEST(StringHelpersSprintf, MalformedConversionsRaise93)
{
    std::string description;
    EXPECT_EQ(ErrorOf("Done: 50%", 1, &description), 93);
    EXPECT_EQ(description, "Invalid % format in <Done: 50%>");
    // The message names the rejected pattern first and then the whole format; here they are the
    // same text.
    EXPECT_EQ(ErrorOf("%lx", 1, &description), 93);
    EXPECT_EQ(description, "Unrecognized pattern %lx in %lx");
    EXPECT_EQ(ErrorOf("%3.2f", 1.0), 5); // width below precision + 2
    EXPECT_EQ(ErrorOf("%.2f", 1.0), 5);  // a precision without a width
}

TEST(StringHelpers, SmallTextOperations)
{
    EXPECT_EQ(StringHelpers::TrimTrailing("a\t\t", "\t"), "a");
    EXPECT_EQ(StringHelpers::TrimTrailing("\r\n\r\n", "\r\n"), "");
    EXPECT_EQ(StringHelpers::TrimTrailing("x00", "0"), "x");
    // The text must be shorter than the limit to stay whole: 5 characters at limit 5 already get
    // the dots, which come on top of the limit.
    EXPECT_EQ(StringHelpers::Ellipsize("abcde", 5), "abcde...");
    EXPECT_EQ(StringHelpers::Ellipsize("abcde", 6), "abcde");
    EXPECT_EQ(StringHelpers::GetAfterColon("Model 3: best"), " best");
    EXPECT_EQ(StringHelpers::GetAfterColon("none"), "none");
    EXPECT_EQ(StringHelpers::EscapeBackslashes("C:\\a\\b"), "C:\\\\a\\\\b");
    EXPECT_TRUE(StringHelpers::StartsWith("<rtchart seriescount='", "<rtchart "));
    EXPECT_FALSE(StringHelpers::EndsWith("abc", "B"));
}

TEST(StringHelpers, ToIdentifier)
{
    // Close and OPEN get an underscore in either case, and a run of separators such as " - "
    // shrinks to one. A leading digit and accented letters stay.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Close", "Close_"}, {"OPEN", "OPEN_"},      {"Sales - Region (East)", "Sales_Region_East_"},
        {"a.b,c", "a_b_c"},  {"Crème 2", "Crème_2"}, {"1st", "1st"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringHelpers::ToIdentifier(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(StringHelpers, TransposeTable)
{
    EXPECT_EQ(StringHelpers::TransposeTable("a\tb\tc\n1\t2\t3", "\t", 2), "a\t1\nb\t2\nc\t3");
    // The last argument is the row count. A short row leaves out its missing cell and the
    // separator before it, while a row longer than the first raises, and a single row gives an
    // empty text.
    EXPECT_EQ(StringHelpers::TransposeTable("a\tb\n1", "\t", 2), "a\t1\nb");
    EXPECT_EQ(StringHelpers::TransposeTable("a\tb", "\t", 1), "");
    EXPECT_THROW(StringHelpers::TransposeTable("a\tb\n1\t2\t3", "\t", 2), MrvnError);
}

} // namespace
