/*
 * Checks the set of functions a run can use: its two XML texts, lookups, selection and arity.
 * Built-in and dynamic functions travel in one text and static UDFs in another, so a full copy
 * needs both, and loading the first must leave the UDFs alone. Malformed text and failed lookups
 * raise errors, while a query for an unknown arity returns -1.
 */
#include "interfaces/MrvnError.h"
#include "platform/core/FunctionSet.h"

#include <gtest/gtest.h>

using core::FunctionSet;

namespace {
// The symbol is the first three letters of the name, and the weight is 2 when selected and 0
// otherwise.
FunctionItem Item(long index, const QString& name, long arity, long itemtype, bool selected)
{
    FunctionItem f;
    f.index = index;
    f.name = name;
    f.symbol = name.left(3);
    f.arity = arity;
    f.itemtype = itemtype;
    f.selected = selected;
    f.weight = selected ? 2 : 0;
    return f;
}
} // namespace

TEST(FunctionSet, XmlRoundTripKeepsHostileTexts)
{
    FunctionSet set;
    auto add = Item(1, "Addition", 2, 0, true);
    add.definition = "x + y";
    auto ddf = Item(1001, "Dynamic UDF1", 2, 1, true);
    // Quotes, angle brackets and ampersands must be escaped to survive. The line break is a test
    // too: an XML parser reads an unescaped CR LF as a single LF, which would make the copy differ
    // from the original.
    ddf.definition = "return x0 < x1 && x1 > 'a' ? \"q\" : 0;\r\nline two";
    ddf.paramlst = "(x0, x1)";
    ddf.editable = true;
    auto udf = Item(2001, "Static UDF1", 0, 2, true);
    udf.definition = "var s = 'it''s'; // <tag> & more";
    udf.shortdef = "a \"short\" <def>";
    udf.paramlst = "()";
    set.AddFunction(add, 0);
    set.AddFunction(ddf, 1);
    set.AddFunction(udf, 1);

    FunctionSet copy;
    copy.SetFunctionsXml(set.FunctionsXml());
    copy.SetUdfsXml(set.UdfsXml());
    ASSERT_EQ(copy.FunctionCount(), 3);
    EXPECT_EQ(copy.GetFunction(1001), set.GetFunction(1001));
    EXPECT_EQ(copy.GetFunction(2001), set.GetFunction(2001));
    EXPECT_EQ(copy.GetFunction(1), set.GetFunction(1));
    EXPECT_TRUE(set.FunctionsXml().startsWith("<Dynamic><item"));
    EXPECT_TRUE(set.UdfsXml().startsWith("<UDFs><itm"));
    EXPECT_EQ(copy.UdfCount(), 1);
    EXPECT_TRUE(copy.HasDdfs());
}

TEST(FunctionSet, AttributesAreReadByPosition)
{
    // The attribute names are meaningless on purpose: the first is read as the index, the seventh
    // as the symbol and the eighth as the weight, whatever they are called. Reordering attributes
    // would therefore change the meaning of a text.
    const auto items = FunctionSet::ParseItems(
        "<UDFs><itm a=\"2003\" b=\"Static UDF3\" c=\"1\" d=\"1\" e=\"0\" f=\"sd\" g=\"UDF3\" h=\"4\" i=\"2\" "
        "j=\"()\">body</itm></UDFs>",
        "itm");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].index, 2003);
    EXPECT_EQ(items[0].weight, 4);
    EXPECT_TRUE(items[0].selected);
    EXPECT_EQ(items[0].symbol, "UDF3");
    EXPECT_EQ(items[0].definition, "body");
}

TEST(FunctionSet, BadTextsAndLookupsRaise)
{
    // Two kinds of bad text: well-formed XML whose index is no number, and XML that breaks off
    // inside a tag.
    EXPECT_THROW(FunctionSet::ParseItems("<UDFs><itm index=\"x\"/></UDFs>", "itm"), MrvnError);
    EXPECT_THROW(FunctionSet::ParseItems("<UDFs><itm index=\"1\"", "itm"), MrvnError);
    FunctionSet set;
    try {
        set.GetFunction(5);
        FAIL();
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 31000);
        EXPECT_EQ(e.Description(), "Function not found.");
    }
}

TEST(FunctionSet, MaxArityCountsOnlySelectedFunctions)
{
    FunctionSet set;
    set.AddFunction(Item(1, "Add", 2, 0, true), 0);
    // Not selected, so its four arguments do not count and the maximum stays 2 until it is
    // selected below.
    set.AddFunction(Item(2, "If", 4, 0, false), 2);
    set.AddFunction(Item(3, "Neg", 1, 0, true), 0);
    EXPECT_EQ(set.MaxArity(), 2);
    EXPECT_EQ(set.SelectedCount(), 2);
    // The item is matched by its index, 2, and the selected count for it changes the maximum to 4.
    set.SelectFunction(Item(2, "If", 4, 0, true));
    EXPECT_EQ(set.MaxArity(), 4);
    EXPECT_EQ(set.ArityOf(2), 4);
    EXPECT_EQ(set.ArityOf(99), -1);
    set.RemoveFunction(2);
    EXPECT_EQ(set.MaxArity(), 2);
    EXPECT_EQ(set.LinkingFunctionName(10003), "Nand");
    EXPECT_EQ(set.LinkingFunctionLabel(0), "+");
}

TEST(FunctionSet, SettingTheFunctionsTextKeepsTheUdfs)
{
    FunctionSet set;
    set.AddFunction(Item(1, "Add", 2, 0, true), 0);
    set.AddFunction(Item(2001, "Static UDF1", 0, 2, true), 1);
    FunctionSet other;
    other.AddFunction(Item(5, "Sub", 2, 0, true), 0);
    // Replaces the functions, so 5 comes in and 1 goes, while UDF 2001 stays.
    set.SetFunctionsXml(other.FunctionsXml());
    bool found = false;
    EXPECT_TRUE(set.Contains(5, found));
    EXPECT_FALSE(set.Contains(1, found));
    EXPECT_TRUE(set.Contains(2001, found));
}
