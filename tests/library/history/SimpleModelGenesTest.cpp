// A simple model is its variable and nothing else: the genes that fill the
// run's other genes leave the variable's value as it is, under every linking
// function, checked on every training record through the engine. Where no
// such gene can be made from the run's functions, no model is added and the
// dialog says why; adding a neutral gene to a run's models keeps their
// outputs the same way.
#include "HistoryFixture.h"

#include "interfaces/IFunctionSet.h"
#include "library/foundation/RunHelper.h"
#include "library/history/SimpleModelsPresenter.h"
#include "library/runner/DLLcomm.h"
#include "platform/core/runfile/keys/General.h"
#include "tests/support/MissingSamples.h"

#include <QLocale>

#include <ostream>
#include <set>

using namespace historytest;

namespace {

namespace keys = runfile::keys;
using foundation::RunHelper;

// Leaves exactly `selected` of the run's built-in functions selected.
void SelectFunctions(IRun& run, const std::set<long>& selected)
{
    // Each item is a copy, so a change reaches the run only through SelectFunction. Unselected
    // built-ins are written back too, which clears choices left by the sample or by an earlier
    // call on the same run.
    IFunctionSet* functions = run.FunctionSet();
    for (FunctionItem f : functions->GetFunctions()) {
        // Items of another type keep whatever selection they had; only type 0 is narrowed to the
        // given set.
        if (f.itemtype != 0)
            continue;
        f.selected = selected.contains(f.index);
        // A selected function must not carry a weight of 0 or less; a positive weight from the
        // sample is kept.
        if (f.selected && f.weight <= 0)
            f.weight = 1;
        functions->SelectFunction(f);
    }
    // The comparisons the sample's set does not list.
    const struct {
        long Index;
        const char* Name;
        const char* Symbol;
    } comparisons[] = {{53, "Greater Or Equal 2", "GOE2"}, {54, "Equal 2", "ET2"}, {55, "Not Equal 2", "NET2"}};
    for (const auto& c : comparisons) {
        bool found = false;
        // A comparison the run already lists was handled by the loop above; adding it here would
        // enter it a second time. For {0, 2, 55} only NET2 can get past this test, since 53 and 54
        // are not asked for.
        if (!selected.contains(c.Index) || functions->Contains(c.Index, found))
            continue;
        FunctionItem f;
        f.index = c.Index;
        f.weight = 1;
        f.arity = 2;
        f.itemtype = 0;
        f.selected = true;
        f.name = QString::fromLatin1(c.Name);
        f.symbol = QString::fromLatin1(c.Symbol);
        functions->SelectFunction(f);
    }
}

// The model's outputs on the training records against column `column` of
// those records.
void ExpectOutputsEqualColumn(IRun& run, IModel& model, int column)
{
    // The engine has to run first: the two vectors read below are its results, held in the model.
    ASSERT_TRUE(runner::DLLcomm::SampleModelOutputs(&run, &model));
    const std::vector<double> outputs = model.ResultValues();
    const std::vector<long> records = model.ResultFlag();
    const auto training = run.GetDataset(IRun::kTraining);
    // The vectors run in parallel: outputs[i] belongs to training record records[i], so the
    // records may come in any order.
    ASSERT_EQ(records.size(), outputs.size());
    // The sample holds one value per training record, then room for one more.
    const auto rows = static_cast<std::size_t>(training->Rows());
    ASSERT_GE(outputs.size(), rows);
    std::set<long> seen;
    for (std::size_t i = 0; i < rows; ++i) {
        // The flag is used as a row index below, so a value out of range has to end the check
        // before GetItem is called.
        ASSERT_GE(records[i], 0);
        ASSERT_LT(records[i], training->Rows());
        // Collecting the indices exposes repeats. With 3 rows, records 0, 1, 1 could match the
        // column each time, yet the set ends with 2 entries and the final check fails.
        seen.insert(records[i]);
        // The comparison is exact, with no tolerance: a gene that is only nearly neutral, off by a
        // rounding error, fails here.
        ASSERT_EQ(outputs[i], training->GetItem(column, static_cast<int>(records[i]))) << "record " << records[i];
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(training->Rows())) << "every training record";
}

// One linking function together with the functions a neutral gene may be built from. Name becomes
// part of the test's name, so it must be unique within its suite and hold only letters, digits and
// underscores.
struct LinkCase {
    const char* Name;
    long Linking;
    std::set<long> Functions; // the selected built-ins
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LinkCase; without it a failing case would be printed as raw bytes.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.Name; }

class SimpleModelGenes : public ::testing::TestWithParam<LinkCase> {
protected:
    // The dialog's texts are compared literally, so the default locale is fixed instead of being
    // taken from the machine.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    SampleRun sample;
};

TEST_P(SimpleModelGenes, TheModelIsTheVariableOnEveryRecord)
{
    if (!sample.Open("Diabetes.gep", 0))
        MRVN_SAMPLES_NOT_BUILT();
    auto& run = *sample.Run;
    ASSERT_LT(run.EngineKind(), 2) << "the sample run has no numerical constants";
    // Three genes leave two to be filled beside the one that holds the variable. Genes, linking
    // and functions are all set before AddModels, because the model added there is the pattern for
    // the simple ones.
    RunHelper::SetParam(QString::fromLatin1(keys::kGenes), 3, &run);
    RunHelper::SetParam(QString::fromLatin1(keys::kLinkingFunction), static_cast<qlonglong>(GetParam().Linking), &run);
    SelectFunctions(run, GetParam().Functions);
    // The current model, whose structure the simple models take.
    SampleRun::AddModels(run, 1, 1);

    history::SimpleModelsPresenter dialog(sample.Run);
    ASSERT_TRUE(dialog.Init());
    // This ties row 2 of the dialog to the variable whose data column 2 is compared at the end; if
    // the rows were ordered differently, the comparison would be against the wrong column.
    ASSERT_TRUE(dialog.Rows()[2].Text.endsWith(QStringLiteral(":bmi"))) << dialog.Rows()[2].Text.toStdString();
    const long before = run.Models()->Count();
    EXPECT_EQ(dialog.Add({2}), 1) << dialog.Result().toStdString();
    EXPECT_EQ(dialog.Result(), QStringLiteral("Added 1 model to History."));
    ASSERT_EQ(run.Models()->Count(), before + 1);
    // Models are numbered from 1, so the item at Count() is the last one, the model just added.
    const auto model = run.Models()->Item(run.Models()->Count());
    EXPECT_EQ(model->Genes(), 3);
    ExpectOutputsEqualColumn(run, *model, 2);
}

// Sums need genes of 0 and products genes of 1. Since a - a = 0, x + 0 + 0 = x; exp(0) and cos(0)
// are both 1, so x * 1 * 1 = x. Min, Max and Avg2 need no constant gene: with x in all three genes
// the result is x, which is why {0, 2} is enough for them.
INSTANTIATE_TEST_SUITE_P(
    Linking, SimpleModelGenes,
    ::testing::Values(LinkCase{"AdditionWithSubtraction", 0, {0, 1, 2, 3}},
                      LinkCase{"SubtractionWithSubtraction", 1, {0, 1, 2, 3}},
                      LinkCase{"AdditionWithNotEqual", 0, {0, 2, 55}},
                      LinkCase{"MultiplicationWithEqual", 2, {0, 2, 54}},
                      LinkCase{"DivisionWithGreaterOrEqual", 3, {0, 3, 53}},
                      LinkCase{"MultiplicationWithExpOfSubtraction", 2, {1, 2, 5}},
                      LinkCase{"DivisionWithCosOfSubtraction", 3, {1, 3, 11}},
                      LinkCase{"Min", 92, {0, 2}},
                      LinkCase{"Max", 95, {0, 2}},
                      LinkCase{"Avg2", 98, {0, 2}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Logic synthesis: Boolean values linked by gates.
class SimpleLogicModelGenes : public SimpleModelGenes {};

TEST_P(SimpleLogicModelGenes, TheModelIsTheVariableOnEveryRecord)
{
    if (!sample.Open("Multiplexer6.gep", 0))
        MRVN_SAMPLES_NOT_BUILT();
    auto& run = *sample.Run;
    RunHelper::SetParam(QString::fromLatin1(keys::kGenes), 3, &run);
    RunHelper::SetParam(QString::fromLatin1(keys::kLinkingFunction), static_cast<qlonglong>(GetParam().Linking), &run);
    SelectFunctions(run, GetParam().Functions);
    SampleRun::AddModels(run, 1, 1);
    history::SimpleModelsPresenter dialog(sample.Run);
    ASSERT_TRUE(dialog.Init());
    EXPECT_EQ(dialog.Add({2}), 1) << dialog.Result().toStdString();
    const auto model = run.Models()->Item(run.Models()->Count());
    EXPECT_EQ(model->Genes(), 3);
    ExpectOutputsEqualColumn(run, *model, 2);
}

// And and Nxor keep x beside a gene of 1, Or and Xor beside a gene of 0. Nxor of a value with
// itself gives 1 and Xor gives 0. The two cases without such a gate can still succeed, because x
// And x and x Or x are both x.
INSTANTIATE_TEST_SUITE_P(Linking, SimpleLogicModelGenes,
                         ::testing::Values(LinkCase{"AndWithNxor", 10001, {10001, 10006}},
                                           LinkCase{"AndWithoutAGateOfOne", 10001, {10001, 10007}},
                                           LinkCase{"OrWithXor", 10002, {10002, 10005}},
                                           LinkCase{"OrWithoutAGateOfZero", 10002, {10002, 10007}},
                                           LinkCase{"XorWithXor", 10005, {10001, 10005}},
                                           LinkCase{"NxorWithNxor", 10006, {10002, 10006}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Nand has no neutral partner: x Nand 1 is Not x, x Nand 0 is 1, and x Nand x is Not x. The run's
// functions are therefore left as the sample has them, as no choice of them would help.
TEST(SimpleLogicModelGenesRefused, GenesLinkedByNandHaveNoNeutralGene)
{
    QLocale::setDefault(QLocale::c());
    SampleRun sample;
    if (!sample.Open("Multiplexer6.gep", 0))
        MRVN_SAMPLES_NOT_BUILT();
    auto& run = *sample.Run;
    RunHelper::SetParam(QString::fromLatin1(keys::kGenes), 3, &run);
    RunHelper::SetParam(QString::fromLatin1(keys::kLinkingFunction), 10003, &run);
    SampleRun::AddModels(run, 1, 1);
    const long before = run.Models()->Count();
    history::SimpleModelsPresenter dialog(sample.Run);
    ASSERT_TRUE(dialog.Init());
    EXPECT_EQ(dialog.Add({0}), 0);
    EXPECT_EQ(run.Models()->Count(), before);
    EXPECT_EQ(dialog.Result(), QStringLiteral("Added 0 models to History. No neutral gene can be made: no gene leaves "
                                              "the output unchanged when the genes are linked by Nand."));
}

// Multiplication links genes by products: without constants a gene of 1
// takes one of the functions that give it; with + and * alone there is none.
TEST(SimpleModelGenesRefused, NoModelIsAddedAndTheDialogSaysWhy)
{
    QLocale::setDefault(QLocale::c());
    SampleRun sample;
    if (!sample.Open("Diabetes.gep", 0))
        MRVN_SAMPLES_NOT_BUILT();
    auto& run = *sample.Run;
    RunHelper::SetParam(QString::fromLatin1(keys::kGenes), 3, &run);
    // Both rounds use the same run, so the functions are selected again and the model count is
    // read again in each.
    for (const long linking : {2L, 0L}) {
        SCOPED_TRACE(linking);
        RunHelper::SetParam(QString::fromLatin1(keys::kLinkingFunction), static_cast<qlonglong>(linking), &run);
        // Division stays in the set for products, and a refusal is still expected: a / a is 1 only
        // where a is not 0.
        SelectFunctions(run, linking == 2 ? std::set<long>{0, 2, 3} : std::set<long>{0, 2});
        SampleRun::AddModels(run, 1, 1);
        const auto pattern = run.Models()->CurrentModel();
        const long before = run.Models()->Count();
        history::SimpleModelsPresenter dialog(sample.Run);
        ASSERT_TRUE(dialog.Init());
        // Two variables are asked for, and the refusal must hold for both, as it comes from the
        // run's functions and not from the variable.
        EXPECT_EQ(dialog.Add({2, 3}), 0);
        EXPECT_EQ(run.Models()->Count(), before) << "nothing added";
        EXPECT_FALSE(dialog.AddedVariables());
        EXPECT_TRUE(dialog.Result().startsWith(QStringLiteral("Added 0 models to History. No neutral gene can be "
                                                              "made: genes linked by ")))
            << dialog.Result().toStdString();
        EXPECT_TRUE(dialog.Result().contains(linking == 2 ? QStringLiteral("a gene that gives 1")
                                                          : QStringLiteral("a gene that gives 0")))
            << dialog.Result().toStdString();
        // The pattern model and the run are asked directly as well, so the refusal does not rest
        // on the dialog alone.
        EXPECT_FALSE(pattern->NeutralGeneRefusal().isEmpty());
        EXPECT_FALSE(RunHelper::NeutralGeneRefusal(&run).isEmpty());
    }
}

// The neutral-gene command keeps each model's outputs on every training
// record: the fixed models of the sample are one variable in every gene.
TEST(NeutralGeneCommand, EveryModelKeepsItsOutputsUnderEachLinkingFunction)
{
    QLocale::setDefault(QLocale::c());
    for (const long linking : {0L, 1L, 2L, 3L, 92L, 95L, 98L}) {
        SCOPED_TRACE(linking);
        // A new sample for each linking function, because the command changes the models and would
        // otherwise add gene upon gene.
        SampleRun sample;
        if (!sample.Open("Diabetes.gep", 0))
            MRVN_SAMPLES_NOT_BUILT();
        auto& run = *sample.Run;
        RunHelper::SetParam(QString::fromLatin1(keys::kLinkingFunction), static_cast<qlonglong>(linking), &run);
        // One set serves all seven linkings: subtraction can give the 0 for sums, and Equal 2 the
        // 1 for products.
        SelectFunctions(run, {0, 1, 2, 3, 54});
        SampleRun::AddModels(run, 3, 1);
        ASSERT_TRUE(RunHelper::NeutralGeneRefusal(&run).isEmpty()) << RunHelper::NeutralGeneRefusal(&run).toStdString();
        std::vector<std::vector<double>> before;
        for (long k = 1; k <= 3; ++k) {
            const auto model = run.Models()->Item(k);
            ASSERT_TRUE(runner::DLLcomm::SampleModelOutputs(&run, model.get()));
            // The values are copied, since the second evaluation below replaces the model's
            // results.
            before.push_back(model->ResultValues());
            // Two sets of untouched zeros would compare equal and prove nothing, so the first
            // output must differ from 0.
            ASSERT_NE(before.back().front(), 0) << "the model was evaluated";
        }
        const long genes = run.Models()->Item(1)->Genes();
        RunHelper::AddNeutralGeneUnsaved(&run, nullptr);
        for (long k = 1; k <= 3; ++k) {
            SCOPED_TRACE(k);
            // The model is fetched again after the command, so the check holds whether the command
            // edits a model or puts another in its place.
            const auto model = run.Models()->Item(k);
            EXPECT_EQ(model->Genes(), genes + 1);
            ASSERT_TRUE(runner::DLLcomm::SampleModelOutputs(&run, model.get()));
            // Models count from 1 and the vector from 0, hence k - 1. The outputs must match
            // exactly, value for value.
            EXPECT_EQ(model->ResultValues(), before[static_cast<std::size_t>(k - 1)]);
        }
    }
}

} // namespace
