/*
 * Checks that a run's list of models keeps its order, numbering, current model and run numbers
 * through adding, removing, importing, saving and reloading, and that a single model derives its
 * sizes, texts and kind from its chromosome. The history tests share a fixture that opens a run
 * with two models from a temporary folder and works on the history the run owns. The model tests
 * need no run: they set a structure, then a chromosome that fits it, and bind functions that
 * supply arities and symbols. Those functions refer to a local function set, which therefore has
 * to outlive the models' use of it.
 */
#include "RunFixture.h"
#include "support/TempDir.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/MrvnError.h"
#include "platform/core/FunctionSet.h"
#include "platform/core/Model.h"
#include "platform/core/ModelHistory.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/ResultFile.h"

#include <QDir>
#include <fstream>
#include <gtest/gtest.h>

namespace codes = runfile::codes;

namespace {

// The folder is declared before the run and so outlives it: the run is released before its files
// are removed.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_run = fixture::OpenRun(m_dir);
        m_history = m_run->Models();
    }

    // Returns the models' own numbers in history order. A number is a property of the model and
    // can differ from its position, so the list shows both order and renumbering.
    std::vector<long> Numbers() const
    {
        std::vector<long> numbers;
        for (const auto& m : m_history->Items())
            numbers.push_back(m->Index());
        return numbers;
    }

    TempDir m_dir;
    std::shared_ptr<core::Run> m_run;
    // Not owned: it belongs to the run and is valid only while the run lives.
    IModelHistory* m_history = nullptr;
};

} // namespace

TEST_F(HistoryTest, PositionsAreOneBasedAndOutOfRangeRaises)
{
    EXPECT_EQ(m_history->Item(1)->Index(), 1);
    EXPECT_THROW(m_history->Item(0), MrvnError);
    // The run holds two models, so 3 is the first position past the end.
    EXPECT_THROW(m_history->Item(3), MrvnError);
    EXPECT_EQ(m_history->ItemById(m_history->Item(2)->ModelId()), m_history->Item(2));
    // An unknown id is an ordinary answer, null, whereas a position out of range throws.
    EXPECT_EQ(m_history->ItemById(9999), nullptr);
}

TEST_F(HistoryTest, CurrentModelFollowsRemovalsAndCommit)
{
    // The second model becomes current, then the first is removed. The current model is remembered
    // as a model and not as a position, so it stays the same while its index drops from 2 to 1.
    m_history->GotoIndex(2);
    auto second = m_history->Item(2);
    m_history->RemoveModels({m_history->Item(1)});
    EXPECT_EQ(m_history->CurrentModel(), second);
    EXPECT_EQ(m_history->CurrentIndex(), 1);

    // Removing the current model leaves none until the changes are committed.
    m_history->DeleteModel(second);
    EXPECT_FALSE(m_history->HasCurrentModel());
    m_history->CommitChanges();
    // Committing must not pick a new current model when the history is empty.
    EXPECT_FALSE(m_history->HasCurrentModel());
    EXPECT_EQ(m_history->Count(), 0);
}

TEST_F(HistoryTest, CurrentModelAndOrderSurviveSaveAndReload)
{
    auto added = m_history->NewModel(*m_run);
    EXPECT_EQ(added->Index(), 3);
    EXPECT_EQ(Numbers(), (std::vector<long>{1, 2, 3}));
    // Adding a model may have moved the current one, so the test sets it to a model that is
    // neither first nor last; a reload that merely falls back to either end would be noticed.
    m_history->SetCurrentModel(m_history->Item(2));
    m_run->Save(m_run->Path(), 9);
    m_run->Reload();
    EXPECT_EQ(m_run->Models()->Count(), 3);
    EXPECT_EQ(m_run->Models()->CurrentIndex(), 2);
    EXPECT_EQ(Numbers(), (std::vector<long>{1, 2, 3}));
    // Ids given by the file are stable and distinct.
    EXPECT_GT(m_history->Item(3)->ModelId(), m_history->Item(2)->ModelId());
}

TEST_F(HistoryTest, AddFromFileAppendsRenumbersAndMakesTheLastCurrent)
{
    // The training fitness, 10 or 20, tells the two models apart after the import.
    auto a = fixture::MakeModel(1, 10);
    auto b = fixture::MakeModel(1, 20);
    const std::string path = m_dir.File("result.txt");
    runfile::WriteResultFile(path, {a, b});
    // Returns how many models were added. They follow the existing two and take the numbers 3 and
    // 4.
    EXPECT_EQ(m_history->AddFromFile(*m_run, QString::fromStdString(path)), 2);
    EXPECT_EQ(Numbers(), (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(m_history->CurrentIndex(), 4);
    // Fitness 20 belongs to the model written last, so the order of the file was kept too.
    EXPECT_EQ(m_history->CurrentModel()->TrainingFitness(), 20);
    EXPECT_TRUE(m_history->CurrentModel()->IsValid());
}

// Each evolution's models form one run of the history: a new run number, one
// above the highest the history holds (an import may have left a gap), the
// same for all of them whatever the engine wrote, and the models already
// there keep theirs, also in the file.
TEST_F(HistoryTest, EachEvolutionsModelsShareANewRunNumberAboveTheHighest)
{
    m_history->Item(1)->SetRunIndex(2);
    // Leaves a gap: 3 and 4 are unused, and the next evolution must still take 6, not fill the gap
    // or count the models.
    m_history->Item(2)->SetRunIndex(5);
    std::vector<long> expected = {2, 5};
    // Reads m_history at each call, so it also serves after the pointer is fetched again below.
    const auto runNumbers = [&] {
        std::vector<long> numbers;
        for (const auto& m : m_history->Items())
            numbers.push_back(m->RunIndex());
        return numbers;
    };
    struct Evolution {
        int Models;
        long EngineRunIndex; // what the engine's records carry
        long Expected;
    };
    // The third evolution carries the engine's number 1, which must be replaced by 8 just as the 0
    // of the others is replaced by 6 and 7.
    for (const Evolution& e : {Evolution{2, 0, 6}, Evolution{1, 0, 7}, Evolution{3, 1, 8}}) {
        std::vector<runfile::StoredModel> handed;
        for (int i = 0; i < e.Models; ++i) {
            handed.push_back(fixture::MakeModel(1, 100 + i));
            handed.back().RunIndex = e.EngineRunIndex;
        }
        ASSERT_EQ(m_history->AddModels(*m_run, std::move(handed)), e.Models);
        // The list grows to 2, 5, 6, 6, then gets one 7, then three times 8; the leading entries
        // must never change.
        expected.insert(expected.end(), static_cast<std::size_t>(e.Models), e.Expected);
        EXPECT_EQ(runNumbers(), expected);
    }
    m_run->Save(m_run->Path(), 9);
    m_run->Reload();
    m_history = m_run->Models();
    EXPECT_EQ(runNumbers(), expected);

    // A history emptied before the evolution (not appended to) starts at 1.
    m_history->Reload();
    ASSERT_EQ(m_history->AddModels(*m_run, {fixture::MakeModel(1, 10)}), 1);
    // With no models left the highest number counts as 0, so the next one is 1.
    EXPECT_EQ(runNumbers(), (std::vector<long>{1}));
}

TEST_F(HistoryTest, DamagedResultFileAddsNothing)
{
    const std::string path = m_dir.File("bad.txt");
    {
        std::ofstream out(path);
        // The first model is complete and the second has a text where its index belongs. An import
        // that added models as it read them would leave the first one behind.
        out << "MRVN-RESULTS 1\nmodel\nindex 1\nend\nmodel\nindex x\nend\n";
    }
    EXPECT_THROW(m_history->AddFromFile(*m_run, QString::fromStdString(path)), MrvnError);
    EXPECT_EQ(m_history->Count(), 2);
    // The current model is untouched as well, although a successful import would have moved it.
    EXPECT_EQ(m_history->CurrentIndex(), 1);
}

TEST_F(HistoryTest, RenameKeepOnlyAndLastModelNumber)
{
    // The first model now has number 7 and the second still has 2, so LastModelNumber has to give
    // the highest number, not that of the model in last place.
    m_history->Item(1)->SetIndex(7);
    EXPECT_EQ(m_history->LastModelNumber(), 7);
    // Numbers every model by its position again, so 7 and 2 become 1 and 2.
    m_history->RenameAllModels();
    EXPECT_EQ(Numbers(), (std::vector<long>{1, 2}));
    auto keep = m_history->Item(2);
    m_history->KeepOnly(keep);
    EXPECT_EQ(m_history->Count(), 1);
    // The model kept also becomes the current one.
    EXPECT_EQ(m_history->CurrentModel(), keep);
}

TEST(Model, ProgramSizesFollowTheFunctionArities)
{
    core::FunctionSet functions;
    FunctionItem add;
    add.index = 1;
    add.arity = 2;
    add.selected = true;
    functions.AddFunction(add, 0);
    core::Model model(fixture::MakeModel(1, 0));
    // The set is captured by reference and asked again on later calls, which is what lets the
    // removal at the end take effect without a new binding.
    model.BindArity([&](long i) { return functions.ArityOf(i); });
    EXPECT_TRUE(model.IsValid());
    // Gene 1 starts with the function, which needs two arguments, so 3 codes are read. Gene 2
    // starts with a variable and ends after 1 code, whatever follows it.
    EXPECT_EQ(model.SubProgLengths(), (std::vector<long>{3, 1}));
    EXPECT_EQ(model.ProgramSize(), 4);
    // The program has 4 codes, one of them a function, which leaves 3 terminals.
    EXPECT_EQ(model.NoLiterals(), 3);
    EXPECT_TRUE(model.UsesFunction(1));
    QStringList fns, vars;
    model.GetUsedVariables(fns, vars);
    // Variables are listed once per use in gene order, so d1 appears twice.
    EXPECT_EQ(vars, (QStringList{"d0", "d1", "d1"}));
    EXPECT_FALSE(model.IsConstant());

    // A function the set does not hold makes the program unusable.
    functions.RemoveFunction(1);
    EXPECT_FALSE(model.IsValid());
}

TEST(Model, ConstantsAreAddressedByGeneAndCode)
{
    core::Model model;
    // Two genes with a head of 3 and three constants each; the constants are addressed as 0 to 2.
    model.SetStructure(2, 3, 2, 2, 0, 3);
    // Filled with one variable throughout, since only the length has to fit the structure here.
    std::vector<int> chromosome(2 * model.GeneSize(), codes::VariableCode(0));
    QString error;
    ASSERT_TRUE(model.SetChromosome(2, 3, chromosome, error)) << error.toStdString();
    model.SetConstant(1, codes::ConstantCode(2), 4.5);
    // The plain number is the same address as ConstantCode(2): codes count down from -50000, so
    // constant 2 is -50002.
    EXPECT_DOUBLE_EQ(model.Constant(1, -50002), 4.5);
    EXPECT_EQ(model.GeneConstants(1), (std::vector<double>{0, 0, 4.5}));
    // -50003 would be a fourth constant, and gene 2 on the next line a third gene; both are
    // refused instead of reading past the stored values.
    EXPECT_THROW(model.Constant(1, -50003), MrvnError);
    EXPECT_THROW(model.Constant(2, -50000), MrvnError);
    // Three codes cannot fill two genes, so the call reports failure through its result instead of
    // throwing.
    EXPECT_FALSE(model.SetChromosome(2, 3, {1, 2, 3}, error));
}

TEST(Model, NeutralGeneAndSimpleModels)
{
    core::Model model;
    model.BindArity([](long i) { return i == 1 ? 2L : -1L; });
    model.SetStructure(1, 2, 2, 2, 2, 2); // products: the neutral constant is 1
    // Makes a model of one gene that consists of the variable d3 alone.
    ASSERT_TRUE(model.InitSimpleModel(codes::VariableCode(3), nullptr, 1));
    EXPECT_EQ(model.Genes(), 1);
    model.AddNeutralGene();
    EXPECT_EQ(model.Genes(), 2);
    EXPECT_TRUE(model.IsValid());
    // Multiplying by 1 leaves the model's value unchanged. The constant belongs to the new gene,
    // which is index 1.
    EXPECT_DOUBLE_EQ(model.Constant(1, codes::ConstantCode(0)), 1.0);
    QStringList fns, vars;
    model.GetUsedVariables(fns, vars);
    // The neutral gene uses only a constant and adds no variable.
    EXPECT_EQ(vars, QStringList{"d3"});

    core::Model copy;
    ASSERT_TRUE(copy.ImportFrom(model));
    EXPECT_TRUE(copy.IsImported());
    EXPECT_EQ(copy.Chromosome(), model.Chromosome());
    EXPECT_FALSE(copy.InitSimpleModel(5, nullptr, 1)); // not a variable code
}

TEST(Model, KarvaTextOfGenesAndKExpressions)
{
    core::FunctionSet functions;
    FunctionItem add;
    add.index = 1;
    add.arity = 2;
    add.symbol = QStringLiteral("+");
    add.selected = true;
    functions.AddFunction(add, 0);
    // Copies the two-argument function and changes only its index and symbol.
    FunctionItem less = add;
    less.index = 2;
    less.symbol = QStringLiteral("<");
    functions.AddFunction(less, 0);
    // Both lookups refer to the local function set, which is declared before the models and so
    // outlives them.
    const auto bind = [&](core::Model& model) {
        model.BindArity([&](long i) { return functions.ArityOf(i); });
        model.BindSymbols([&](long i) { return functions.Symbol(i); });
    };

    // Two genes of head 2 and tail 3, without constants.
    core::Model plain(fixture::MakeModel(1, 0));
    bind(plain);
    struct Case {
        const core::Model* model;
        long form;
        const char* text;
    };

    // One gene with constants: head 2, tail 3, Dc 3; the first "?" of the
    // expressed part takes constant 1, as the first Dc position says.
    core::Model rnc;
    rnc.SetStructure(1, 2, 2, 2, 0, 2);
    bind(rnc);
    QString error;
    // The 8 codes are the head and tail "<.?.d0.?.d1" followed by the Dc part 1, 0, 1. The
    // function takes the two codes after it, so only the first "?" is expressed.
    ASSERT_TRUE(rnc.SetChromosome(1, 2,
                                  {2, codes::kConstantTerminal, codes::VariableCode(0), codes::kConstantTerminal,
                                   codes::VariableCode(1), codes::ConstantCode(1), codes::ConstantCode(0),
                                   codes::ConstantCode(1)},
                                  error))
        << error.toStdString();
    rnc.SetConstants({1.5, -0.25});

    // Form 1 writes each gene in full, with Dc as its own line. Form 3 stops where the program
    // ends and puts the chosen constant in place of "?", here c1 because Dc starts with 1.
    const Case cases[] = {
        {&plain, 1, "Gene 1: +.d0.d1.d0.d0\nGene 2: d1.+.d0.d0.d0"},
        {&plain, 3, "Gene 1: +.d0.d1\nGene 2: d1"},
        {&rnc, 1, "Gene 1: <.?.d0.?.d1\nDc: 1.0.1\nNumerical Constants: c0 = 1.5, c1 = -0.25"},
        {&rnc, 3, "Gene 1: <.c1.d0\nNumerical Constants: c0 = 1.5, c1 = -0.25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.model->CodeText(c.form), QString::fromLatin1(c.text)) << c.text;
    // The same text as form 3, made fit for HTML: the less-than symbol is escaped and line ends
    // become break tags.
    EXPECT_EQ(rnc.ExpressionHtml(), QStringLiteral("Gene 1: &lt;.c1.d0<br>Numerical Constants: c0 = 1.5, c1 = -0.25"));
    EXPECT_EQ(plain.Expression(), QStringLiteral("Gene 1: +.d0.d1.d0.d0<br>Gene 2: d1.+.d0.d0.d0"));
    // A model without a program has no text.
    EXPECT_EQ(core::Model().Expression(), QString());
}

TEST(Model, KindAddsFourForBooleanModelsAndLabelsNameTreeNodes)
{
    core::FunctionSet functions;
    FunctionItem gate;
    gate.index = 10001; // And
    gate.arity = 2;
    gate.symbol = QStringLiteral("And");
    gate.selected = true;
    functions.AddFunction(gate, 0);
    FunctionItem add = gate;
    // A second function with the same arity that is not a logic gate, to compare kinds with.
    add.index = 0;
    add.symbol = QStringLiteral("+");
    functions.AddFunction(add, 0);
    // Builds a one-gene model with a head of 1: the root and two variables. Engine kinds from 2 on
    // also need two Dc codes and two constants, so their chromosome has 5 codes instead of 3.
    const auto make = [&](int root, long engineKind) {
        core::Model m;
        m.SetStructure(1, 1, 2, engineKind, 0, engineKind >= 2 ? 2 : 0);
        m.BindArity([&](long i) { return functions.ArityOf(i); });
        m.BindSymbols([&](long i) { return functions.Symbol(i); });
        std::vector<int> genome{root, codes::VariableCode(0), codes::VariableCode(1)};
        if (engineKind >= 2)
            genome.insert(genome.end(), {codes::ConstantCode(0), codes::ConstantCode(1)});
        QString error;
        // A fatal assertion is not possible here because the lambda returns a value.
        EXPECT_TRUE(m.SetChromosome(1, 1, genome, error)) << error.toStdString();
        if (engineKind >= 2)
            m.SetConstants({0.5, -2});
        return m;
    };
    struct Row {
        int root;
        long engineKind;
        // The engine kind plus 4 if the root is the gate: 3 gives 7 with And, while 2 stays 2 with
        // the plain function.
        long kind;
    } rows[] = {{10001, 0, 4}, {10001, 1, 5}, {0, 0, 0}, {0, 2, 2}, {10001, 3, 7}};
    for (const Row& r : rows)
        EXPECT_EQ(make(r.root, r.engineKind).ModelKind(), r.kind) << r.root << " kind " << r.engineKind;
    // A gene of a terminal alone has no gate: not a Boolean model.
    EXPECT_EQ(make(codes::VariableCode(1), 0).ModelKind(), 0);

    const core::Model m = make(10001, 2);
    EXPECT_EQ(m.NodeLabel(10001), QStringLiteral("And"));
    EXPECT_EQ(m.NodeLabel(codes::VariableCode(3)), QStringLiteral("d3"));
    EXPECT_EQ(m.VariableName(3), QStringLiteral("d3"));
    EXPECT_EQ(m.ConstantLabel(0, 1), QStringLiteral("c1 = -2"));
    // The gene has only constants 0 and 1, so for 7 the label is the name without a value, not an
    // error.
    EXPECT_EQ(m.ConstantLabel(0, 7), QStringLiteral("c7"));
}
