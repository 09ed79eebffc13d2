// Importing models from another run file (the structure check as a table of
// its seven columns, the copies, the follow-up) and adding simple models.
#include "HistoryFixture.h"

#include "interfaces/IFunctionSet.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRunParameters.h"
#include "library/foundation/RunHelper.h"
#include "library/history/HistoryHelpers.h"
#include "library/history/ImportPresenter.h"
#include "library/history/SimpleModelsPresenter.h"
#include "library/results/ResultsText.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "tests/support/AskEvery.h"
#include "tests/support/MissingSamples.h"

#include <QLocale>

using namespace historytest;
using namespace history;

namespace {

// Keeps prompts in a list instead of showing them, so a test can check both their wording and how
// many there were. A list that stays empty means the presenter said nothing.
class RecordingImportView : public IImportView {
public:
    void PromptInfo(const QString& message) override { Prompts << message; }
    QStringList Prompts;
};

// One altered column: the two texts go into the same column of the imported and the current
// structure, and Agrees is the verdict expected for that column alone.
struct StructureCase {
    int Column; // the column that differs (-1: none)
    const char* Imported;
    const char* Current;
    bool Agrees;
};

// Both sides start from the same seven texts and differ in one column at most, so a wrong verdict
// points at a single comparison rule.
TEST(ImportStructureTest, SevenColumnsDecideTheVerdict)
{
    // Equal texts are not enough in the function set column: it holds a verdict, so "Incompatible"
    // on both sides still counts as a disagreement. The arity pair "2" and "02" shows the
    // opposite, different texts that agree.
    const StructureCase cases[] = {
        {-1, "", "", true},
        {structurecol::kHead, "8", "7", false},
        {structurecol::kGenes, "3", "4", false},
        {structurecol::kLinking, "Addition", "Multiplication", false},
        {structurecol::kConstants, "--", "10", false},
        {structurecol::kVariables, "10", "30", false},
        {structurecol::kMaxArity, "2", "02", true}, // numbers, not texts
        {structurecol::kMaxArity, "2", "4", false},
        {structurecol::kFunctionSet, "Incompatible", "Incompatible", false},
    };
    for (const auto& c : cases) {
        std::array<RunStructure, 2> s;
        // The order of these texts has to follow the structurecol constants, because the cases
        // below overwrite entries by those positions.
        s[0].Texts = {QStringLiteral("7"),  QStringLiteral("3"), QStringLiteral("Addition"),  QStringLiteral("--"),
                      QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("Compatible")};
        s[1] = s[0];
        // The guard keeps -1 away from the cast, which would turn it into a huge index.
        if (c.Column >= 0) {
            s[0].Texts[static_cast<std::size_t>(c.Column)] = QString::fromLatin1(c.Imported);
            s[1].Texts[static_cast<std::size_t>(c.Column)] = QString::fromLatin1(c.Current);
        }
        const auto agree = ImportPresenter::CompareStructures(s[0], s[1]);
        // All seven verdicts are checked, not just the altered one. For the kHead case 8 against
        // 7, that column must be false and the other six true; with Column -1 no column matches,
        // so all must be true.
        for (int col = 0; col < structurecol::kCount; ++col)
            EXPECT_EQ(agree[static_cast<std::size_t>(col)], col != c.Column || c.Agrees) << "column " << c.Column;
    }
}

class ImportTest : public ::testing::Test {
protected:
    // The expected figures are written with a decimal point, so number formatting must not depend
    // on the locale of the machine.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    // The run and the view are fixture members, so they outlive the presenters that the test
    // bodies create on top of them.
    SampleRun sample;
    RecordingImportView view;
};

TEST_F(ImportTest, SameSampleWithItsOwnModels)
{
    if (!sample.Open("Diabetes.gep", 2))
        MRVN_SAMPLES_NOT_BUILT();
    // The other file holds three models, which become the three rows checked below.
    const QString path = sample.MakeImportFile("Diabetes.gep", 3, 4);
    ASSERT_FALSE(path.isEmpty());
    ImportPresenter import(view, sample.Run);
    ASSERT_TRUE(import.Init(path)) << view.Prompts.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(import.CheckStructures());
    EXPECT_TRUE(import.ImportEnabled());
    EXPECT_TRUE(import.Message().isEmpty());
    ASSERT_EQ(import.Rows().size(), 3u);
    EXPECT_EQ(import.Result(), QStringLiteral("Selected Models: 1")); // the other run's current model
    EXPECT_EQ(import.Structures()[0].Texts[structurecol::kFunctionSet], QStringLiteral("Compatible"));

    // Read before the import, since the copies take the next number and LastModelNumber would then
    // no longer give the old one.
    const long lastNumber = sample.Run->Models()->LastModelNumber();
    // Row numbers count from 1 here: with three rows, 3 names the last one. The row texts further
    // down are indexed from 0.
    const std::vector<long> rows{1, 3};
    import.ImportModels(&rows);
    EXPECT_EQ(import.ImportedCount(), 2);
    EXPECT_EQ(import.Result(), QStringLiteral("Successfully imported 2 models."));
    auto* history = sample.Run->Models();
    ASSERT_EQ(history->Count(), 4);
    // The two copies are appended to the two models already there, and the positions must run from
    // 1 to 4 without a gap.
    for (long k = 1; k <= 4; ++k)
        EXPECT_EQ(history->Item(k)->Index(), k);
    const auto copy = history->Item(3);
    // Models imported by one call share one new run number: both copies get lastNumber + 1, not
    // one number each.
    EXPECT_EQ(copy->RunIndex(), lastNumber + 1);
    EXPECT_EQ(history->Item(4)->RunIndex(), lastNumber + 1);
    EXPECT_EQ(copy->TrainingFitness(), -11111); // to be tested on this run's data
    EXPECT_FALSE(dynamic_cast<IModelStats&>(*copy).StatsCalculated(1));
    // A second click adds to the running total.
    import.ImportModels(nullptr);
    // A null row list imports all three rows, including the two copied before, so duplicates are
    // accepted: 2 + 3 = 5 imported, and 4 + 3 = 7 in the history.
    EXPECT_EQ(import.ImportedCount(), 5);
    EXPECT_EQ(history->Count(), 7);
}

// The list shows the other run's figures in the general form (15
// significant digits, exponent form with "E"); a click on a column sorts by
// the models' values.
TEST_F(ImportTest, FiguresShowTheGeneralFormAndSortingGoesByTheValues)
{
    if (!sample.Open("Diabetes.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    const QString path = sample.MakeImportFile("Diabetes.gep", 3, 0, [](core::Run& run) {
        // The first two values differ only in their last digit, the fifteenth significant one.
        // Display and sorting must both keep that digit, or models 1 and 2 could not be told
        // apart.
        const double fitness[] = {16.2648926488334, 16.2648926488339, 15.3377060369235};
        for (long k = 1; k <= 3; ++k) {
            // Item counts models from 1 while the array starts at 0, hence the k - 1.
            auto m = run.Models()->Item(k);
            m->SetTrainingFitness(fitness[k - 1]);
            m->SetTrainingRSquare(k == 1 ? 3.01875e-05 : 0.501656125659714);
        }
    });
    ASSERT_FALSE(path.isEmpty());
    ImportPresenter import(view, sample.Run);
    ASSERT_TRUE(import.Init(path)) << view.Prompts.join(QStringLiteral("; ")).toStdString();
    ASSERT_EQ(import.Rows().size(), 3u);
    const struct {
        std::size_t Row;
        int Column;
        const char* Text;
    } cells[] = {
        {0, 0, "1"}, {0, 2, "10"}, {0, 4, "16.2648926488334"}, {0, 6, "3.01875E-05"}, {1, 6, "0.501656125659714"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(import.Rows()[c.Row].Texts[std::size_t(c.Column)], QLatin1String(c.Text)) << c.Column;

    // Reads the rows afresh at each call and returns their first column, the model numbers, so the
    // order after a click can be compared as a whole.
    const auto order = [&] {
        std::vector<QString> names;
        for (const auto& row : import.Rows())
            names.push_back(row.Texts[0]);
        return names;
    };
    import.ColumnClicked(4); // training fitness, descending first
    // Model 2 leads with ...339, then model 1 with ...334, then model 3 with 15.33. The second
    // click on the same column reverses this to 3, 1, 2.
    EXPECT_EQ(order(), (std::vector<QString>{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")}));
    import.ColumnClicked(4);
    EXPECT_EQ(order(), (std::vector<QString>{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
}

// Whether the other run tests its models on validation data is a flag the
// file may hold as a Boolean (in its text column, or in a number column) or
// as a number: the validation columns follow what it says, never the text
// "true" read as a number.
TEST_F(ImportTest, TheValidationColumnsFollowTheStoredFlagHoweverItIsStored)
{
    if (!sample.Open("BreastCancer.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    // Three different figures per column, so a value shown in the wrong row would be noticed.
    const double fitness[] = {812.5, 640.25, 903.75};
    const double accuracy[] = {0.8125, 0.640625, 0.90625};
    const QString path = sample.MakeImportFile("BreastCancer.gep", 3, 0, [&](core::Run& run) {
        for (long k = 1; k <= 3; ++k) {
            auto m = run.Models()->Item(k);
            m->SetTestingFitness(fitness[k - 1]);
            m->SetTestingAccuracy(accuracy[k - 1]);
        }
    });
    ASSERT_FALSE(path.isEmpty());
    {
        // The sample holds the flag as a Boolean, as every run does.
        auto copy = sample.OpenCopy(path.toStdString());
        ASSERT_TRUE(copy);
        // Establishes the starting point for the first case below, which leaves the stored row
        // untouched. The block ends the copy's life before the cases write to the file.
        const RunParameter flag = copy->Parameters()->ItemByKey(QLatin1String(runfile::keys::kUseTestSet));
        EXPECT_EQ(flag.Type, kParamBoolean);
        EXPECT_EQ(flag.Value, QVariant(true));
        runner::DLLcomm::ReleaseRun(copy.get());
    }
    const struct {
        const char* Name;
        const char* Columns; // valtype, intvalue, floatvalue, longtextvalue; empty: as the sample holds it
        // Whether the validation columns should show figures (true) or "--" (false).
        bool Filled;
    } cases[] = {
        {"Boolean True as the sample holds it", "", true},
        {"Boolean text True", "11, -1, -1.0, 'True'", true},
        {"Boolean in the whole-number column", "11, 1, -1.0, '--'", true},
        {"Boolean in the number column", "11, -1, 1.0, '--'", true},
        {"Long 1", "3, 1, -1.0, '--'", true},
        {"Double 1", "5, -1, 1.0, '--'", true},
        {"Boolean False", "11, -1, -1.0, '0'", false},
        {"Long 0", "3, 0, -1.0, '--'", false},
        {"Double 1.5: no flag", "5, -1, 1.5, '--'", false},
    };
    // All cases work on the same file, and each one with columns replaces what the case before it
    // wrote. The entry with empty columns therefore has to stay first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (*c.Columns) {
            // The database object lives only inside this block, so it is gone before the presenter
            // opens the file.
            runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
            const std::string columns = c.Columns;
            // Cuts out the nth comma-separated piece, counted from 0. In "5, -1, 1.5, '--'",
            // part(2) skips two commas and gives " 1.5"; part(3) finds no further comma and takes
            // the rest. The text value must not contain a comma itself.
            const auto part = [&](int n) {
                std::size_t from = 0;
                for (int k = 0; k < n; ++k)
                    from = columns.find(',', from) + 1;
                const std::size_t to = columns.find(',', from);
                return columns.substr(from, to == std::string::npos ? std::string::npos : to - from);
            };
            // The pieces go into the statement as they stand, so the text value brings its own SQL
            // quotes and the leading blanks do no harm. Both type columns get the same number.
            db.Exec("UPDATE RunParameters SET valtype = " + part(0) + ", vartype = " + part(0) + ", intvalue = "
                    + part(1) + ", floatvalue = " + part(2) + ", longtextvalue = " + part(3)
                    + " WHERE namespace = 'data' AND element = 'UseTestSet'");
            // Exactly one row must change. If the condition matched nothing, the case would run on
            // the previous flag and could pass for the wrong reason.
            ASSERT_EQ(db.Changes(), 1);
        }
        // A new presenter for each case, so no rows from the previous flag are carried over.
        ImportPresenter import(view, sample.Run);
        ASSERT_TRUE(import.Init(path)) << view.Prompts.join(QStringLiteral("; ")).toStdString();
        // The heading stays the same whether the flag is on or off; only the cells below it
        // change.
        EXPECT_EQ(import.Headers()[5], QStringLiteral("Validation Fitness"));
        ASSERT_EQ(import.Rows().size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            const auto& texts = import.Rows()[k].Texts;
            if (c.Filled) {
                EXPECT_EQ(texts[5], results::GeneralText(fitness[k]));
                EXPECT_EQ(texts[7], HistoryHelpers::FormatWorkStat(accuracy[k], import.WorkingStatistic()));
                // The expected text above comes from the same formatter, so this rules out that
                // both sides are merely "--".
                EXPECT_NE(texts[7], QStringLiteral("--"));
            } else {
                // The figures are still in the file in these cases; the flag alone hides them. A
                // stored 1.5 is neither 0 nor 1 and ends here too.
                EXPECT_EQ(texts[5], QStringLiteral("--"));
                EXPECT_EQ(texts[7], QStringLiteral("--"));
            }
        }
    }
}

TEST_F(ImportTest, AnotherVariableCountIsRefusedWithTheReason)
{
    if (!sample.Open("Diabetes.gep", 2))
        MRVN_SAMPLES_NOT_BUILT();
    const QString path = sample.MakeImportFile("BreastCancer.gep", 2, 0);
    ImportPresenter import(view, sample.Run);
    // Opening a file of another structure succeeds: the mismatch is reported by the checks that
    // follow, not by Init.
    ASSERT_TRUE(import.Init(path));
    const auto agree = import.Agreement();
    EXPECT_FALSE(agree[structurecol::kVariables]);
    EXPECT_FALSE(import.CheckStructures());
    EXPECT_FALSE(import.ImportEnabled());
    EXPECT_EQ(import.Message(), QStringLiteral("Incompatible structures. Please make sure that the structure of the "
                                               "imported models matches the current setup."));
    import.ImportModels(nullptr);
    // ImportModels refuses by itself, even when it is called although ImportEnabled is false: the
    // two models of the run remain the only ones.
    EXPECT_EQ(sample.Run->Models()->Count(), 2);
}

TEST_F(ImportTest, EmptyHistoryAndUnreadableFiles)
{
    if (!sample.Open("Diabetes.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    const QString empty = sample.MakeImportFile("Diabetes.gep", 0, 0);
    ImportPresenter import(view, sample.Run);
    EXPECT_FALSE(import.Init(empty));
    // value(0) gives an empty string when there was no prompt, so a missing message fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(view.Prompts.value(0),
              QStringLiteral("Empty History. No models available for import in the selected file."));
    EXPECT_FALSE(import.HasImportedRun());
    EXPECT_FALSE(import.Init(QString::fromStdString(sample.Folder() + "/missing.gep")));
    // The view is shared by both attempts, so the count is a total: one prompt for the empty
    // history and one for the missing file.
    EXPECT_EQ(view.Prompts.size(), 2);
}

// The opening of the other file runs behind the view's wait form: stopped
// at its first question, part way or after its last one, the dialog keeps
// the file it showed (or none) and says nothing; not stopped, it shows the
// new one.
TEST_F(ImportTest, AStoppedOpeningLeavesTheDialogAsItWas)
{
    if (!sample.Open("Diabetes.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    const QString first = sample.MakeImportFile("Diabetes.gep", 3, 0);
    const QString second = sample.MakeImportFile("Diabetes.gep", 5, 1);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    class StoppingView final : public RecordingImportView {
    public:
        // Runs the opening at once and answers its questions from NoAt. The result tells the
        // presenter whether the user stopped: true after a no, and also true with StopAfterLast
        // although the opening ran to its end.
        bool OpenBehindWait(const std::function<void(const work::ContinueCallback& goOn)>& open) override
        {
            long asked = 0;
            bool no = false;
            open([&] {
                // With NoAt 3 the first two questions are answered with yes and the third with no.
                // The no is kept, so a later question could not turn it back into a yes. With NoAt
                // 0 nothing is counted and the answer is yes each time.
                no = no || (NoAt > 0 && ++asked >= NoAt);
                return !no;
            });
            Asked = asked;
            return no || StopAfterLast;
        }
        long NoAt = 0, Asked = 0; // NoAt 0: never no
        bool StopAfterLast = false;
    };
    const struct {
        const char* Name;
        long NoAt;
        bool StopAfterLast;
    } cases[] = {
        {"no at the first question", 1, false},
        {"no at the third question", 3, false},
        {"Stop after the last question", 0, true},
    };
    // A named object, so that it lives through both loops and covers all the openings in them.
    const testsupport::AskEvery often(5);
    for (bool shown : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << (shown ? ", another file shown" : ""));
            StoppingView stopping;
            ImportPresenter import(stopping, sample.Run);
            if (shown) {
                // The view's defaults neither say no nor stop, so this first opening goes through.
                // The stop settings must be made after it.
                ASSERT_TRUE(import.Init(first));
            }
            // The number of rows to be kept: 0 with no file shown, 3 with the first one.
            const auto rows = import.Rows().size();
            stopping.NoAt = c.NoAt;
            stopping.StopAfterLast = c.StopAfterLast;
            EXPECT_FALSE(import.Init(second));
            // Init returns false for a failed opening as well as for a stopped one; OpeningStopped
            // tells them apart, and a stop must leave no prompt.
            EXPECT_TRUE(import.OpeningStopped());
            if (c.NoAt > 0) {
                EXPECT_EQ(stopping.Asked, c.NoAt) << "asked on after the no";
            }
            EXPECT_TRUE(stopping.Prompts.isEmpty()) << stopping.Prompts.join(QStringLiteral("; ")).toStdString();
            EXPECT_EQ(import.HasImportedRun(), shown);
            EXPECT_EQ(import.Path(), shown ? first : QString());
            EXPECT_EQ(import.Rows().size(), rows);
            EXPECT_EQ(sample.Run->Models()->Count(), 1);

            // The same presenter must be usable after a stop: the next opening clears the stopped
            // state and replaces the old rows with the five of the second file.
            stopping.NoAt = 0;
            stopping.StopAfterLast = false;
            ASSERT_TRUE(import.Init(second));
            EXPECT_FALSE(import.OpeningStopped());
            EXPECT_EQ(import.Path(), second);
            EXPECT_EQ(import.Rows().size(), 5u);
        }
    }
}

// Index, name and symbol stay equal on both sides throughout; only the code of the user function
// changes, and that alone must make the sets differ.
TEST_F(ImportTest, UserFunctionsAreComparedByDefinition)
{
    if (!sample.Open("Diabetes.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    auto other = sample.OpenCopy(fs::path(MRVN_BIN_DIR) / "samples" / "Diabetes.gep");
    ASSERT_TRUE(other);
    // The sets have to agree before anything is added, or the later results would say nothing
    // about the user function.
    EXPECT_TRUE(ImportPresenter::CompareFunctionSets(*sample.Run, *other));
    FunctionItem udf;
    udf.index = 2000;
    udf.weight = 1;
    udf.arity = 0;
    udf.itemtype = 2;
    udf.selected = true;
    udf.editable = true;
    udf.name = QStringLiteral("Static UDF0");
    udf.symbol = QStringLiteral("UDF0");
    udf.definition = QStringLiteral("return d[0] + d[1];");
    sample.Run->FunctionSet()->AddFunction(udf, 1);
    other->FunctionSet()->AddFunction(udf, 1);
    EXPECT_TRUE(ImportPresenter::CompareFunctionSets(*sample.Run, *other));
    FunctionItem changed = udf;
    changed.definition = QStringLiteral("return d[0] * d[1];");
    other->FunctionSet()->UpdateFunction(changed, 1);
    // Confirms that the update reached the other run, so the mismatch below is checked against the
    // changed definition.
    EXPECT_EQ(other->FunctionSet()->GetFunctionByName(udf.name).definition, changed.definition);
    EXPECT_FALSE(ImportPresenter::CompareFunctionSets(*sample.Run, *other));
    // This second run was opened by the test itself, so the test also releases it, while the
    // pointer still holds it.
    runner::DLLcomm::ReleaseRun(other.get());
}

class SimpleModelsTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SimpleModelsTest, OneModelPerChosenVariable)
{
    SampleRun sample;
    if (!sample.Open(GetParam().File, 2))
        MRVN_SAMPLES_NOT_BUILT();
    auto* run = sample.Run.get();
    SimpleModelsPresenter dialog(sample.Run);
    ASSERT_TRUE(dialog.Init());
    const int columns = run->GetDataset(IRun::kTraining)->Columns();
    // One row per variable: the training data has one column more than the dialog offers.
    ASSERT_EQ(static_cast<int>(dialog.Rows().size()), columns - 1);
    EXPECT_TRUE(dialog.Rows()[0].Text.startsWith(QStringLiteral("d0:")));
    // Derived variables come from user functions, so they are on offer only in samples that have
    // some.
    EXPECT_EQ(dialog.DerivedAvailable(), run->FunctionSet()->UdfCount() > 0);
    const long last = run->Models()->LastModelNumber();
    // These numbers count from 0, as the names d0, d1, d2 do: {0, 2} adds the models for d0 and
    // d2.
    EXPECT_EQ(dialog.Add({0, 2}), 2);
    EXPECT_EQ(dialog.Result(), QStringLiteral("Added 2 models to History."));
    EXPECT_EQ(dialog.Add({1}), 1);
    EXPECT_EQ(dialog.Result(), QStringLiteral("Added 1 model to History."));
    // The total runs over both calls, 2 + 1 = 3, while Result speaks only of the latest one.
    EXPECT_EQ(dialog.AddedVariablesCount(), 3);
    auto* history = run->Models();
    ASSERT_EQ(history->Count(), 5);
    // The history held two models, so d0 went to position 3 and d2 to position 4; d1 followed at 5
    // with the second call.
    const auto third = history->Item(4);
    // As with an import, the models of one call share the next run number: this is the second
    // model of the first call and still has last + 1.
    EXPECT_EQ(third->RunIndex(), last + 1);
    EXPECT_TRUE(third->IsImported());
    QStringList functions, variables;
    third->GetUsedVariables(functions, variables);
    EXPECT_TRUE(variables.contains(QStringLiteral("d2"))) << variables.join(QLatin1Char(',')).toStdString();
    const long type = run->ThresholdType();
    // For these two threshold types the model takes the run's stored threshold as it is; for the
    // others it carries the marker that asks for a recalculation.
    if (type == 0 || type == 6) {
        EXPECT_EQ(third->RoundingThreshold(), foundation::RunHelper::ParamToDouble(foundation::RunHelper::GetParam(
                                                  QString::fromLatin1(runfile::keys::kThreshold), run, 0)));
    } else {
        EXPECT_EQ(third->RoundingThreshold(), IModel::kThresholdRecalculate);
    }
    EXPECT_EQ(dialog.Context(), QStringLiteral("location=addsimplemodels&or=1&dv=0"));
}

// Runs the test once for each entry of kSamples, so a sample added there is covered without a
// change here. The expectations above must therefore hold for any sample, which is why they are
// read from the run.
INSTANTIATE_TEST_SUITE_P(EverySample, SimpleModelsTest, ::testing::ValuesIn(kSamples), sampleruns::CaseName);

} // namespace
