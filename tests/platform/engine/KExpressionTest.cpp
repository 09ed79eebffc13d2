/*
 * Tests how a chromosome of integer codes turns into a postfix program and how that program is
 * computed over data. Genes written as text or drawn at random are decoded against a symbol set
 * and a genome shape, and the outcome is compared with postfix written by hand, with a separate
 * recursive evaluator or with plain arithmetic. The shape's head, tail and constant region have to
 * match the codes handed to Decode. The later tests use row counts that run past the evaluator's
 * block size, to check block edges, early stopping and full output.
 */
#include "platform/engine/Program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Evaluator.h"
#include "platform/engine/FunctionCatalogue.h"

namespace {

using namespace engine;

// Symbols for readable genes: + - * / are 0-3, Q is the square root (4),
// letters a-e are the inputs 0-4.
int Code(char c)
{
    switch (c) {
    case '+': return 0;
    case '-': return 1;
    case '*': return 2;
    case '/': return 3;
    case 'Q': return 4;
    // Whatever is no operator is taken as an input letter, so 'c' becomes input 2. Use lowercase
    // letters from 'a' on; another character would give a code that makes no sense.
    default: return codes::VariableCode(c - 'a');
    }
}

// The largest arity here is 2, so a head of h needs a tail of h + 1 in the shapes below.
std::vector<FunctionSetEntry> Arithmetic()
{
    std::vector<FunctionSetEntry> fs;
    for (int i : {0, 1, 2, 3}) {
        FunctionSetEntry e;
        e.Index = i;
        e.Arity = 2;
        fs.push_back(e);
    }
    FunctionSetEntry q;
    q.Index = 4;
    q.Arity = 1;
    fs.push_back(q);
    return fs;
}

std::string Postfix(const Program& p)
{
    // Lookup with at() throws for a function outside these five, so an unexpected code fails the
    // test instead of printing something misleading.
    static const std::map<int, std::string> names = {{0, "+"}, {1, "-"}, {2, "*"}, {3, "/"}, {4, "Q"}};
    std::string s;
    for (const Op& op : p.Ops) {
        if (!s.empty())
            s += ' ';
        if (op.Type == OpType::Variable)
            s += static_cast<char>('a' + op.Arg);
        else if (op.Type == OpType::Constant)
            s += std::to_string(op.Arg);
        else
            s += names.at(op.Arg);
    }
    return s;
}

TEST(KExpression, DecodesBreadthFirstIntoPostfix)
{
    const SymbolSet symbols(Arithmetic(), 5, false);
    // In "-a/bcdeab" the minus takes the next two symbols, a and /, and the / takes the two after
    // those, b and c. That uses 5 codes and gives "a b c / -". With two genes, each is decoded in
    // turn and the linking + follows the second one.
    const struct {
        const char* genes; // genes of head 4 (tail 5) joined, linking by +
        int genesCount;
        const char* postfix;
        std::vector<int> orf;
    } cases[] = {
        {"aaaaaaaaa", 1, "a", {1}},
        {"+abcdeabc", 1, "a b +", {3}},
        {"Q*b+aabab", 1, "b a a + * Q", {6}}, // tail symbols past the reading frame are unused
        {"-a/bcdeab", 1, "a b c / -", {5}},
        {"*a+bcdeab"
         "/abcdeabc",
         2,
         "a b c + * a b / +",
         {5, 3}},
    };
    for (const auto& c : cases) {
        const GenomeShape shape = GenomeShape::Make(c.genesCount, 4, 2, false, 0);
        const std::string g = c.genes;
        // Head 4 and tail 5 make 9 codes per gene, so a mistyped gene string is caught before it
        // is decoded.
        ASSERT_EQ(static_cast<int>(g.size()), shape.Length()) << g;
        std::vector<int> codes;
        for (char ch : g)
            codes.push_back(Code(ch));
        ASSERT_TRUE(IsValidChromosome(shape, symbols, codes)) << g;
        Program p;
        // The 0 is the linking function, Addition. It shows up in the result only when there are
        // two or more genes.
        Decode(shape, symbols, codes, {}, 0, p);
        EXPECT_EQ(Postfix(p), c.postfix) << g;
        EXPECT_EQ(p.GeneSizes, c.orf) << g;
    }
}

TEST(KExpression, TheTailRuleMakesEveryHeadComplete)
{
    // Head of functions only: the tail h(n-1)+1 terminals must close the tree.
    const SymbolSet symbols(Arithmetic(), 2, false);
    const GenomeShape shape = GenomeShape::Make(1, 6, 2, false, 0);
    EXPECT_EQ(shape.Tail, 7);
    std::vector<int> codes(shape.Length(), Code('a'));
    for (int i = 0; i < 6; ++i)
        codes[i] = Code('*');
    // The root plus two arguments for each of the six functions makes 1 + 6 * 2 = 13 nodes. That
    // is all of head 6 and tail 7, so the longest possible tree still fits.
    EXPECT_EQ(OrfLength(symbols, codes), 13);
    Program p;
    Decode(shape, symbols, codes, {}, 0, p);
    EXPECT_EQ(p.Ops.size(), 13u);
}

// An independent evaluator: builds the tree level by level as the
// K-expression is read and computes it recursively.
double ReferenceValue(const SymbolSet& symbols, const std::vector<int>& gene, const double* row)
{
    // Nodes past the reading frame are left out, so the sizes and indices below stay within the
    // tree.
    const int orf = OrfLength(symbols, gene);
    std::vector<std::vector<int>> children(orf);
    // Node 0 is the root, so arguments are handed out from 1. In "*a+bc" the * gets nodes 1 and 2,
    // a gets none, and the + at node 2 gets 3 and 4.
    int next = 1;
    for (int i = 0; i < orf; ++i)
        for (int a = 0; a < symbols.Arity(gene[i]); ++a)
            children[i].push_back(next++);
    // A lambda held in auto could not name itself in its own body, hence std::function for the
    // recursion.
    std::function<double(int)> value = [&](int i) -> double {
        const int code = gene[i];
        // A symbol without arguments is read as an input. Genes with random constants therefore
        // cannot be computed here, and the caller uses a symbol set without them.
        if (symbols.Arity(code) == 0)
            return row[codes::VariableIndex(code)];
        double args[4];
        for (std::size_t a = 0; a < children[i].size(); ++a)
            args[a] = value(children[i][a]);
        return FindCatalogueFunction(code)->Reference(args);
    };
    return value(0);
}

TEST(KExpression, AnyValidChromosomeDecodesToTheTreeItEncodes)
{
    const SymbolSet symbols(Arithmetic(), 3, false);
    Dataset data;
    data.Rows = 5;
    data.Variables = 3;
    Rng rng(11);
    // Five rows of three inputs, all positive. Undefined values can still arise inside a tree, for
    // example from dividing by a - a, so the comparison has to handle NaN.
    for (int i = 0; i < 15; ++i)
        data.Inputs.push_back(rng.Uniform(0.5, 2.0));
    data.Target.assign(5, 0.0);
    EvolutionSettings settings;
    Evaluator evaluator;
    for (int trial = 0; trial < 300; ++trial) {
        // Gene counts run from 1 to 3 and heads from 1 to 9; trial 4 has 2 genes with head 5. The
        // pair repeats after nine trials, while the random codes go on changing.
        const int genes = 1 + trial % 3, head = 1 + trial % 9;
        const GenomeShape shape = GenomeShape::Make(genes, head, symbols.MaxArity(), false, 0);
        Individual ind;
        RandomizeIndividual(shape, symbols, settings, ind, rng);
        ASSERT_TRUE(IsValidChromosome(shape, symbols, ind.Codes));
        Program p;
        Decode(shape, symbols, ind.Codes, ind.Constants, 0, p);

        // The program is a complete postfix expression of the stated depth.
        int depth = 0, maxDepth = 0;
        for (const Op& op : p.Ops) {
            // An operation takes its arguments off the stack and leaves one value: "a b +" gives
            // depths 1, 2, 1. A depth below 1 would mean that an operator lacked arguments, and a
            // final depth other than 1 that values were left over.
            depth += 1 - op.Arity;
            ASSERT_GE(depth, 1);
            maxDepth = std::max(maxDepth, depth);
        }
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(maxDepth, p.MaxDepth);
        int orfTotal = 0;
        for (int g = 0; g < genes; ++g) {
            // The slice covers head and tail alone, which is what the reading of a gene depends
            // on.
            const std::vector<int> gene(ind.Codes.begin() + shape.GeneStart(g),
                                        ind.Codes.begin() + shape.GeneStart(g) + head + shape.Tail);
            EXPECT_EQ(p.GeneSizes[g], OrfLength(symbols, gene));
            EXPECT_LE(p.GeneSizes[g], head + shape.Tail);
            orfTotal += p.GeneSizes[g];
        }
        // Joining the genes takes one linking operation fewer than there are genes.
        EXPECT_EQ(static_cast<int>(p.Ops.size()), orfTotal + genes - 1);

        std::vector<double> out(5);
        evaluator.Evaluate(p, data, out);
        for (int r = 0; r < 5; ++r) {
            const double row[3] = {data.At(0, r), data.At(1, r), data.At(2, r)};
            double expected = 0;
            for (int g = 0; g < genes; ++g) {
                const std::vector<int> gene(ind.Codes.begin() + shape.GeneStart(g),
                                            ind.Codes.begin() + shape.GeneStart(g) + head + shape.Tail);
                const double v = ReferenceValue(symbols, gene, row);
                // The first gene sets the value and later ones are added to it. A NaN in any gene
                // makes the whole sum undefined.
                expected = g == 0 ? v : (std::isnan(expected) || std::isnan(v) ? NAN : expected + v);
            }
            // The evaluator reports results beyond 1e300 in size as undefined too, so both cases
            // expect NaN.
            if (std::isnan(expected) || std::fabs(expected) > 1e300)
                EXPECT_TRUE(std::isnan(out[r]));
            else
                EXPECT_NEAR(out[r], expected, 1e-9 * std::max(1.0, std::fabs(expected)));
        }
    }
}

TEST(KExpression, RandomConstantsFollowTheDcDomainInReadingOrder)
{
    const SymbolSet symbols(Arithmetic(), 1, true);
    // head 2 (+ ?), tail 3 (? a ?), Dc 3 naming constants 2, 0, 1.
    const GenomeShape shape = GenomeShape::Make(1, 2, 2, true, 3);
    const std::vector<int> codes = {Code('+'),
                                    codes::kConstantTerminal,
                                    codes::VariableCode(0),
                                    codes::kConstantTerminal,
                                    codes::kConstantTerminal,
                                    codes::ConstantCode(2),
                                    codes::ConstantCode(0),
                                    codes::ConstantCode(1)};
    ASSERT_TRUE(IsValidChromosome(shape, symbols, codes));
    const std::vector<double> constants = {10.0, 20.0, 30.0};
    Program p;
    Decode(shape, symbols, codes, constants, 0, p);
    // + ? a: the first "?" (position 1) takes Dc[0] = constant 2.
    ASSERT_EQ(p.Ops.size(), 3u);
    EXPECT_EQ(p.Ops[0].Type, OpType::Constant);
    // The value is resolved while decoding: the region's first entry names constant 2, and
    // constants[2] is 30.
    EXPECT_EQ(p.Ops[0].Value, 30.0);
    EXPECT_EQ(p.Ops[1].Type, OpType::Variable);
    // Three "?" stand in the gene, but reading ends after + ? a, so the other two do not count.
    EXPECT_EQ(p.ConstantUses, 1);
}

TEST(KExpression, InvalidSymbolsAreRefusedByRegion)
{
    const SymbolSet symbols(Arithmetic(), 2, true);
    const GenomeShape shape = GenomeShape::Make(1, 2, 2, true, 4);
    std::vector<int> good = {0,
                             codes::VariableCode(0),
                             codes::VariableCode(1),
                             codes::kConstantTerminal,
                             codes::VariableCode(0),
                             codes::ConstantCode(0),
                             codes::ConstantCode(3),
                             codes::ConstantCode(1)};
    // The unchanged codes have to pass first. Each attempt below starts again from this copy, so
    // one fault at a time decides the result.
    ASSERT_TRUE(IsValidChromosome(shape, symbols, good));
    auto bad = good;
    bad[3] = 2; // a function in the tail
    EXPECT_FALSE(IsValidChromosome(shape, symbols, bad));
    bad = good;
    // The gene has four constants, numbered 0 to 3, so 4 is the first number out of range.
    bad[6] = codes::ConstantCode(4); // beyond the gene's constants
    EXPECT_FALSE(IsValidChromosome(shape, symbols, bad));
    bad = good;
    bad[1] = codes::VariableCode(2); // an input the data does not have
    EXPECT_FALSE(IsValidChromosome(shape, symbols, bad));
    bad = good;
    bad[0] = 10; // a function outside the set
    EXPECT_FALSE(IsValidChromosome(shape, symbols, bad));
    bad = good;
    // Seven codes where the shape needs 2 + 3 + 3... of head, tail and constant region, so the
    // length alone refuses it.
    bad.pop_back();
    EXPECT_FALSE(IsValidChromosome(shape, symbols, bad));
}

} // namespace

namespace {

TEST(KExpression, EvaluationCoversEveryBlockOfRows)
{
    const SymbolSet symbols(Arithmetic(), 3, false);
    // Two full blocks and a short third one, so the remainder is computed as well.
    const std::size_t rows = 2 * Evaluator::kBlock + 37;
    Dataset data;
    data.Rows = rows;
    data.Variables = 3;
    Rng rng(4);
    for (std::size_t i = 0; i < 3 * rows; ++i)
        data.Inputs.push_back(rng.Uniform(0.5, 2.0));
    data.Target.assign(rows, 0.0);
    const GenomeShape shape = GenomeShape::Make(1, 6, 2, false, 0);
    // (a + b) * c - a / b, as the K-expression - * / + c a b a b ...
    const std::vector<int> codes = {Code('-'), Code('*'), Code('/'), Code('+'), Code('c'), Code('a'), Code('b'),
                                    Code('a'), Code('b'), Code('a'), Code('a'), Code('a'), Code('a')};
    // Six head and seven tail positions make 13 codes. Reading stops after nine of them, and the
    // last four are filler.
    ASSERT_TRUE(IsValidChromosome(shape, symbols, codes));
    Program p;
    Decode(shape, symbols, codes, {}, 0, p);
    std::vector<double> out(rows);
    Evaluator evaluator;
    EXPECT_EQ(evaluator.Evaluate(p, data, out), 0u);
    // Picks the first and last row of each block, where a wrong offset or block length would show.
    for (std::size_t r : {std::size_t{0}, Evaluator::kBlock - 1, Evaluator::kBlock, 2 * Evaluator::kBlock - 1,
                          2 * Evaluator::kBlock, rows - 1}) {
        const double a = data.At(0, r), b = data.At(1, r), c = data.At(2, r);
        EXPECT_DOUBLE_EQ(out[r], (a + b) * c - a / b) << "row " << r;
    }
}

TEST(KExpression, AnEvaluationForEvolutionStopsAtTheFirstBlockWithAnError)
{
    // a / b over three and a bit blocks; b is 0 on the rows listed, where
    // the quotient is undefined.
    const SymbolSet symbols(Arithmetic(), 2, false);
    // The last block has just 10 rows, so stopping there and running to the end give the same
    // number of rows.
    const std::size_t rows = 3 * Evaluator::kBlock + 10, B = Evaluator::kBlock;
    const GenomeShape shape = GenomeShape::Make(1, 1, 2, false, 0);
    Program quotient;
    Decode(shape, symbols, std::vector<int>{Code('/'), Code('a'), Code('b')}, {}, 0, quotient);
    // A block is finished before the evaluation stops. An error in row 5 therefore leaves B rows
    // done, and errors in the second and third blocks leave 2 * B, though the full evaluation
    // counts all three.
    const struct {
        std::vector<std::size_t> Zeros;
        std::size_t Errors;   // what the full evaluation counts
        std::size_t RowsDone; // where the evaluation for evolution stops
    } cases[] = {
        {{}, 0, rows},
        {{5}, 1, B},
        {{B + 3, B + 4, 2 * B + 1}, 3, 2 * B},
        {{rows - 1}, 1, rows},
    };
    for (const auto& c : cases) {
        Dataset data;
        data.Rows = rows;
        data.Variables = 2;
        for (std::size_t r = 0; r < rows; ++r)
            data.Inputs.push_back(1.0 + static_cast<double>(r % 7));
        for (std::size_t r = 0; r < rows; ++r)
            data.Inputs.push_back(0.5 + static_cast<double>(r % 3));
        // Inputs are stored column by column, so rows + z is b in row z. The values filled in
        // before are at least 0.5, so only the listed rows divide by zero.
        for (std::size_t z : c.Zeros)
            data.Inputs[rows + z] = 0.0;
        data.Target.assign(rows, 0.0);
        Evaluator evaluator;
        std::vector<double> full(rows), partial(rows, -1.0);
        EXPECT_EQ(evaluator.Evaluate(quotient, data, full), c.Errors);
        EXPECT_EQ(evaluator.RowsDone(), rows);
        const std::size_t errors = evaluator.EvaluateUntilError(quotient, data, partial);
        // Stopping early may leave later errors uncounted, so only whether there was an error can
        // be compared, not how many.
        EXPECT_EQ(errors > 0, c.Errors > 0) << "an error is found exactly when there is one";
        EXPECT_EQ(evaluator.RowsDone(), c.RowsDone);
        // Rows after the stop are not looked at, as the evaluation for evolution does not promise
        // values there.
        for (std::size_t r = 0; r < c.RowsDone; ++r) {
            if (std::isnan(full[r]))
                EXPECT_TRUE(std::isnan(partial[r])) << r;
            else
                ASSERT_EQ(partial[r], data.At(0, r) / data.At(1, r)) << "row " << r;
        }
    }
}

TEST(KExpression, ProgramsOfOneTerminalOrOneStepFillTheWholeOutput)
{
    // A lone input is copied; a lone function step writes its block straight
    // to the output: both must cover every row of every block.
    const SymbolSet symbols(Arithmetic(), 2, false);
    const std::size_t rows = Evaluator::kBlock + 5;
    Dataset data;
    data.Rows = rows;
    data.Variables = 2;
    for (std::size_t i = 0; i < 2 * rows; ++i)
        data.Inputs.push_back(0.25 * static_cast<double>(i % 11) + 1.0);
    data.Target.assign(rows, 0.0);
    // Head 1 and tail 2 make three codes, enough for one function of two inputs or for a lone
    // input with two unused codes.
    const GenomeShape shape = GenomeShape::Make(1, 1, 2, false, 0);
    const struct {
        std::vector<int> Codes;
        std::function<double(double, double)> Expected;
    } cases[] = {
        {{Code('b'), Code('a'), Code('a')}, [](double, double b) { return b; }},
        {{Code('-'), Code('b'), Code('a')}, [](double a, double b) { return b - a; }},
    };
    for (const auto& c : cases) {
        Program p;
        Decode(shape, symbols, c.Codes, {}, 0, p);
        // The inputs lie between 1 and 3.5, so neither b nor b - a can be -7. A row left unwritten
        // is bound to fail the comparison.
        std::vector<double> out(rows, -7.0);
        Evaluator evaluator;
        ASSERT_EQ(evaluator.Evaluate(p, data, out), 0u);
        for (std::size_t r = 0; r < rows; ++r)
            ASSERT_EQ(out[r], c.Expected(data.At(0, r), data.At(1, r))) << "row " << r;
    }
}

} // namespace
