/*
 * Checks how RunParameters converts, finds, refuses and stores typed settings. Values go in under
 * a section and a name with a type code that decides their stored form, and come back through a
 * key that joins both parts with "#". A successful lookup also sets the item that Item() returns,
 * so several checks depend on which lookup came before. The last test passes the settings through
 * stored rows into a second object.
 */
#include "interfaces/MrvnError.h"
#include "support/ErrorNumber.h"
#include "platform/core/RunParameters.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"
#include "support/MadeUpKey.h"

#include <gtest/gtest.h>

namespace keys = runfile::keys;

namespace {
QString Key(const char* section, const char* name) { return QString::fromStdString(MadeUpKey(section, name)); }
} // namespace

using core::RunParameters;

TEST(RunParameters, ValuesAreStoredAsTheirTypeCode)
{
    RunParameters p;
    // The type code, not the type of the value passed in, decides the result: text "42" under code
    // 3 becomes the int 42, while the number 12 under code 8 becomes the text "12".
    const struct {
        const char* name;
        QVariant value;
        long type;
        QVariant expected;
    } cases[] = {
        {"long", QString("42"), 3, 42},
        {"longRounded", 2.5, 3, 2}, // halves to even
        {"longRounded2", 3.5, 3, 4},
        {"integer", QString(" 7 "), 2, 7},
        {"double", QString("0.125"), 5, 0.125},
        {"doubleFromInt", 3, 5, 3.0},
        {"string", 12, 8, QString("12")},
        {"boolTrue", QString("True"), 11, true},
        {"boolNumber", -1, 11, true},
        {"boolZero", QString("0"), 11, false},
        {"label", QString("as given"), 27, QString("as given")},
    };
    for (const auto& c : cases) {
        // The key is joined by hand here, so finding the item also proves that MakeKey puts "#"
        // between section and name.
        const QString key = QStringLiteral("t#") + c.name;
        p.Add(p.MakeKey("t", c.name), {c.value, c.type});
        // This lookup selects the item that the Item() calls below read, so it has to come first.
        ASSERT_TRUE(p.Exists(key)) << c.name;
        EXPECT_EQ(p.Item().Type, c.type) << c.name;
        EXPECT_EQ(p.Item().Value, c.expected) << c.name;
        // QVariant compares numbers across types, so int 3 would equal double 3.0; the type ids
        // tell them apart.
        EXPECT_EQ(p.Item().Value.typeId(), c.expected.typeId()) << c.name;
    }
}

TEST(RunParameters, BadKeysAndValuesRaiseTheirErrors)
{
    RunParameters p;
    // The key must exist, or the last two cases would stop at error 5 for a missing key before
    // their values are looked at. 40000 lies above 32767, the largest signed 16-bit value.
    p.Add({"set_gen", "Genes"}, {3, 3});
    const struct {
        const char* what;
        std::function<void()> call;
        long number;
    } cases[] = {
        {"empty key", [&] { p.Update("", 3, 1); }, 25474},
        {"key without #", [&] { p.Update("set_genGenes", 3, 1); }, 25474},
        {"empty section", [&] { p.MakeKey("", "Genes"); }, 25474},
        {"add empty name",
         [&] {
             p.Add({"set_gen", ""}, {1, 3});
         },
         25474},
        {"update missing", [&] { p.Update(keys::kHead, 3, 1); }, 5},
        {"item by missing key", [&] { p.ItemByKey(keys::kHead); }, 5},
        {"not a number", [&] { p.Update(keys::kGenes, 3, QString("many")); }, 13},
        {"integer overflow", [&] { p.Update(keys::kGenes, 2, 40000); }, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorNumberOf(c.call), c.number) << c.what;
    // A refused update leaves the value as it was.
    EXPECT_EQ(p.ItemByKey(keys::kGenes).Value, 3);
}

// GetParamLong answers -999999 instead of raising when the key is absent or empty, or the value is
// no whole number.
TEST(RunParameters, GetParamLongAnswersTheSentinel)
{
    RunParameters p;
    p.Add({"a", "n"}, {12, 3});
    p.Add({"a", "d"}, {2.5, 5});
    p.Add({"a", "s"}, {QString("abc"), 8});
    p.Add({"a", "sn"}, {QString("-4"), 8});
    EXPECT_EQ(p.GetParamLong(Key("a", "n")), 12);
    EXPECT_EQ(p.GetParamLong(Key("a", "d")), -999999); // a fraction is no whole number
    EXPECT_EQ(p.GetParamLong(Key("a", "s")), -999999);
    // Text that reads as a whole number counts, even though its type code is 8.
    EXPECT_EQ(p.GetParamLong(Key("a", "sn")), -4);
    EXPECT_EQ(p.GetParamLong(Key("a", "missing")), -999999);
    EXPECT_EQ(p.GetParamLong(""), -999999);
}

TEST(RunParameters, ItemFollowsTheLastSuccessfulLookup)
{
    RunParameters p;
    // Nothing has been looked up yet, so there is no current item to return.
    EXPECT_EQ(ErrorNumberOf([&] { p.Item(); }), 91);
    p.Add({"a", "x"}, {1, 3});
    p.Add({"a", "y"}, {2, 3});
    ASSERT_TRUE(p.Exists(Key("a", "y")));
    EXPECT_FALSE(p.Exists(Key("a", "z")));
    EXPECT_EQ(p.Item().Value, 2); // the failed lookup does not move it
    ASSERT_TRUE(p.ContainsKey({"a", "x"}));
    EXPECT_EQ(p.Item().Key, Key("a", "x"));
}

TEST(RunParameters, UpdateRecordAddsAndKeysSplitAtTheFirstHash)
{
    RunParameters p;
    // UpdateRecord adds the missing key, where Update would raise error 5.
    p.UpdateRecord({"results_status", "train_RMSE"}, {QString("1.5"), 29});
    EXPECT_EQ(p.ItemByKey(keys::kTrainRMSE).Type, 29);
    EXPECT_EQ(RunParameters::SplitKey(Key("a", "Name#2")).Section, "a");
    EXPECT_EQ(RunParameters::SplitKey(Key("a", "Name#2")).Name, "Name#2");
    EXPECT_TRUE(p.Changed());
    // The flag is cleared so that the check after Remove shows that Remove sets it again.
    p.SetChanged(false);
    EXPECT_TRUE(p.Remove(keys::kTrainRMSE));
    EXPECT_EQ(p.Count(), 0);
    EXPECT_TRUE(p.Changed());
}

TEST(RunParameters, StoredRowsRoundTrip)
{
    RunParameters p;
    p.Add({"s", "i"}, {5, 2});
    p.Add({"s", "d"}, {0.1, 5});
    p.Add({"s", "b"}, {true, 11});
    p.Add({"s", "t"}, {QString("it's"), 8});
    p.Add({"s", "x"}, {QString("1.5"), 28});
    RunParameters q;
    q.LoadRows(p.ToRows());
    for (const auto& key : p.Keys()) {
        EXPECT_EQ(q.ItemByKey(key).Value, p.ItemByKey(key).Value) << key.toStdString();
        EXPECT_EQ(q.ItemByKey(key).Type, p.ItemByKey(key).Type) << key.toStdString();
    }
    EXPECT_FALSE(q.Changed());
    const auto rows = p.ToRows();
    // Row 2 is the third setting added, so ToRows has to keep the order of the Add calls.
    EXPECT_EQ(rows[2].Value.Text, "1"); // Boolean as "1"
    EXPECT_EQ(rows[2].Value.Int, -1);
    EXPECT_EQ(rows[0].Value.Text, "--"); // numeric rows carry "--"
}
