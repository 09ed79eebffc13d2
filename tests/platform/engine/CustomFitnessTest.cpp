/*
 * Pins down what a custom fitness function receives from the engine, and the script text wrapped
 * around its code. The first test calls the function with id 13 through a host that keeps copies
 * of its arguments, then compares them slot by slot with values worked out from a ten-record data
 * set. The second compares the generated source exactly, including how the run path is escaped.
 */
#include "platform/engine/CustomFitness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/UserFunctions.h"

namespace {

using namespace engine;

// Records what the engine hands the custom fitness function.
class RecordingHost final : public IUserFunctions {
public:
    bool EvaluateDdf(int, const double* const*, int, double*, std::size_t) override { return false; }
    bool EvaluateUdf(int, const Dataset&, std::span<double>) override { return false; }
    bool CustomFitnessWithParameters(std::span<const double>, std::span<const double> outputs,
                                     std::span<const double> parameters, std::span<const double> info,
                                     double& fitness) override
    {
        // Copied because the spans only view the caller's memory, and the test reads the values
        // after the call.
        Parameters.assign(parameters.begin(), parameters.end());
        Info.assign(info.begin(), info.end());
        // Outputs of 2.0 give 20.0, which shows that Raw hands back the host's answer unscaled.
        fitness = outputs[0] * 10;
        return true;
    }
    std::vector<double> Parameters, Info;
};

TEST(CustomFitness, EvolutionPassesTheParametersInTheLayoutOfTheTest)
{
    Dataset d;
    d.Rows = 10;
    d.Variables = 1;
    d.Inputs.assign(10, 0);
    d.Target = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
    FitnessSettings s;
    s.Id = 13;
    s.ProblemCategory = 1;
    s.Threshold = 0.4;
    // The four costs differ, so a swapped pair cannot go unnoticed.
    s.CostGainTP = 1;
    s.CostGainTN = 2;
    s.CostGainFP = -3;
    s.CostGainFN = -4;
    s.LowerBound = -5;
    s.UpperBound = 6;
    s.ParsimonyRate = 0.15;
    s.VariablePressureRate = 0.01;
    RecordingHost host;
    FitnessContext ctx = FitnessContext::Make(d, s, false);
    ctx.User = &host;
    const std::vector<double> outputs(10, 2.0);
    EXPECT_DOUBLE_EQ(FindFitnessFunction(13)->Raw(ctx, outputs), 20.0);

    const std::vector<double>& p = host.Parameters;
    ASSERT_EQ(p.size(), 51u);
    EXPECT_EQ(p[0], 10);
    // The target's mean, 7 / 10. The next slot sums the squared distances from it: 0.3 squared for
    // a one, 0.7 squared for a zero.
    EXPECT_DOUBLE_EQ(p[1], 0.7);
    EXPECT_DOUBLE_EQ(p[2], 2.1); // 7 * 0.09 + 3 * 0.49
    EXPECT_EQ(p[3], 0.4);
    EXPECT_EQ(p[4], 7) << "7 ones among 10 records";
    // The three zeros are the minority, so 10 - 3 = 7; it equals slot 4 only because the ones are
    // the majority.
    EXPECT_EQ(p[7], 7) << "records not in the minority class";
    EXPECT_EQ(p[8], 1) << "the majority class";
    EXPECT_EQ(p[10], 1);
    // TP, TN, FP, FN: the test's order, not the fitness block's.
    EXPECT_EQ(p[11], 1);
    EXPECT_EQ(p[12], 2);
    EXPECT_EQ(p[13], -3);
    EXPECT_EQ(p[14], -4);
    EXPECT_EQ(p[15], -5);
    EXPECT_EQ(p[16], 6);
    EXPECT_EQ(p[17], 0.15);
    EXPECT_EQ(p[18], 0.01);
    // Slots without a value hold NaN, not 0, and still count towards the 51.
    for (std::size_t i = 19; i < 51; ++i)
        EXPECT_TRUE(std::isnan(p[i])) << i;
    ASSERT_EQ(host.Info.size(), 4u);
    EXPECT_TRUE(std::isnan(host.Info[3]));

    // One class only: parameter 4 is 0.
    d.Target.assign(10, 1);
    s.ProblemCategory = 1;
    const FitnessContext all = FitnessContext::Make(d, s, false);
    // Ten ones give 0 here, not 10, so this slot is not a plain count of ones.
    EXPECT_EQ(CustomFitnessParameters(all)[4], 0);
}

TEST(CustomFitness, TheWrapperQuotesTheRunPathAsAStringLiteral)
{
    const std::string w = WrapCustomFitnessCode("return 1;", "C:\\runs\\a\"b.gep");
    EXPECT_EQ(w, "function CustomFitness(mrvnTarget, mrvnOutput, mrvnParams, mrvnModelInfo){\r\n"
                 "var aOutputTarget = mrvnTarget.toArray(); \r\n"
                 "var aOutputModel = mrvnOutput.toArray(); \r\n"
                 "var aParameters = mrvnParams.toArray(); \r\n"
                 "var aModelInfo = mrvnModelInfo.toArray(); \r\n"
                 "var gepFilePath = \"C:\\\\runs\\\\a\\\"b.gep\";\r\n"
                 "return 1;}");
    // A path cannot end the literal and inject script.
    EXPECT_EQ(JsonString("x\";\nevil();//"), "\"x\\\";\\nevil();//\"");
    // The three bytes are U+2028 in UTF-8, a line separator that older JavaScript rejects
    // unescaped inside a string literal.
    EXPECT_EQ(JsonString(std::string("a\x01") + "\xE2\x80\xA8"), "\"a\\u0001\\u2028\"");
    EXPECT_EQ(WrapCustomFitnessCode("", "/r.gep").substr(WrapCustomFitnessCode("", "/r.gep").size() - 4), ";\r\n}")
        << "an empty body is followed at once by the brace";
}

} // namespace
