/*
 * Checks how custom fitness code is wrapped, given its arguments and run. Bind puts a fake
 * training set and its sample count into a fake run, the tests add settings, and the static calls
 * of CustomFitnessScript read both. Results come back as a value, failures as an error text with a
 * line number. Those numbers count lines of the wrapped text, so the tests of the wrapper and of
 * the failures depend on the same layout.
 */
#include "library/runner/CustomFitnessScript.h"

#include <gtest/gtest.h>

#include <ostream>

#include "interfaces/MrvnError.h"
#include "library/foundation/FakeRun.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/script/ScriptResult.h"

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using runner::CustomFitnessScript;
namespace keys = runfile::keys;

// The response is the last column; minority and majority as a classifier's
// data set answers them.
class TargetDataSet final : public FakeDataSet {
public:
    int Columns() const override
    {
        // This method hides the base's data member of the same name; a reference to the base is
        // the way to reach the member.
        const FakeDataSet& self = *this;
        return static_cast<int>(self.Columns.size());
    }
    long GetTargetMinorityClassCount() const override { return Minority; }
    double GetTargetMajorityClass() const override { return Majority; }
    long Minority = 0;
    double Majority = 0;
};

// Gives the run a path of the test's choosing, which the script sees as gepFilePath.
class PathRun final : public FakeRun {
public:
    QString OriginalPath() const override { return Original; }
    QString Original;
};

// Builds two columns, an input and the targets. With one terminal, column 1 is the response.
std::shared_ptr<TargetDataSet> Targets(const std::vector<double>& targets)
{
    auto d = std::make_shared<TargetDataSet>();
    std::vector<double> input;
    // Inputs count up from 100, far from the targets used here, so a mix-up of the columns shows
    // in the results.
    for (std::size_t i = 0; i < targets.size(); ++i)
        input.push_back(100.0 + static_cast<double>(i));
    FakeDataSet& data = *d;
    data.Columns = {input, targets};
    d->Terminals = 1;
    return d;
}

void Bind(PathRun& run, const std::vector<double>& targets, long category)
{
    // Entry 1 is the training set, and the sample count in the settings must match its length.
    run.DataSets[1] = Targets(targets);
    run.Category = category;
    run.Params.Put(QLatin1String(keys::kTrainSamples), static_cast<int>(targets.size()), 3);
}

} // namespace

TEST(CustomFitnessScript, TheWrapperHasSixHeadLinesThenTheBodyAndTheBrace)
{
    const QString head = QStringLiteral("function CustomFitness(mrvnTarget, mrvnOutput, mrvnParams, mrvnModelInfo){\r\n"
                                        "var aOutputTarget = mrvnTarget.toArray(); \r\n"
                                        "var aOutputModel = mrvnOutput.toArray(); \r\n"
                                        "var aParameters = mrvnParams.toArray(); \r\n"
                                        "var aModelInfo = mrvnModelInfo.toArray(); \r\n");
    EXPECT_EQ(CustomFitnessScript::WrapCustomFitnessCode("return 1;", "/runs/a.gep"),
              head + "var gepFilePath = \"/runs/a.gep\";\r\nreturn 1;}");
    // Backslashes are doubled in the script's text, so the script reads the path with single ones
    // again.
    EXPECT_EQ(CustomFitnessScript::WrapCustomFitnessCode("", "C:\\runs\\a.gep"),
              head + "var gepFilePath = \"C:\\\\runs\\\\a.gep\";\r\n}");
    // A path is a string, whatever it holds.
    EXPECT_EQ(CustomFitnessScript::WrapCustomFitnessCode("", "a\";\nthrow 1;//"),
              head + "var gepFilePath = \"a\\\";\\nthrow 1;//\";\r\n}");
}

TEST(CustomFitnessScript, ErrorTextsJoinNumberLineAndDescription)
{
    EXPECT_EQ(CustomFitnessScript::ErrorText(5, 9, "abc"), QStringLiteral("Error 5 at line 9: abc"));
}

TEST(CustomFitnessScript, ParametersAreLaidOutAsTheRunHandsThemOver)
{
    PathRun run;
    Bind(run, {1, 2, 3, 4}, 0);
    // The settings have different values, so a swapped position in the parameter list shows up.
    run.Params.Put(QLatin1String(keys::kThreshold), 0.5, 5);
    run.Params.Put(QLatin1String(keys::kCostGainTP), 11.0, 5);
    run.Params.Put(QLatin1String(keys::kCostGainTN), 12.0, 5);
    run.Params.Put(QLatin1String(keys::kCostGainFP), 13.0, 5);
    run.Params.Put(QLatin1String(keys::kCostGainFN), 14.0, 5);
    run.Params.Put(QLatin1String(keys::kVariablePressureRate), 0.25, 5);
    auto data = std::static_pointer_cast<TargetDataSet>(run.DataSets[1]);
    data->Minority = 1;
    data->Majority = 1;
    // False asks for the arguments of code handed in, true for those of the stored code; the two
    // differ in entries 8 and 9.
    const QVariantList args = CustomFitnessScript::Arguments(&run, false);
    ASSERT_EQ(args.size(), 4);
    EXPECT_EQ(args[0].toList(), (QVariantList{1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(args[1].toList(), args[0].toList()) << "the outputs of a perfect model";
    const QVariantList p = args[2].toList();
    ASSERT_EQ(p.size(), 51);
    EXPECT_EQ(p[0].toLongLong(), 4);
    // The mean of the targets: (1 + 2 + 3 + 4) / 4 = 2.5.
    EXPECT_DOUBLE_EQ(p[1].toDouble(), 2.5);
    // The sum of squared deviations from that mean, not divided by the count: 2.25 + 0.25 + 0.25 +
    // 2.25 = 5.
    EXPECT_DOUBLE_EQ(p[2].toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(p[3].toDouble(), 0.5);
    EXPECT_EQ(p[4].toDouble(), 0) << "not a classification";
    EXPECT_EQ(p[7].toLongLong(), 3);
    EXPECT_EQ(p[8].toDouble(), 4) << "given code: the maximum of column T, the response";
    EXPECT_EQ(p[9].toDouble(), 1);
    EXPECT_EQ(p[10].toInt(), 1);
    EXPECT_EQ((QVariantList{p[11], p[12], p[13], p[14]}), (QVariantList{11.0, 12.0, 13.0, 14.0})) << "TP, TN, FP, FN";
    EXPECT_EQ(p[15].toInt(), 0) << "a missing setting is the Long 0";
    EXPECT_DOUBLE_EQ(p[18].toDouble(), 0.25);
    // Entries 19 to 50 are invalid variants, not zeros; a script sees them as undefined.
    for (int i = 19; i <= 50; ++i)
        EXPECT_FALSE(p[i].isValid()) << i;
    const QVariantList info = args[3].toList();
    ASSERT_EQ(info.size(), 4);
    EXPECT_FALSE(info[3].isValid());

    const QVariantList stored = CustomFitnessScript::Arguments(&run, true)[2].toList();
    EXPECT_EQ(stored[8].toDouble(), 1) << "stored code: the majority class";
    EXPECT_EQ(stored[9].toInt(), 0);
}

TEST(CustomFitnessScript, TheLargerClassCountOfAClassification)
{
    // Seven ones against three zeros give 7, and three against seven give 7 as well. Ten ones
    // leave only one class, and the answer is 0.
    struct Case {
        int ones;
        double expected;
    };
    for (const Case c : {Case{7, 7}, Case{3, 7}, Case{10, 0}}) {
        std::vector<double> targets(10, 0.0);
        for (int i = 0; i < c.ones; ++i)
            targets[static_cast<std::size_t>(i)] = 1;
        PathRun run;
        // Category 1 makes the run a classification; with 0 this entry stays 0.
        Bind(run, targets, 1);
        EXPECT_EQ(CustomFitnessScript::Arguments(&run, false)[2].toList()[4].toDouble(), c.expected) << c.ones;
    }
}

TEST(CustomFitnessScript, TheTestRunsTheCodeOnTheTrainingSet)
{
    PathRun run;
    // Twelve characters with a quote among them; the script must count 12, without the escape.
    run.Original = QStringLiteral("/tmp/x\"y.gep");
    Bind(run, {1, 2, 3, 4}, 0);
    QString error;
    QVariant result;
    ASSERT_TRUE(CustomFitnessScript::TestCustomFitnessTesting(
        &run,
        "return aParameters[0] * 100 + aOutputModel.length + (aParameters[30] === undefined ? 0.5 : 0) + "
        "gepFilePath.length / 1000;",
        error, result, 1000))
        << error.toStdString();
    // Four samples times 100, plus 4 outputs, plus 0.5 for the undefined entry 30, plus 12 / 1000.
    EXPECT_DOUBLE_EQ(result.toDouble(), 404.5 + 0.012);
}

TEST(CustomFitnessScript, FailuresGiveTheErrorTextWithTheWrappedLine)
{
    PathRun run;
    Bind(run, {1, 2}, 0);
    QString error;
    QVariant result;
    EXPECT_FALSE(CustomFitnessScript::TestCustomFitnessTesting(&run, "return (;", error, result, 1000));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error %1 at line 7: ").arg(script::errors::kSyntax)))
        << error.toStdString();
    EXPECT_FALSE(CustomFitnessScript::TestCustomFitnessTesting(&run, "\nreturn missing;", error, result, 1000));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error %1 at line 8: ").arg(script::errors::kReference)))
        << error.toStdString();
    // The dialog's time-out holds, not a fixed one.
    EXPECT_FALSE(CustomFitnessScript::TestCustomFitnessTesting(&run, "for(;;){}", error, result, 100));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error %1 at line ").arg(script::errors::kTimedOut)));
    // Busy for 300 milliseconds: too long for the limit used before, well within the 3000 passed
    // now.
    const QString slow = "var t = Date.now(); while (Date.now() - t < 300) {} return 1;";
    EXPECT_TRUE(CustomFitnessScript::TestCustomFitnessTesting(&run, slow, error, result, 3000)) << error.toStdString();
}

TEST(CustomFitnessScript, TheStoredCodeIsTestedUnderTheRunsTimeOut)
{
    PathRun run;
    Bind(run, {1, 2}, 0);
    // The code and its time limit both come from the settings; the call takes neither as an
    // argument.
    run.Params.Put(QLatin1String(keys::kCustomFitnessFunction), QStringLiteral("return aOutputTarget[1];"), 8);
    run.Params.Put(QLatin1String(keys::kCFFTimeout), 2000, 3);
    QString error;
    QVariant result;
    ASSERT_TRUE(CustomFitnessScript::TestCustomFitnessTraining(&run, error, result)) << error.toStdString();
    // Script arrays count from 0, so index 1 is the second target.
    EXPECT_EQ(result.toDouble(), 2);
}

TEST(CustomFitnessScript, ARunWithoutTrainingDataRaisesToTheCaller)
{
    // Bind is not called, so there is no training set. That raises an error instead of returning
    // false with a text, and callers have to catch it.
    PathRun run;
    QString error;
    QVariant result;
    EXPECT_THROW(CustomFitnessScript::TestCustomFitnessTesting(&run, "return 1;", error, result, 100), MrvnError);
}
