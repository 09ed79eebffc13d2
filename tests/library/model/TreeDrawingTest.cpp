// The expression-tree drawing: what the engine bridge extracts for a program
// decoded by hand in each engine kind, and how the drawing lays the node
// records out in twips.
#include "ModelFixture.h"

#include "interfaces/IFunctionSet.h"
#include "interfaces/MrvnError.h"
#include "library/model/TreeDrawing.h"
#include "tests/support/MissingSamples.h"

#include <QLocale>

using namespace modeltest;
using model::TreeDrawing;

namespace {

// Builds a record by hand in the units of the engine bridge: X is a column and Y a row, not twips.
// A node given no children keeps whatever child columns a new record starts with.
TreeNodeRecord Node(int gene, int type, int function, int symbol, float x, float y,
                    std::initializer_list<float> children = {})
{
    TreeNodeRecord r;
    r.Gene = gene;
    r.NodeType = type;
    r.FunctionIndex = function;
    r.SymbolIndex = symbol;
    r.X = x;
    r.Y = y;
    // Children fill ChildX from the front, so the list must not be longer than that array.
    int i = 0;
    for (float c : children)
        r.ChildX[i++] = c;
    return r;
}

// The run has to be bound first, as CreateTree is given only the array to fill and no run.
std::vector<TreeNodeRecord> Extract(IRun* run)
{
    auto nodes = treenode::PrefilledArray();
    runner::DLLcomm::BindRun(run);
    runner::DLLcomm::CreateTree(nodes);
    std::vector<TreeNodeRecord> kept;
    for (const auto& n : nodes) {
        // The array is filled beforehand with -10000 as the gene number, so the first record still
        // holding it marks the end of what was written.
        if (n.Gene == -10000)
            break;
        kept.push_back(n);
    }
    return kept;
}

// --- Extraction, one hand-decoded gene per engine kind -------------------------

class TreeExtraction : public testing::TestWithParam<long> {};

// The same small program is set up for each engine kind, and the records are compared with a table
// worked out by hand. The drawing is then made from the same run to check that names and tooltips
// agree.
TEST_P(TreeExtraction, RecordsOfAHandDecodedGene)
{
    const long kind = GetParam();
    ModelSample s;
    if (!s.Open("Diabetes.gep", kind))
        MRVN_SAMPLES_NOT_BUILT();
    const int d0 = codes::VariableCode(0), d2 = codes::VariableCode(2), d8 = codes::VariableCode(8);
    // Kinds 2 and 3 carry constants, so for them the second operand is a constant and not d8.
    const bool constants = kind >= 2;
    if (!constants) {
        // Gene 1: * d2 d8, that is d2 * d8. Gene 2: - d0 d0.
        ASSERT_TRUE(s.SetProgram({{kMultiply, d2, d8}, {kSubtract, d0, d0}}));
    } else {
        // Gene 1: + d2 ?, the "?" taking the first Dc code: constant k.
        ASSERT_TRUE(s.SetProgram({{kAdd, d2, codes::kConstantTerminal}}));
        // The constant's code belongs right after head and tail, so both lengths are needed to
        // place it.
        const long head = s.Model->HeadSize(), tail = s.Model->TailSize();
        // Constant 1 is taken where there is more than one, since a wrongly ignored index would
        // most likely read as 0 and go unseen.
        const int k = s.Model->ConstantsPerGene() > 1 ? 1 : 0;
        std::vector<int> gene{kAdd, d2, codes::kConstantTerminal};
        // The "+" and its two operands already form a complete tree, so the d0 codes that fill up
        // head and tail are not drawn. They only bring the next code to its proper place.
        gene.resize(std::size_t(head + tail), d0);
        gene.push_back(codes::ConstantCode(k));
        ASSERT_TRUE(s.SetProgram({gene, {kSubtract, d0, d0}}, {0.25, 2.5}));
    }
    ASSERT_EQ(s.Run->EngineKind(), kind);
    const auto nodes = Extract(s.Run.get());
    // Three nodes for each of the two genes. Asserted because the checks below read the nodes by
    // index.
    ASSERT_GE(nodes.size(), 6u) << "kind " << kind << " must never draw blank";

    // Places are in columns and rows: the children stand in columns 0 and 1 and the parent between
    // them at 0.5. A child column of -10000 means there is no such child.
    struct Expected {
        int Gene, Type, Function;
        float X, Y, C0, C1;
    };
    const int k = s.Model->ConstantsPerGene() > 1 ? 1 : 0;
    const std::vector<Expected> first = constants
                                            ? std::vector<Expected>{{0, treenode::kFunction, kAdd, 0.5f, 0, 0, 1},
                                                                    {0, treenode::kTerminal, 0, 0, 1, -10000, -10000},
                                                                    {0, treenode::kConstant, 0, 1, 1, -10000, -10000}}
                                            : std::vector<Expected>{{0, treenode::kFunction, kMultiply, 0.5f, 0, 0, 1},
                                                                    {0, treenode::kTerminal, 0, 0, 1, -10000, -10000},
                                                                    {0, treenode::kTerminal, 0, 1, 1, -10000, -10000}};
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(nodes[i].Gene, first[i].Gene) << i;
        EXPECT_EQ(nodes[i].NodeType, first[i].Type) << i;
        // The function index counts only for function nodes. The 0 in the table for the others
        // merely fills the place.
        if (first[i].Type == treenode::kFunction) {
            EXPECT_EQ(nodes[i].FunctionIndex, first[i].Function) << i;
        }
        EXPECT_FLOAT_EQ(nodes[i].X, first[i].X) << i;
        EXPECT_FLOAT_EQ(nodes[i].Y, first[i].Y) << i;
        EXPECT_FLOAT_EQ(nodes[i].ChildX[0], first[i].C0) << i;
        EXPECT_FLOAT_EQ(nodes[i].ChildX[1], first[i].C1) << i;
    }
    // For a variable the symbol index is its number, for a constant its place among the gene's
    // constants.
    EXPECT_EQ(nodes[1].SymbolIndex, 2) << "d2";
    EXPECT_EQ(nodes[2].SymbolIndex, constants ? k : 8) << (constants ? "constant k" : "d8");
    // The second gene stands two rows below the deepest row of the first.
    EXPECT_EQ(nodes[3].Gene, 1);
    EXPECT_EQ(nodes[3].NodeType, treenode::kFunction);
    EXPECT_EQ(nodes[3].FunctionIndex, kSubtract);
    EXPECT_FLOAT_EQ(nodes[3].Y, 3);
    EXPECT_FLOAT_EQ(nodes[4].Y, 4);

    // The drawing names the nodes as the model does.
    QLocale::setDefault(QLocale::c());
    TreeDrawing drawing;
    drawing.Init(1);
    // DrawTree is given only the run and gets the nodes itself, while the layout tests below hand
    // theirs to DrawPositions.
    drawing.DrawTree(s.Run);
    ASSERT_GE(drawing.Nodes().size(), 6u);
    EXPECT_EQ(drawing.Nodes()[0].Text, s.Run->FunctionSet()->Symbol(constants ? kAdd : kMultiply));
    EXPECT_EQ(drawing.Nodes()[1].Text, QStringLiteral("d2"));
    if (constants) {
        EXPECT_EQ(drawing.Nodes()[2].Text, QStringLiteral("c%1").arg(k));
        // The values are those passed to SetProgram: 2.5 is constant 1 and 0.25 is constant 0.
        EXPECT_EQ(drawing.Tips()[2].Text, QStringLiteral("c%1 = %2").arg(k).arg(k == 1 ? "2.5" : "0.25"));
    } else {
        EXPECT_EQ(drawing.Nodes()[2].Text, QStringLiteral("d8"));
        EXPECT_EQ(drawing.Tips()[2].Text, s.Run->GetDataset(IRun::kTraining)->GetLongLabel(8));
    }
    EXPECT_TRUE(drawing.Tips()[0].Text.startsWith(s.Run->FunctionSet()->Symbol(constants ? kAdd : kMultiply) + ": "));
    ASSERT_EQ(drawing.Labels().size(), std::size_t(s.Model->Genes()));
    EXPECT_EQ(drawing.Labels()[1].Text, QStringLiteral("Sub-ET 2"));
}

INSTANTIATE_TEST_SUITE_P(EveryEngineKind, TreeExtraction, testing::Values(0L, 1L, 2L, 3L),
                         [](const testing::TestParamInfo<long>& info) { return "Kind" + std::to_string(info.param); });

// --- Layout of node records ---------------------------------------------------------

class TreeLayoutTwips : public testing::Test {
protected:
    // The text measure is replaced so that node widths follow from the length of the label and not
    // from the fonts of the machine.
    void SetUp() override
    {
        if (!s.Open("Diabetes.gep") || !s.SetCategoryProgram())
            MRVN_SAMPLES_NOT_BUILT();
        // Labels one unit of width per character, so the ellipse rule is exact.
        drawing.SetMeasure([](const QString& text, float) { return float(text.size()) * 100; });
    }
    // Declared before the drawing, so the run is still there when the drawing is destroyed.
    ModelSample s;
    TreeDrawing drawing;
};

TEST_F(TreeLayoutTwips, ScalesPositionsAndCaptionsEveryGeneOnce)
{
    // The records below use genes 0 to 2. With fewer genes in the model the walk would stop early
    // and the counts would be wrong.
    ASSERT_GE(s.Model->Genes(), 3) << "the sample's models have three genes";
    const int d0 = 0;
    drawing.Init(1);
    drawing.DrawPositions(s.Run,
                          {Node(0, treenode::kFunction, kMultiply, 0, 0.5f, 0, {0, 1}),
                           Node(0, treenode::kTerminal, 0, 2, 0, 1), Node(0, treenode::kTerminal, 0, 8, 1, 1),
                           Node(1, treenode::kTerminal, 0, d0, 0, 3), Node(2, treenode::kTerminal, 0, d0, 0, 5)});
    ASSERT_EQ(drawing.Nodes().size(), 5u);
    // x = 700 * column + 600, y = 700 * row + 600.
    EXPECT_FLOAT_EQ(drawing.Nodes()[0].X, 950);
    EXPECT_FLOAT_EQ(drawing.Nodes()[0].Y, 600);
    EXPECT_FLOAT_EQ(drawing.Nodes()[2].X, 1300);
    EXPECT_FLOAT_EQ(drawing.Nodes()[2].Y, 1300);
    ASSERT_EQ(drawing.Labels().size(), 3u);
    // Gene 0 has three nodes but gets one caption like the others, and all captions share the same
    // left edge. In the height check below, y1 is the bottom of the node: 2700 + 200, less 600 and
    // 50, puts the caption of gene 1 at 2250.
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(drawing.Labels()[std::size_t(g)].Text, QStringLiteral("Sub-ET %1").arg(g + 1));
        EXPECT_FLOAT_EQ(drawing.Labels()[std::size_t(g)].X, 100);
    }
    // The caption stands above the first node of its gene: y1 - 3r - 50.
    EXPECT_FLOAT_EQ(drawing.Labels()[1].Y, 700 * 3 + 600 + 200 - 600 - 50);
    // Links from the bottom of the node (y + r) to y + 500.
    ASSERT_EQ(drawing.Links().size(), 2u);
    // The parent's centre is at 600, so its bottom is at 800. The child's centre is 700 lower, at
    // 1300, and its top at 1100, which is where the link ends.
    EXPECT_FLOAT_EQ(drawing.Links()[0].Y1, 800);
    EXPECT_FLOAT_EQ(drawing.Links()[0].Y2, 1100);
    EXPECT_FLOAT_EQ(drawing.Links()[1].X2, 1300);
    // The deepest row is 5, so the height is 4100 for that node's centre plus 500 below it.
    EXPECT_FLOAT_EQ(drawing.ImageHeight(), 700 * 5 + 600 + 500);
    EXPECT_FLOAT_EQ(drawing.ImageWidth(), 1300);
}

TEST_F(TreeLayoutTwips, RecordsBeyondTheModelsGenesAndEmptyOnesAreSkipped)
{
    drawing.Init(1);
    // The records not set below keep the gene number -10000, as after a real extraction.
    auto positions = treenode::PrefilledArray();
    positions[0] = Node(0, treenode::kTerminal, 0, 1, 0, 0);
    // Genes count from 0, so this number is one past the last. The record after it is valid but is
    // not drawn either, as the walk has ended: one node, not two.
    positions[1] = Node(int(s.Model->Genes()), treenode::kTerminal, 0, 1, 0, 0);
    positions[2] = Node(0, treenode::kTerminal, 0, 1, 4, 0);
    drawing.DrawPositions(s.Run, positions);
    EXPECT_EQ(drawing.Nodes().size(), 1u) << "the walk stops at a gene the model does not have";
}

TEST_F(TreeLayoutTwips, LongLabelsGetAnEllipseAndFourChildrenFourLinks)
{
    drawing.Init(1);
    // A function with four children, one of them absent.
    drawing.DrawPositions(s.Run, {Node(0, treenode::kFunction, kMultiply, 0, 1.5f, 0, {0, 1, 2, -10000}),
                                  Node(0, treenode::kTerminal, 0, 1, 0, 1)});
    ASSERT_EQ(drawing.Links().size(), 3u);
    for (const auto& link : drawing.Links()) {
        EXPECT_FLOAT_EQ(link.Y1, drawing.Nodes()[0].Y + 200);
        EXPECT_FLOAT_EQ(link.Y2, drawing.Nodes()[0].Y + 500);
    }
    // "d1": 200 twips wide, as wide as the radius: an ellipse that wide,
    // 200 high. A one-letter label keeps the circle.
    EXPECT_FLOAT_EQ(drawing.Nodes()[1].Radius, 200);
    EXPECT_FLOAT_EQ(drawing.Nodes()[1].Aspect, 1);
    drawing.SetMeasure([](const QString& text, float) { return float(text.size()) * 150; });
    // A new measure shows only after a redraw, which works from the records drawn last. "d1" is
    // now 2 * 150 = 300 wide, and an aspect of 200 / 300 keeps the height at 200.
    drawing.ReDrawTree(0, 0);
    EXPECT_FLOAT_EQ(drawing.Nodes()[1].Radius, 300);
    EXPECT_FLOAT_EQ(drawing.Nodes()[1].Radius * drawing.Nodes()[1].Aspect, 200);
    // 50 is less than the radius of a plain node, which is the smallest a node gets.
    drawing.SetMeasure([](const QString&, float) { return 50.0f; });
    drawing.ReDrawTree(0, 0);
    EXPECT_FLOAT_EQ(drawing.Nodes()[1].Radius, 200);
    EXPECT_FLOAT_EQ(drawing.Nodes()[1].Aspect, 1);
}

TEST_F(TreeLayoutTwips, WideLabelsMoveTheColumnsApartAndStayInView)
{
    struct Case {
        const char* Name;
        float Width; // of every label, in twips
    };
    const Case cases[] = {{"as wide as a node", 200}, {"a long variable name", 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Set before the drawing is made, as the columns are placed by the measured widths.
        drawing.SetMeasure([w = c.Width](const QString&, float) { return w; });
        drawing.Init(1);
        drawing.DrawPositions(s.Run, {Node(0, treenode::kFunction, kMultiply, 0, 0.5f, 0, {0, 1}),
                                      Node(0, treenode::kTerminal, 0, 2, 0, 1),
                                      Node(0, treenode::kTerminal, 0, 8, 1, 1)});
        ASSERT_EQ(drawing.Nodes().size(), 3u);
        const model::DrawnNode& left = drawing.Nodes()[1];
        const model::DrawnNode& right = drawing.Nodes()[2];
        // Neighbours keep at least the gap of two plain nodes (700 - 2 x 200).
        EXPECT_GE(right.X - right.Radius - (left.X + left.Radius), 300 - 1e-3);
        // The leftmost node starts where a plain one does (600 - 200).
        EXPECT_GE(left.X - left.Radius, 400 - 1e-3);
        // The parent stays between its children and the links reach them.
        EXPECT_FLOAT_EQ(drawing.Nodes()[0].X, (left.X + right.X) / 2);
        ASSERT_EQ(drawing.Links().size(), 2u);
        EXPECT_FLOAT_EQ(drawing.Links()[0].X2, left.X);
        EXPECT_FLOAT_EQ(drawing.Links()[1].X2, right.X);
        // For plain nodes the width ends at the centre of the rightmost one, which is its right
        // edge less 200. Wider nodes must not fall short of the same measure.
        EXPECT_GE(drawing.ImageWidth(), right.X + right.Radius - 200 - 1e-3);
    }
}

// The two zooms stand on either side of the threshold: no tooltips at 0.25, tooltips at 0.5.
TEST_F(TreeLayoutTwips, TooltipsOnlyAboveTheZoomThresholdAndWithinReach)
{
    const std::vector<TreeNodeRecord> one{Node(0, treenode::kTerminal, 0, 2, 0, 0)};
    drawing.Init(0.25f);
    drawing.DrawPositions(s.Run, one);
    EXPECT_TRUE(drawing.Tips().empty());
    drawing.Init(0.5f);
    drawing.DrawPositions(s.Run, one);
    ASSERT_EQ(drawing.Tips().size(), 1u);
    const float x = drawing.Nodes()[0].X, y = drawing.Nodes()[0].Y;
    const QString label = s.Run->GetDataset(IRun::kTraining)->GetLongLabel(2);
    // The point is 249 away in both directions, about 352 in a straight line, and still counts.
    // The reach is therefore a square checked along each axis, not a circle.
    EXPECT_EQ(drawing.TipAt(x + 249, y - 249), label);
    EXPECT_TRUE(drawing.TipAt(x + 250, y).isEmpty()) << "strictly within 250 twips";
}

TEST_F(TreeLayoutTwips, ScrollingMovesTheTreesNotTheCaptionsAndWidthNeverShrinks)
{
    const std::vector<TreeNodeRecord> wide{Node(0, treenode::kFunction, kMultiply, 0, 4.5f, 0, {0, 9}),
                                           Node(0, treenode::kTerminal, 0, 1, 0, 1),
                                           Node(0, treenode::kTerminal, 0, 2, 9, 1)};
    drawing.Init(1);
    drawing.DrawPositions(s.Run, wide);
    // Copies, since the redraw below builds these lists anew and the old values are needed for
    // comparison.
    const auto nodes = drawing.Nodes();
    const auto links = drawing.Links();
    const auto labels = drawing.Labels();
    // A redraw without scrolling must replace the lists and not add to them, so both the counts
    // and the places stay the same.
    drawing.ReDrawTree(0, 0);
    ASSERT_EQ(drawing.Nodes().size(), nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_FLOAT_EQ(drawing.Nodes()[i].X, nodes[i].X);
        EXPECT_EQ(drawing.Nodes()[i].Text, nodes[i].Text);
    }
    EXPECT_EQ(drawing.Links().size(), links.size());
    // Scrolling right by 1000 and down by 700 moves the nodes left and up by as much. The caption
    // keeps its X, so it stays in sight.
    drawing.ReDrawTree(1000, 700);
    EXPECT_FLOAT_EQ(drawing.Nodes()[0].X, nodes[0].X - 1000);
    EXPECT_FLOAT_EQ(drawing.Nodes()[0].Y, nodes[0].Y - 700);
    EXPECT_FLOAT_EQ(drawing.Labels()[0].X, labels[0].X);
    // Column 9 puts the rightmost node at 700 * 9 + 600 = 6900. The single node drawn next would
    // need only 600, and the width holds even though Init is called in between.
    const float width = drawing.ImageWidth();
    drawing.Init(1);
    drawing.DrawPositions(s.Run, {Node(0, treenode::kTerminal, 0, 1, 0, 0)});
    EXPECT_FLOAT_EQ(drawing.ImageWidth(), width) << "a narrow tree keeps the wide picture";
}

// "Use Labels": the variables by the training data's labels, d-names without.
TEST_F(TreeLayoutTwips, VariablesByTheirLabelsWhenAsked)
{
    auto training = s.Run->GetDataset(IRun::kTraining);
    ASSERT_TRUE(training && training->HasLabels());
    const TreeNodeRecord variable = Node(0, treenode::kTerminal, 0, 2, 0, 0);
    drawing.Init(1);
    // NodeLabel takes only a record, so the drawing must have been given the run before it can
    // look up names.
    drawing.DrawPositions(s.Run, {variable});
    EXPECT_EQ(drawing.NodeLabel(variable), QStringLiteral("d2"));
    drawing.SetUseLabels(true);
    // The nodes keep the text they were drawn with, so the new setting reaches them only through
    // another drawing.
    drawing.DrawPositions(s.Run, {variable});
    EXPECT_EQ(drawing.NodeLabel(variable), training->GetLabel(2));
    ASSERT_EQ(drawing.Nodes().size(), 1u);
    EXPECT_EQ(drawing.Nodes()[0].Text, training->GetLabel(2));
    // If the label itself were "d2", the checks above would pass without the setting having any
    // effect.
    EXPECT_NE(training->GetLabel(2), QStringLiteral("d2"));
}

TEST_F(TreeLayoutTwips, AnUnknownNodeTypeHasNoLabel)
{
    drawing.Init(1);
    // No nodes are needed here; the call just gives the drawing its run.
    drawing.DrawPositions(s.Run, {});
    try {
        (void)drawing.NodeLabel(Node(0, 7, 0, 0, 0, 0));
        // Reached only if NodeLabel returns normally, which would let the test pass without the
        // error having been seen.
        FAIL() << "no error";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 27500);
        EXPECT_EQ(e.Description(), "Invalid symbol type: 7");
    }
    // The tooltip for the same record stays empty and raises no error, unlike the label.
    EXPECT_TRUE(drawing.NodeTipText(Node(0, 7, 0, 0, 0, 0)).isEmpty());
}

} // namespace
