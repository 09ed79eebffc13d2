// Languages without a compiler or interpreter on the build machine: their
// code is compared with reviewed texts. MRVN_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>
#include <ostream>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "CodegenFixtures.h"
#include "platform/codegen/Grammar.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Golden {
    const char* grammar;
    const char* file;
    bool logicOnly;
};

// Names the case in test listings (otherwise its bytes, pointers included).
void PrintTo(const Golden& c, std::ostream* os) { *os << c.grammar; }

class GoldenText : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenText, CodeMatchesTheReviewedText)
{
    const Golden& golden = GetParam();
    codegen::Grammar grammar;
    std::string error;
    ASSERT_TRUE(grammar.Load(std::string(MRVN_SOURCE_DIR) + "/grammars/" + golden.grammar, error)) << error;
    std::string text;
    if (!golden.logicOnly) {
        // A classification model with random constants and labels that are
        // not identifiers, as the probability of class 1.
        codegen::ModelSource s =
            codegentest::RandomModel(1, 2, {0, 1, 2, 3, 4, 6, 10, 13, 21, 24, 29, 56, 93}, 3, 3, 6, 0, 404);
        s.Labels = {"sepal length", "2nd", "Result"};
        s.Threshold = 0.5;
        s.Slope = 2;
        s.Intercept = -1;
        codegen::Options o;
        o.UseLabels = true;
        o.OutputType = codegen::output::kProbability;
        text += codegen::Generate(grammar, s, o);
    }
    // A logic-synthesis model in NAND gates.
    codegen::ModelSource ls =
        codegentest::RandomModel(3, 0, {10001, 10002, 10005, 10007, 10008, 10010}, 3, 2, 4, 10002, 505);
    codegen::Options o;
    o.GrammarType = codegen::kNandGates;
    text += codegen::Generate(grammar, ls, o);

    const std::string path = std::string(MRVN_SOURCE_DIR) + "/tests/data/codegen/" + golden.file;
    if (std::getenv("MRVN_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        GTEST_SKIP() << "rewrote " << path;
    }
    EXPECT_EQ(text, ReadFile(path)) << "the code of " << grammar.Name() << " changed; review it and rewrite " << path;
}

INSTANTIATE_TEST_SUITE_P(Languages, GoldenText,
                         ::testing::Values(Golden{"csharp.grammar", "csharp.golden", false},
                                           Golden{"matlab.grammar", "matlab.golden", false},
                                           Golden{"vbnet.grammar", "vbnet.golden", false},
                                           Golden{"vba.grammar", "vba.golden", false},
                                           Golden{"vhdl.grammar", "vhdl.golden", true}),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
