/*
 * Checks how ScriptStorage turns a user function and the records of a data set into script text:
 * first the function's declaration, then one call statement per record with the input values
 * written into it. A test builds a Fixture, hands its run and a function item to Init or Init2,
 * and pulls calls until the getter returns false. Init comes first because it settles the input
 * count and the record count that the walk uses. The position of the walk lives in the storage
 * object, so a finished walk gives nothing more until Reset.
 */
#include "library/functions/ScriptStorage.h"

#include <gtest/gtest.h>

#include <ostream>

#include "interfaces/MrvnError.h"
#include "library/foundation/FakeRun.h"
#include "library/foundation/ScopedUserLocale.h"
#include "platform/core/runfile/keys/Data.h"

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using functions::ScriptStorage;

FunctionItem Udf(const QString& symbol = QStringLiteral("UDF01"))
{
    FunctionItem f;
    f.itemtype = ScriptStorage::kItemTypeUdf;
    f.symbol = symbol;
    f.paramlst = QStringLiteral("()");
    f.definition = QStringLiteral("{ return terminals[0] - terminals[1]; }");
    return f;
}

FunctionItem Ddf(long arity, const QString& symbol = QStringLiteral("DDF02"))
{
    FunctionItem f;
    f.itemtype = ScriptStorage::kItemTypeDdf;
    f.arity = arity;
    f.symbol = symbol;
    f.paramlst = QStringLiteral("(x0, x1)");
    f.definition = QStringLiteral("{ return x0 * x1; }");
    return f;
}

// Training set: two inputs and the response; testing set: three records.
struct Fixture {
    Fixture()
    {
        // Each inner list is one column, not one record: record 1 has the inputs 1.5 and -2 and
        // the response 9. The response differs from the inputs, so a call that read it would show
        // a 9.
        training->Columns = {{1.5, 3, 0.25}, {-2, 4, 1e-7}, {9, 9, 9}};
        training->Terminals = 2;
        testing->Columns = {{7, 8, 10}, {70, 80, 100}, {0, 0, 0}};
        testing->Terminals = 2;
        // The keys are the set numbers that Init takes as its last argument.
        run.DataSets[1] = training;
        run.DataSets[2] = testing;
        run.Params.Put(QLatin1String(runfile::keys::kTrainSamples), 3, 3);
        // Two samples are claimed although the set holds three records, so a walk's length shows
        // whether the parameter was obeyed.
        run.Params.Put(QLatin1String(runfile::keys::kTestSamples), 2, 3);
    }
    std::shared_ptr<FakeDataSet> training = std::make_shared<FakeDataSet>();
    std::shared_ptr<FakeDataSet> testing = std::make_shared<FakeDataSet>();
    FakeRun run;
};

// The getter advances the record itself and returns false past the last one. That last, failing
// call is counted too, which matters for NextRecord afterwards.
std::vector<QString> AllCalls(ScriptStorage& s, bool udf)
{
    std::vector<QString> calls;
    QString call;
    while (udf ? s.GetNextUdfCallPlusData(call) : s.GetNextDdfCallPlusData(call))
        calls.push_back(call);
    return calls;
}

} // namespace

TEST(ScriptStorage, NamesHaveAtLeastTwoDigits)
{
    EXPECT_EQ(ScriptStorage::GetUDFName(1), QStringLiteral("UDF01"));
    EXPECT_EQ(ScriptStorage::GetDDFName(9), QStringLiteral("DDF09"));
    EXPECT_EQ(ScriptStorage::GetDDFName(10), QStringLiteral("DDF10"));
    EXPECT_EQ(ScriptStorage::GetUDFName(123), QStringLiteral("UDF123"));
}

TEST(ScriptStorage, DeclarationsJoinHeadAndBodyWithoutSeparators)
{
    ScriptStorage s;
    Fixture f;
    s.Init(Udf(), &f.run, 1);
    // The text is "function ", the symbol, the parameter list and the body, one directly after the
    // other.
    EXPECT_EQ(s.GetUDFScript(), QStringLiteral("function UDF01(){ return terminals[0] - terminals[1]; }"));
    s.Init(Ddf(2), &f.run, 1);
    EXPECT_EQ(s.GetDDFScript(), QStringLiteral("function DDF02(x0, x1){ return x0 * x1; }"));
}

TEST(ScriptStorage, AScriptOfTheOtherKindRaises1000)
{
    Fixture f;
    ScriptStorage s;
    s.Init(Ddf(2), &f.run, 1);
    try {
        (void)s.GetUDFScript();
        // Reached when nothing was thrown; without it the test would pass although no error came.
        FAIL() << "no error";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 1000);
        EXPECT_EQ(e.Description(), "The script is not an UDF");
    }
    s.Init(Udf(), &f.run, 1);
    try {
        (void)s.GetDDFScript();
        FAIL() << "no error";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 1000);
        EXPECT_EQ(e.Description(), "The script is not a DDF");
    }
}

TEST(ScriptStorage, UdfCallsSetTheTerminalsOfEachRecord)
{
    Fixture f;
    ScriptStorage s;
    s.Init(Udf(QStringLiteral("UDF1")), &f.run, 1);
    const std::vector<QString> calls = AllCalls(s, true);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], QStringLiteral("terminals = new Array();terminals[0]=1.5;terminals[1]=-2;UDF1();"));
    EXPECT_EQ(calls[1], QStringLiteral("terminals = new Array();terminals[0]=3;terminals[1]=4;UDF1();"));
    // The value is 1e-7. Its leading digit is compared and the spelling of the exponent is left
    // open.
    EXPECT_TRUE(calls[2].startsWith(QStringLiteral("terminals = new Array();terminals[0]=0.25;terminals[1]=1")))
        << calls[2].toStdString();
}

TEST(ScriptStorage, DdfCallsPassTheInputsAsArguments)
{
    Fixture f;
    ScriptStorage s;
    s.Init(Ddf(2, QStringLiteral("DDF2")), &f.run, 1);
    const std::vector<QString> calls = AllCalls(s, false);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], QStringLiteral("DDF2(1.5, -2);"));
    EXPECT_EQ(calls[1], QStringLiteral("DDF2(3, 4);"));
}

TEST(ScriptStorage, ADdfWithMoreArgumentsThanInputsNeverReadsTheResponse)
{
    Fixture f;
    ScriptStorage s;
    s.Init(Ddf(4), &f.run, 1);
    QString call;
    ASSERT_TRUE(s.GetNextDdfCallPlusData(call));
    // With two inputs and four arguments the inputs start over: x2 takes the first input again and
    // x3 the second.
    EXPECT_EQ(call, QStringLiteral("DDF02(1.5, -2, 1.5, -2);")) << "9 is the response and never an argument";
    ASSERT_TRUE(s.GetNextDdfCallPlusData(call));
    EXPECT_EQ(call, QStringLiteral("DDF02(3, 4, 3, 4);"));
}

TEST(ScriptStorage, ACommaDecimalSeparatorIsWrittenAsAPoint)
{
    // Made before the storage, so the comma locale is already in force when Init runs.
    ScopedUserLocale comma(ScopedUserLocale::CommaDecimal());
    Fixture f;
    ScriptStorage s;
    s.Init(Ddf(2), &f.run, 1);
    EXPECT_TRUE(s.DecimalComma());
    QString call;
    ASSERT_TRUE(s.GetNextDdfCallPlusData(call));
    EXPECT_EQ(call, QStringLiteral("DDF02(1.5, -2);"));
}

TEST(ScriptStorage, TheWalkEndsAfterTheLastRecordUntilReset)
{
    Fixture f;
    ScriptStorage s;
    s.Init(Udf(), &f.run, 2);
    EXPECT_EQ(AllCalls(s, true).size(), 2u) << "the testing sample size of the testing set";
    QString call = QStringLiteral("left alone");
    EXPECT_FALSE(s.GetNextUdfCallPlusData(call));
    EXPECT_FALSE(s.GetNextUdfCallPlusData(call));
    EXPECT_EQ(call, QStringLiteral("left alone"));
    // Five calls have been made: two that gave a record, the failing one that ended AllCalls, and
    // the two failing ones above.
    EXPECT_EQ(s.NextRecord(), 5) << "the counter keeps rising";
    s.Reset();
    ASSERT_TRUE(s.GetNextUdfCallPlusData(call));
    EXPECT_EQ(call, QStringLiteral("terminals = new Array();terminals[0]=7;terminals[1]=70;UDF01();"));
}

TEST(ScriptStorage, InitCountsTheTrainingInputsAndRecordsFromTheParameters)
{
    Fixture f;
    // The testing set keeps its two inputs, so a count of 1 can come from the training set alone.
    f.training->Terminals = 1;
    ScriptStorage s;
    s.Init(Udf(), &f.run, 2);
    EXPECT_EQ(s.InputCount(), 1) << "the inputs of the training set, whatever set is walked";
    EXPECT_EQ(s.RecordCount(), 2);

    FakeRun empty;
    empty.DataSets[1] = f.training;
    s.Init(Udf(), &empty, 1);
    EXPECT_EQ(s.RecordCount(), 0) << "no training sample size: no records";
    QString call = QStringLiteral("x");
    EXPECT_FALSE(s.GetNextUdfCallPlusData(call));
    EXPECT_EQ(call, QStringLiteral("x"));

    // A parameter that claims more records than the set holds is cut down.
    f.run.Params.Put(QLatin1String(runfile::keys::kTrainSamples), 50, 3);
    // The parameter now says 50 and the columns hold 3, so the smaller number wins.
    s.Init(Udf(), &f.run, 1);
    EXPECT_EQ(s.RecordCount(), 3);
}

TEST(ScriptStorage, Init2WalksTheGivenSetAndTheItemIsACopy)
{
    Fixture f;
    FunctionItem item = Udf();
    ScriptStorage s;
    s.Init2(item, &f.run, f.testing);
    // Changed after Init2; the calls below must still name UDF01.
    item.symbol = QStringLiteral("changed");
    // Three records are walked here, although the testing sample size in the parameters is 2.
    EXPECT_EQ(s.RecordCount(), 3);
    EXPECT_EQ(AllCalls(s, true).back(),
              QStringLiteral("terminals = new Array();terminals[0]=10;terminals[1]=100;UDF01();"));
}
