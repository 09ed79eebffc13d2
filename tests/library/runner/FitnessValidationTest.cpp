/*
 * Checks the validators that decide whether a run's fitness settings are acceptable. Each returns
 * a bool and, when it refuses, normally shows one prompt, which PromptRecorder captures so that
 * text and icon can be compared. ValidationTest starts from a run with valid custom fitness
 * settings and replaces the script test by a counting stub. Tests that need the script really
 * executed remove the stub first. Loops clear the recorded prompts before each case, because they
 * expect exactly one per refusal.
 */
#include "BridgeFakes.h"

#include "library/runner/FitnessFunctionHelpers.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"

#include <gtest/gtest.h>

using namespace bridgetest;
using runner::FitnessFunctionHelpers;
namespace keys = runfile::keys;
namespace prompt = foundation::UserPromptLib;

namespace {

// Refusals of bounds, reward, bins and function count begin with this heading. Those about the
// custom code or its maxima carry their text without it.
const QString kHead = QStringLiteral("Wrong settings.\r\n\r\n");

// The response is the column after the inputs, the last one.
class ResponseSet final : public FakeDataSet {
public:
    int Columns() const override
    {
        // Inside this class the name Columns means the method, so the base's field is reached
        // through a base reference.
        const FakeDataSet& self = *this;
        return static_cast<int>(self.Columns.size());
    }
};

class ValidationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The function's number is kept twice: as a stored setting and as the run's own Fitness.
        // Tests below change one or the other, depending on which one the validator under test
        // reads.
        run.Set(keys::kErrorType, 13, 2);
        run.Fitness = 13;
        run.Set(keys::kCustomFitnessFunction, QStringLiteral("return 7;"), 8);
        run.Set(keys::kCFFTrainMaxFitness, 1000);
        run.Set(keys::kCFFTestMaxFitness, 1000);
        run.AddBridgeModel();
        // The hook is shared by all callers, not owned by the run. The stub captures this test
        // object, reports 7 as its result and lets customPasses choose between success and
        // failure.
        FitnessFunctionHelpers::SetCustomFitnessTest([this](IRun*, QVariant& result, QString*) {
            ++customTests;
            result = 7;
            return customPasses;
        });
    }
    // An empty function brings the built-in test back. Leaving the stub installed would keep a
    // pointer to a destroyed test object.
    void TearDown() override { FitnessFunctionHelpers::SetCustomFitnessTest({}); }

    PromptRecorder prompts;
    BridgeRun run;
    int customTests = 0;
    bool customPasses = true;
};

} // namespace

TEST_F(ValidationTest, CustomFitnessChecksInOrder)
{
    struct Case {
        const char* Name;
        std::function<void(BridgeRun&)> Change;
        bool Passes;
        QString Message;
        long Icon;
    };
    // Each case changes one thing in an otherwise valid run, so the message identifies the check
    // that refused it. Code of blanks counts as present, whereas an empty string is refused.
    const std::vector<Case> cases = {
        {"valid", [](BridgeRun&) {}, true, {}, 0},
        {"empty code", [](BridgeRun& r) { r.Set(keys::kCustomFitnessFunction, QString(), 8); }, false,
         "Invalid or empty Custom Fitness Function.", prompt::Exclamation},
        {"blank code is not empty",
         [](BridgeRun& r) { r.Set(keys::kCustomFitnessFunction, QStringLiteral("  "), 8); },
         true,
         {},
         0},
        {"training max 0", [](BridgeRun& r) { r.Set(keys::kCFFTrainMaxFitness, 0); }, false,
         "Invalid Max. Training Fitness (must be numeric and greater than zero).", prompt::Exclamation},
        {"training max text", [](BridgeRun& r) { r.Set(keys::kCFFTrainMaxFitness, QStringLiteral("x"), 8); }, false,
         "Invalid Max. Training Fitness (must be numeric and greater than zero).", prompt::Exclamation},
        {"testing max unchecked without a testing set",
         [](BridgeRun& r) { r.Set(keys::kCFFTestMaxFitness, -1); },
         true,
         {},
         0},
        {"testing max with a testing set",
         [](BridgeRun& r) {
             // The same -1 passes in the case before this one. The presence of a validation data
             // set is what makes the testing maximum matter.
             r.Set(keys::kCFFTestMaxFitness, -1);
             r.DataSets[IRun::kValidation] = std::make_shared<FakeDataSet>();
         },
         false, "Invalid Max. Testing Fitness (must be numeric and greater than zero).", prompt::Exclamation},
        {"time series without testing",
         [](BridgeRun& r) {
             // For a time series, the testing flag decides instead of a data set: a maximum of 0
             // is accepted with the flag at 0 and refused with it at 1.
             r.Category = 2;
             r.Set(keys::kTsIsTesting, 0, 2);
             r.Set(keys::kCFFTestMaxFitness, 0);
         },
         true,
         {},
         0},
        {"time series testing",
         [](BridgeRun& r) {
             r.Category = 2;
             r.Set(keys::kTsIsTesting, 1, 2);
             r.Set(keys::kCFFTestMaxFitness, 0);
         },
         false, "Invalid Max. Testing Fitness (must be numeric and greater than zero).", prompt::Exclamation},
    };
    for (const Case& c : cases) {
        // A fresh run per case, so that no change leaks into the next one. The stub installed by
        // the fixture still answers for the script.
        BridgeRun r;
        r.Set(keys::kErrorType, 13, 2);
        r.Set(keys::kCustomFitnessFunction, QStringLiteral("return 7;"), 8);
        r.Set(keys::kCFFTrainMaxFitness, 1000);
        r.Set(keys::kCFFTestMaxFitness, 1000);
        c.Change(r);
        prompts.Shown.clear();
        prompts.Flags.clear();
        QVariant result;
        EXPECT_EQ(FitnessFunctionHelpers::ValidateCustomFitness(&r, result), c.Passes) << c.Name;
        if (c.Passes) {
            EXPECT_TRUE(prompts.Shown.isEmpty()) << c.Name;
            // The 7 comes from the stub, which shows that the script test was reached and its
            // result handed back.
            EXPECT_EQ(result.toInt(), 7) << c.Name;
        } else {
            ASSERT_EQ(prompts.Shown.size(), 1) << c.Name;
            EXPECT_EQ(prompts.Shown[0], c.Message) << c.Name;
            // Masking leaves the icon to compare and ignores other bits the prompt may carry, such
            // as its buttons.
            EXPECT_EQ(prompts.Flags[0] & prompt::Exclamation, c.Icon) << c.Name;
        }
    }
}

TEST_F(ValidationTest, CustomFitnessThatFailsItsTestRunIsReported)
{
    customPasses = false;
    QVariant result;
    EXPECT_FALSE(FitnessFunctionHelpers::ValidateCustomFitness(&run, result));
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_EQ(prompts.Shown[0], "The custom fitness code does not compile.");
    // Failing code is reported with the information icon, unlike the exclamation used for a
    // missing function or a bad maximum.
    EXPECT_EQ(prompts.Flags[0] & prompt::Information, prompt::Information);
}

TEST_F(ValidationTest, OtherFitnessFunctionsNeedNoTestRun)
{
    // Changing the stored setting alone is enough to make this an ordinary function. The count of
    // 0 shows that the script is then not even tried.
    run.Set(keys::kErrorType, 6, 2);
    QVariant result;
    EXPECT_TRUE(FitnessFunctionHelpers::ValidateCustomFitness(&run, result));
    EXPECT_EQ(customTests, 0);
}

// A run without a fitness function is refused with a reason, not silently.
TEST_F(ValidationTest, MissingFitnessFunctionIsExplained)
{
    run.Params.Remove(QLatin1String(keys::kErrorType));
    QVariant result;
    EXPECT_FALSE(FitnessFunctionHelpers::ValidateCustomFitness(&run, result));
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_TRUE(prompts.Shown[0].startsWith(kHead));
}

// The built-in test runs the code on the training targets.
TEST_F(ValidationTest, BuiltInCustomFitnessTestCompilesAndRunsTheCode)
{
    // The fixture's stub would answer 7 for any code, so it has to go before the script can really
    // run.
    FitnessFunctionHelpers::SetCustomFitnessTest({});
    auto training = std::make_shared<ResponseSet>();
    training->Terminals = 1;
    // The cast reaches the field that the method of the same name hides. The second column is the
    // target, so the script below adds 3 + 4 = 7.
    static_cast<FakeDataSet&>(*training).Columns = {{1, 2}, {3, 4}};
    run.DataSets[IRun::kTraining] = training;
    QVariant result;
    QString error;
    run.Set(keys::kCustomFitnessFunction, QStringLiteral("return aOutputTarget[0] + aOutputTarget[1];"), 8);
    ASSERT_TRUE(FitnessFunctionHelpers::TestCustomFitnessTraining(&run, result, &error)) << error.toStdString();
    EXPECT_EQ(result.toDouble(), 7);
    // A syntax error comes back as false with a text in error, not as an exception.
    run.Set(keys::kCustomFitnessFunction, QStringLiteral("return (;"), 8);
    EXPECT_FALSE(FitnessFunctionHelpers::TestCustomFitnessTraining(&run, result, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The check before a run tests the stored code as the evolution runs it: with
// the run's parameters (not 51 empty ones), and wanting a finite number back.
TEST_F(ValidationTest, TheCheckBeforeARunRunsTheStoredCodeAsTheEvolutionWill)
{
    FitnessFunctionHelpers::SetCustomFitnessTest({});
    auto training = std::make_shared<ResponseSet>();
    training->Terminals = 1;
    static_cast<FakeDataSet&>(*training).Columns = {{1, 2, 3}, {10, 20, 30}};
    run.DataSets[IRun::kTraining] = training;
    // The script sees this count as its first parameter: 3 * 100 plus the last target, 30, gives
    // the 330 expected below.
    run.Set(keys::kTrainSamples, 3, 3);
    struct Case {
        const char* Name;
        QString Code;
        double Fitness; // when it passes
        QString Reason; // in the refusal; empty: passes
    };
    const std::vector<Case> cases = {
        {"reads the record count", "return aParameters[0].valueOf() * 100 + aOutputTarget[2];", 330, {}},
        {"reads the target mean", "return aParameters[1] + aParameters[2] / 100;", 22, {}},
        {"a function of its own returns nothing",
         "function CustomFitness(target, output, params, info) {\n  return 1;\n}", 0, "returned no value"},
        {"no return", "var x = aOutputTarget.length;", 0, "returned no value"},
        {"not a number", "return 0 / 0;", 0, "NaN"},
        {"infinite", "return 1 / 0;", 0, "Infinity"},
        {"a text", "return 'high';", 0, "\"high\", not a number"},
        {"a script error keeps its line", "\nreturn missing + 1;", 0, "Error 5009 at line 8: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        prompts.Shown.clear();
        run.Set(keys::kCustomFitnessFunction, c.Code, 8);
        QVariant result;
        const bool passed = FitnessFunctionHelpers::ValidateCustomFitness(&run, result);
        // An empty reason marks the cases that have to pass.
        EXPECT_EQ(passed, c.Reason.isEmpty());
        if (c.Reason.isEmpty()) {
            EXPECT_DOUBLE_EQ(result.toDouble(), c.Fitness);
            EXPECT_TRUE(prompts.Shown.isEmpty());
            continue;
        }
        ASSERT_EQ(prompts.Shown.size(), 1);
        // The same heading also covers code that compiles but yields no usable number. The reason
        // after the blank line tells them apart.
        EXPECT_TRUE(prompts.Shown[0].startsWith(QStringLiteral("The custom fitness code does not compile.\r\n\r\n")))
            << prompts.Shown[0].toStdString();
        EXPECT_TRUE(prompts.Shown[0].contains(c.Reason)) << prompts.Shown[0].toStdString();
    }
}

TEST_F(ValidationTest, BoundsMustBeNumbersWithUpperAboveLower)
{
    // Says that the chosen function uses bounds. The validator looks at the two values only when
    // this is set.
    run.Bounds = true;
    struct Case {
        QVariant Lower, Upper;
        QString Message; // empty: passes
    };
    // The upper bound must be strictly greater, with no tolerance: 0 and 0 fail, 0 and 1e-300
    // pass. Number checks come before the comparison and the lower bound is checked first, so two
    // bad texts give just the message about the lower one. Text that reads as a number is
    // accepted.
    const std::vector<Case> cases = {
        {0, 0, "The Upper Bound must be greater than the Lower Bound."},
        {0, 1e-300, {}},
        {5, 4, "The Upper Bound must be greater than the Lower Bound."},
        {QStringLiteral("abc"), QStringLiteral("abc"), "The fitness function Lower Bound is not a valid number."},
        {1, QStringLiteral("abc"), "The fitness function Upper Bound is not a valid number."},
        {QStringLiteral("x"), 3, "The fitness function Lower Bound is not a valid number."},
        {QStringLiteral("-1.5"), QStringLiteral("2"), {}},
    };
    for (const Case& c : cases) {
        run.Set(keys::kLowerBound, c.Lower, 8);
        run.Set(keys::kUpperBound, c.Upper, 8);
        prompts.Shown.clear();
        EXPECT_EQ(FitnessFunctionHelpers::ValidateOutOfRangeBounds(&run), c.Message.isEmpty())
            << c.Lower.toString().toStdString() << " " << c.Upper.toString().toStdString();
        if (!c.Message.isEmpty()) {
            ASSERT_EQ(prompts.Shown.size(), 1);
            EXPECT_EQ(prompts.Shown[0], kHead + c.Message);
        }
    }
    // Without bounds in the function, even 5 above 1 is let through.
    run.Bounds = false;
    run.Set(keys::kLowerBound, 5);
    run.Set(keys::kUpperBound, 1);
    EXPECT_TRUE(FitnessFunctionHelpers::ValidateOutOfRangeBounds(&run));
}

TEST_F(ValidationTest, RewardCannotBeZero)
{
    run.Set(keys::kReward, 0);
    // A zero reward matters only to a function that takes one, which the Reward flag says.
    EXPECT_TRUE(FitnessFunctionHelpers::ValidateReward(&run)) << "the function takes no reward";
    run.Reward = true;
    EXPECT_FALSE(FitnessFunctionHelpers::ValidateReward(&run));
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_EQ(prompts.Shown[0], kHead + "The Reward cannot be zero.");
    // Zero alone is refused; a negative reward passes.
    run.Set(keys::kReward, -0.5);
    EXPECT_TRUE(FitnessFunctionHelpers::ValidateReward(&run));
    run.Set(keys::kReward, QStringLiteral("many"), 8);
    // Unlike a bad bound, a reward that cannot be read raises an error instead of showing a
    // prompt.
    EXPECT_THROW(FitnessFunctionHelpers::ValidateReward(&run), MrvnError) << "a reward that is no number";
}

TEST_F(ValidationTest, BinsOfQuantileMseStayWithinTenPerRecord)
{
    run.Fitness = runfile::fitness::kQuantileMSE;
    // Twenty records put the limit at 10 * 20 = 200 bins. The limit itself is allowed, so 201 is
    // the first count refused.
    run.Set(keys::kTrainSamples, 20, 2);
    struct Case {
        long Bins;
        QString Message;
    };
    const QString zero = "The number of Bins cannot be zero.";
    const QString tooMany = "The number of Bins cannot be higher than ten times the number of training records.";
    // A negative count gets the same message as zero, and 1 is the smallest count accepted.
    for (const Case& c : {Case{200, {}}, Case{201, tooMany}, Case{0, zero}, Case{-3, zero}, Case{1, {}}}) {
        // QVariant has no constructor for long, and a plain conversion would be ambiguous, hence
        // fromValue.
        run.Set(keys::kBins, QVariant::fromValue(c.Bins), 2);
        prompts.Shown.clear();
        EXPECT_EQ(FitnessFunctionHelpers::ValidateBins(&run), c.Message.isEmpty()) << c.Bins;
        if (!c.Message.isEmpty()) {
            ASSERT_EQ(prompts.Shown.size(), 1);
            EXPECT_EQ(prompts.Shown[0], kHead + c.Message);
        }
    }
    // The limits belong to the quantile function: with function 6, zero bins are accepted.
    run.Fitness = 6;
    run.Set(keys::kBins, 0, 2);
    EXPECT_TRUE(FitnessFunctionHelpers::ValidateBins(&run));
}

TEST_F(ValidationTest, AtMost1024SelectedFunctions)
{
    // The maximum is inclusive, so the test stands on both sides of it: 1024 passes and 1025 is
    // refused.
    run.Selection.Selected = 1024;
    EXPECT_TRUE(FitnessFunctionHelpers::ValidateFunctionCount(&run));
    run.Selection.Selected = 1025;
    EXPECT_FALSE(FitnessFunctionHelpers::ValidateFunctionCount(&run));
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_EQ(prompts.Shown[0], kHead + "The number of functions exceeds the maximum value of 1024.");
}

TEST(FitnessKinds, RelativeAndAbsoluteSets)
{
    const std::vector<long> relative = {0, 1, 116, 117, 118};
    const std::vector<long> absolute = {2, 3, 119, 120, 121};
    // The range runs past both ends of the sets, from -2 to 130, so ids that belong to neither are
    // checked as well. The two lists share no id, so no function may count as both kinds.
    for (long id = -2; id <= 130; ++id) {
        const bool isRelative = std::find(relative.begin(), relative.end(), id) != relative.end();
        const bool isAbsolute = std::find(absolute.begin(), absolute.end(), id) != absolute.end();
        EXPECT_EQ(FitnessFunctionHelpers::IsRelativeErrorFitness(id), isRelative) << id;
        EXPECT_EQ(FitnessFunctionHelpers::IsAbsoluteErrorFitness(id), isAbsolute) << id;
    }
}
