/*
 * Drives a SettingsPresenter against an in-memory run and checks, for one edit or choice at a
 * time, the text it shows, the value and type it stores, and what it tells its view. A test seeds
 * run parameters with Params.Put, attaches data sets where record counts matter, hooks up a
 * recording view if questions or messages matter, and then calls SetRun, after which Edit,
 * SelectCode, SetChecked and the rest act on that run. Seeding comes before SetRun because the
 * presenter takes up its values there. Many expectations are the untouched values of the shared
 * run builder, so changing its defaults shifts results all over the tests.
 */
#include "library/foundation/FakeRun.h"
#include "library/foundation/ScopedUserLocale.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/RunHelpersLib.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Older.h"
#include "platform/core/runfile/keys/Operators.h"
#include "library/settings/SettingsPresenter.h"
#include "SettingsViewFake.h"
#include "platform/core/runfile/FitnessCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace settings;
namespace k = runfile::keys;
using foundation::RunHelper;

namespace {

// A classification run holding every setting of the panel with a plain value.
std::shared_ptr<FakeRun> MakeRun(long category = Classification)
{
    // The run has no data set and no model. A test that needs record counts, a validation set or a
    // history question has to add these itself, mostly before SetRun.
    auto run = std::make_shared<FakeRun>();
    run->Category = category;
    for (const Binding& b : Bindings()) {
        // The value follows the binding's type: 0.5 for a double, false for a boolean and 1 for
        // anything else. Later checks for "0.5" or for a count of 1 mean that the setting was left
        // alone, so these three values are part of what the tests rely on.
        QVariant value = b.Type == kParamDouble    ? QVariant(0.5)
                         : b.Type == kParamBoolean ? QVariant(false)
                                                   : QVariant(1LL);
        // Passing the binding's own type makes the run look like one that was stored properly.
        // Tests about a missing key remove it again afterwards.
        run->Params.Put(QLatin1String(b.Key), value, b.Type);
    }
    // These values replace the plain ones of the loop and so must come after it. The maximum
    // complexity equals the three genes, and the constant bounds span -10 to 10, which leaves room
    // to type a value on either side of the other bound.
    run->Params.Put(k::kGenes, 3LL, kParamLong);
    run->Params.Put(k::kHead, 8LL, kParamLong);
    run->Params.Put(k::kACIMaxComplexity, 3LL, kParamLong);
    run->Params.Put(k::kNClbound, -10.0, kParamDouble);
    run->Params.Put(k::kNCubound, 10.0, kParamDouble);
    run->Params.Put(k::kErrorType, 71LL, kParamInteger);
    return run;
}

QVariant Stored(const std::shared_ptr<FakeRun>& run, const char* key)
{
    // A missing key gives an invalid QVariant, which converts to 0, false or an empty string. A
    // check against 0 therefore passes for an absent key too; StoredType tells the two apart.
    const RunParameter* p = run->Params.Find(QLatin1String(key));
    return p ? p->Value : QVariant();
}

long StoredType(const std::shared_ptr<FakeRun>& run, const char* key)
{
    const RunParameter* p = run->Params.Find(QLatin1String(key));
    // The -1 marks a missing key, so a test can check that nothing was stored at all, as the
    // upgrade test does for a run without a testing set.
    return p ? p->Type : -1;
}

class SettingsPresenterTest : public testing::Test {
protected:
    // Expected texts such as "0.5" are written with a decimal point, so the user locale is set for
    // the lifetime of the fixture. GoogleTest builds a new fixture for each test, which means a
    // test that changes the locale in its own scope does not affect the next one.
    ScopedUserLocale m_locale{ScopedUserLocale::PointDecimal()};
};

} // namespace

// Every key of the panel with the type it is stored with.
TEST_F(SettingsPresenterTest, EveryKeyIsBoundWithItsStoredType)
{
    // The table is written out by hand, not derived from Bindings(), so that a changed type or a
    // dropped key shows up as a difference. A new setting needs a row here as well as a binding.
    const struct {
        long Type;
        std::vector<const char*> Keys;
    } groups[] = {
        {kParamInteger,
         {k::kTsIsTesting, k::kTrainRowSelection, k::kTestRowSelection, k::kErrorType, k::kThresholdType,
          k::kRelativeSimpleModel, k::kStrategies, k::kStrategiesNoRand, k::kNCtype}},
        {kParamLong,
         {k::kGenes, k::kHead, k::kChromosomes, k::kLinkingFunction, k::kACIGenerations, k::kACICycles,
          k::kACIMaxComplexity, k::kTsEmbeddDim, k::kTsDelayTime, k::kTsTestSamples, k::kTrainSamples, k::kTestSamples,
          k::kBins, k::kPredictorVariableIndex, k::kMiniBatchModePeriod, k::kBuckets, k::kNCnumconsts}},
        {kParamDouble,
         {k::kParsimonyPressureRate,
          k::kVariablePressureRate,
          k::kSelectionRange,
          k::kPrecision,
          k::kBetaFMeasure,
          k::kIncrement,
          k::kInnerMargin,
          k::kOuterMargin,
          k::kReward,
          k::kPunishment,
          k::kLowerBound,
          k::kUpperBound,
          k::kCostGainTP,
          k::kCostGainTN,
          k::kCostGainFP,
          k::kCostGainFN,
          k::kThreshold,
          k::kMutation,
          k::kInversion,
          k::kOnePointRec,
          k::kTwoPointRec,
          k::kGeneRec,
          k::kGeneTransp,
          k::kIS,
          k::kRIS,
          k::kFunctionInsertion,
          k::kLeafMutation,
          k::kBiasedLeafMutation,
          k::kConservativeFunctionMutation,
          k::kPermutation,
          k::kConservativePermutation,
          k::kBiasedMutation,
          k::kTailInversion,
          k::kTailMutation,
          k::kStumblingMutation,
          k::kUniformRecombination,
          k::kUniformGeneRecombination,
          k::kRandomChromosomes,
          k::kRandomCloning,
          k::kBestCloning,
          k::kConservativeMutation,
          k::kNCmutation,
          k::kNCdcMutation,
          k::kNCdcTransp,
          k::kNCdcInversion,
          k::kNCConstantFineTuning,
          k::kNCConstantRangeFinding,
          k::kNCPermutationDc,
          k::kNCConstantInsertion,
          k::kNClbound,
          k::kNCubound}},
        {kParamBoolean,
         {k::kACIEnabled, k::kSaveRunHistory, k::kAppendToHistory, k::kAppendOptimizations, k::kWithParsimony,
          k::kWithVariablePressureRate, k::kMiniBatchMode, k::kNCuse}},
    };
    std::set<QString> expected;
    for (const auto& g : groups) {
        for (const char* key : g.Keys) {
            const Binding* b = FindBinding(QLatin1String(key));
            // The assertion ends the test at a missing binding, because the next check reads
            // through the pointer.
            ASSERT_NE(b, nullptr) << key;
            EXPECT_EQ(b->Type, g.Type) << key;
            expected.insert(QLatin1String(key));
        }
    }
    // The loop above proves that the listed keys are bound. Collecting the bound keys and
    // comparing both sets also proves the reverse, so a binding that nobody listed here fails too.
    // Being sets, they do not notice a key that is bound twice.
    std::set<QString> bound;
    for (const Binding& b : Bindings())
        bound.insert(QLatin1String(b.Key));
    EXPECT_EQ(bound, expected);
}

// An edit of a run that lacks the key adds it with the binding's type, so
// that nothing the user typed is lost.
TEST_F(SettingsPresenterTest, AnEditStoresTheKeyWithItsTypeAlsoWhenTheRunLacksIt)
{
    const struct {
        const char* Key;
        const char* Text;
        // The expected value carries the kind of number the key holds, a double or a whole number.
        // It is compared as a double below, while the stored type is checked separately.
        QVariant Expected;
    } cases[] = {
        {k::kBetaFMeasure, "2.5", 2.5},
        {k::kBins, "12", 12LL},
        {k::kMiniBatchModePeriod, "4", 4LL},
        {k::kStumblingMutation, "0.25", 0.25},
    };
    for (const auto& c : cases) {
        auto run = MakeRun();
        // The shared run has one training record. At ten bins per record the limit would be 10,
        // and the typed 12 would be lowered; 100 records raise the limit to 1000.
        run->Params.Put(k::kTrainSamples, 100LL, kParamLong); // room for the bins
        // The key has to go before SetRun, so that the presenter meets a run that really lacks it
        // and the edit must add it.
        run->Params.Remove(QLatin1String(c.Key));
        SettingsPresenter presenter;
        presenter.SetRun(run);
        EXPECT_TRUE(presenter.Edit(QLatin1String(c.Key), QLatin1String(c.Text))) << c.Key;
        // The expected type comes from the binding table, because the run no longer holds an entry
        // from which the type could be taken over.
        EXPECT_EQ(StoredType(run, c.Key), FindBinding(QLatin1String(c.Key))->Type) << c.Key;
        EXPECT_EQ(Stored(run, c.Key).toDouble(), c.Expected.toDouble()) << c.Key;
    }
}

TEST_F(SettingsPresenterTest, EditsAreKeptWithinTheirLimits)
{
    // Rows come in groups: counts held between a lower and an upper limit, exponent forms that are
    // shown as plain decimals, rates held within 0 and 1, and constant bounds that may not cross.
    // With bounds of -10 and 10, a lower bound typed as 20 stops at 10 and an upper bound typed as
    // -20 stops at -10. A fraction typed into a count goes to the nearest whole number, so 4.6
    // genes become 5.
    const struct {
        const char* Key;
        const char* Typed;
        const char* Shown;
    } cases[] = {
        {k::kGenes, "100", "65"},
        {k::kGenes, "0", "1"},
        {k::kHead, "300", "257"},
        {k::kChromosomes, "0", "1"},
        {k::kChromosomes, "5000", "4097"},
        {k::kACIGenerations, "99999", "32767"},
        {k::kMiniBatchModePeriod, "0", "1"},
        {k::kTsDelayTime, "20", "10"},
        {k::kMutation, "1E-3", "0.001"},
        {k::kMutation, "2.5e-2", "0.025"},
        {k::kParsimonyPressureRate, "3", "1"},
        {k::kVariablePressureRate, "-1", "0"},
        {k::kBuckets, "1", "2"},
        {k::kNCnumconsts, "500", "101"},
        {k::kNClbound, "20", "10"},
        {k::kNCubound, "-20", "-10"},
        {k::kGenes, "4.6", "5"},
    };
    for (const auto& c : cases) {
        // A fresh run for each row keeps the rows independent. Otherwise a bound or gene count
        // changed by one row would move the limit that applies to the next.
        auto run = MakeRun();
        SettingsPresenter presenter;
        presenter.SetRun(run);
        presenter.Edit(QLatin1String(c.Key), QLatin1String(c.Typed));
        EXPECT_EQ(presenter.Text(QLatin1String(c.Key)).toStdString(), c.Shown) << c.Key << " " << c.Typed;
        double stored = 0;
        // The stored value is read through its text form, so the check holds whether the run keeps
        // a number or a string. It must equal the corrected value and not the typed one.
        ASSERT_TRUE(SettingsPresenter::ParseNumber(Stored(run, c.Key).toString(), stored)) << c.Key;
        EXPECT_DOUBLE_EQ(stored, QString::fromLatin1(c.Shown).toDouble()) << c.Key << " " << c.Typed;
    }
}

// Rates are never refused: a text that is no number becomes 0, a
// random-constant rate above 1 becomes 1, and of the gene operators only
// the first eight (mutation to RIS transposition) are held within 0 and 1,
// as their box is left. Negative rates reach a box only by pasting.
TEST_F(SettingsPresenterTest, RatesAreCorrectedNeverRefused)
{
    // Each row is checked twice, since a rate may be out of range while it is being typed and is
    // pulled in as the box is left. Mutation typed as 5 is stored as 5 and becomes 1 on leaving,
    // while function insertion typed as 2 stays 2 both times. The texts "nan", "inf" and "1e999"
    // count as unreadable and give 0, not an extreme value.
    const struct {
        const char* Key;
        const char* Typed;
        const char* Committed; // shown once the text is taken
        const char* Left;      // shown once the box is left
    } cases[] = {
        {k::kMutation, "abc", "0", "0"},
        {k::kMutation, "", "0", "0"},
        {k::kMutation, "nan", "0", "0"},
        {k::kMutation, "1e999", "0", "0"},
        {k::kRandomChromosomes, "inf", "0", "0"},
        {k::kMutation, "5", "5", "1"},
        {k::kMutation, "-5", "-5", "0"},
        {k::kMutation, "0.25", "0.25", "0.25"},
        {k::kRIS, "2", "2", "1"},                          // the eighth
        {k::kFunctionInsertion, "2", "2", "2"},            // the ninth
        {k::kRandomChromosomes, "5", "5", "5"},
        {k::kLeafMutation, "-0.5", "-0.5", "-0.5"},
        {k::kNCdcMutation, "1.5", "1", "1"},
        {k::kNCdcMutation, "-0.5", "-0.5", "-0.5"},
        {k::kNCmutation, "x", "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Typed);
        auto run = MakeRun();
        // The run starts on a preset so that the later check for CustomStrategy proves the edit
        // moved the strategy.
        run->Params.Put(k::kStrategies, static_cast<qlonglong>(OptimalEvolution), kParamInteger);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        settingstest::RecordingSettingsView view;
        presenter.SetView(&view);
        const QString key = QLatin1String(c.Key);
        // Edit reports success even for "abc" or an empty text, because the correction to 0 is
        // itself a value that is taken.
        EXPECT_TRUE(presenter.Edit(key, QLatin1String(c.Typed)));
        EXPECT_EQ(presenter.Text(key).toStdString(), c.Committed);
        EXPECT_DOUBLE_EQ(Stored(run, c.Key).toDouble(), QString::fromLatin1(c.Committed).toDouble());
        // The result of Leave is not checked, because the rows differ in whether leaving has
        // anything to correct. Text and stored value are compared instead, and they must agree in
        // both steps.
        presenter.Leave(key);
        EXPECT_EQ(presenter.Text(key).toStdString(), c.Left);
        EXPECT_DOUBLE_EQ(Stored(run, c.Key).toDouble(), QString::fromLatin1(c.Left).toDouble());
        EXPECT_EQ(presenter.Code(QLatin1String(k::kStrategies)), CustomStrategy);
        // Corrections happen silently. A message to the user here would mean that a rate took the
        // path of a refused value.
        EXPECT_TRUE(view.Informed.isEmpty()) << view.Informed.toStdString();
    }
}

// Leaving a box that is no rate, or leaving it suspended, changes nothing.
TEST_F(SettingsPresenterTest, LeavingOtherBoxesChangesNothing)
{
    auto run = MakeRun();
    SettingsPresenter presenter;
    presenter.SetRun(run);
    // The 3 is above the limit of a rate, but that limit applies on leaving, so it is stored for
    // now. This gives Leave something it would change if it were not suspended.
    ASSERT_TRUE(presenter.Edit(QLatin1String(k::kMutation), QStringLiteral("3")));
    presenter.SetSuspended(true);
    EXPECT_FALSE(presenter.Leave(QLatin1String(k::kMutation)));
    presenter.SetSuspended(false);
    // Suspension is lifted before this check, and the 3 is still there. The suspended Leave was
    // dropped, not put off until later.
    EXPECT_EQ(presenter.Text(QLatin1String(k::kMutation)), QStringLiteral("3"));
    // The reward is a plain number without a range of 0 to 1, so leaving its box with 7 must
    // neither clamp it nor report a change.
    ASSERT_TRUE(presenter.Edit(QLatin1String(k::kReward), QStringLiteral("7")));
    EXPECT_FALSE(presenter.Leave(QLatin1String(k::kReward)));
    EXPECT_EQ(presenter.Text(QLatin1String(k::kReward)), QStringLiteral("7"));
}

// Two edits of the same count in quick succession both get their rules.
TEST_F(SettingsPresenterTest, TwoQuickEditsOfACountAreBothChecked)
{
    auto run = MakeRun();
    SettingsPresenter presenter;
    presenter.SetRun(run);
    // The 9000 is over the limit for chromosomes and the 0 under it. The final 1 shows that the
    // second edit went through the rules on its own and was not taken for part of the first.
    presenter.Edit(QLatin1String(k::kChromosomes), QStringLiteral("9000"));
    presenter.Edit(QLatin1String(k::kChromosomes), QStringLiteral("0"));
    EXPECT_EQ(Stored(run, k::kChromosomes).toLongLong(), 1);
}

// An emptied box, or a text that is no number, is never stored as such:
// a count or size reads 1 and goes on through its rules, a rate reads 0,
// the punishment and the costs take their usual values; the bounds of the
// random constants keep what they had.
TEST_F(SettingsPresenterTest, AnUnreadableNumberIsNeverStored)
{
    // The last column says whether the replacement reaches the run. For a constant bound it does
    // not: the old -10 is shown again, since no general fallback suits a bound that depends on the
    // other one.
    const struct {
        const char* Key;
        const char* Shown;
        bool Stored; // the replacement is stored
    } cases[] = {
        {k::kGenes, "1", true},
        {k::kHead, "1", true},
        {k::kChromosomes, "1", true},
        {k::kACIGenerations, "1", true},
        {k::kACICycles, "1", true},
        {k::kNCnumconsts, "1", true},
        {k::kMiniBatchModePeriod, "1", true},
        {k::kSelectionRange, "1", true},
        {k::kBetaFMeasure, "1", true},
        {k::kGeneOperatorRates[0], "0", true},
        {k::kPunishment, "-2", true},
        {k::kCostGainFP, "-1", true},
        {k::kNClbound, "-10", false},
    };
    for (const auto& c : cases) {
        // Besides plain words and an empty box, these texts start like numbers: "1E" lacks its
        // exponent, "0.5.5" has two points and "--1" two signs. None may be read up to the point
        // where it breaks off, so "0.5.5" must not become 0.5.
        for (const char* text : {"abc", "", "1E", "0.5.5", "--1"}) {
            SCOPED_TRACE(std::string(c.Key) + " \"" + text + "\"");
            auto run = MakeRun();
            // The shared run holds 1 for these counts, which is also the replacement value.
            // Starting from 30 and 20 makes a stored 1 proof that the edit wrote it.
            run->Params.Put(k::kChromosomes, 30LL, kParamLong);
            run->Params.Put(k::kACIGenerations, 20LL, kParamLong);
            run->Params.Put(k::kACICycles, 20LL, kParamLong);
            run->Params.Put(k::kNCnumconsts, 20LL, kParamLong);
            run->Params.Put(k::kMiniBatchModePeriod, 20LL, kParamLong);
            SettingsPresenter presenter;
            presenter.SetRun(run);
            // The old value is taken after SetRun, so that a change made while loading the run is
            // not mistaken for an effect of the edit.
            const QVariant before = Stored(run, c.Key);
            presenter.Edit(QLatin1String(c.Key), QLatin1String(text));
            EXPECT_EQ(presenter.Text(QLatin1String(c.Key)).toStdString(), c.Shown);
            if (c.Stored) {
                EXPECT_DOUBLE_EQ(Stored(run, c.Key).toDouble(), QString::fromLatin1(c.Shown).toDouble());
            } else {
                EXPECT_EQ(Stored(run, c.Key), before);
                // Updates records what the presenter writes; the Put calls above leave it empty.
                // An empty list shows that the bound was not even written back with its old value.
                EXPECT_TRUE(run->Params.Updates.empty());
            }
        }
    }
}

// The chromosome never grows past its limit, whichever engine kind carries
// the genes; the setting just typed is kept when it can be.
TEST_F(SettingsPresenterTest, TheChromosomeStaysWithinItsLimitForEachEngineKind)
{
    // The lengths follow from the tail, which is head * (arity - 1) + 1. With head 257 and arity 2
    // the tail is 258, so a plain gene takes 257 + 258 = 515 places and one with a constants
    // domain 257 + 2 * 258 = 773. With head 200 and arity 3 the tail is 401, giving 200 + 802 =
    // 1002.
    const struct {
        long Kind;
        long Arity;
        const char* Key;
        const char* Typed;
        long Genes;
        long Head;
    } cases[] = {
        // plain genes: head * arity + 1
        {0, 2, k::kHead, "257", 3, 257}, // 515 per gene: 3 genes = 1545
        {1, 4, k::kHead, "257", 1, 257}, // 1029 per gene
        // genes with a constants domain: head + 2 * tail
        {2, 2, k::kHead, "257", 2, 257}, // 773 per gene
        {3, 3, k::kHead, "200", 2, 200}, // 1002 per gene
    };
    for (const auto& c : cases) {
        auto run = MakeRun(FunctionFinding);
        run->Kind = c.Kind;
        run->Functions.Arity = c.Arity;
        // The switch for random constants has to agree with the engine kind. Kinds 2 and 3 carry a
        // constants domain in each gene, kinds 0 and 1 do not.
        run->Params.Put(k::kNCuse, c.Kind >= 2, kParamBoolean);
        // Ten genes are too many for the heads typed here: at 515 places per gene they would need
        // 5150. The presenter must lower the genes, because the head is what the user has just
        // typed.
        run->Params.Put(k::kGenes, 10LL, kParamLong);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        presenter.Edit(QLatin1String(c.Key), QLatin1String(c.Typed));
        const long genes = Stored(run, k::kGenes).toLongLong();
        const long head = Stored(run, k::kHead).toLongLong();
        EXPECT_EQ(head, c.Head) << "kind " << c.Kind;
        // This check and the next one enclose the result: the genes fit, and one more would not.
        // For kind 0 with arity 2, three genes take 1545 places and a fourth would make 2060, so
        // lowering further than needed fails as well.
        EXPECT_LE(RunHelper::GetChromosomeLength(genes, head, c.Arity, c.Kind), RunHelper::MaxChromosomeLength)
            << "kind " << c.Kind;
        EXPECT_GT(RunHelper::GetChromosomeLength(genes + 1, head, c.Arity, c.Kind), RunHelper::MaxChromosomeLength)
            << "kind " << c.Kind;
        // The complexity limit may not end up below the number of genes. The run starts with a
        // limit of 3 and ten genes, so the adjustment has to leave the two consistent.
        EXPECT_GE(Stored(run, k::kACIMaxComplexity).toLongLong(), genes) << "kind " << c.Kind;
    }
}

// Genes typed past the chromosome's limit: the head stays and the genes
// come down to the largest count that fits.
TEST_F(SettingsPresenterTest, TypedGenesPastTheLimitAreLoweredAndTheHeadKept)
{
    // Dividing the limit by the gene length gives the expected count. With head 100 and arity 2 a
    // gene takes 201 places; ten of them make 2010, which fits, and eleven make 2211, which does
    // not. The last row needs 65 * 17 = 1105 places and so is taken as typed.
    const struct {
        long Kind;
        long Arity;
        long Head;
        const char* Typed;
        long Genes;
    } cases[] = {
        {0, 2, 100, "30", 10}, // 201 per gene
        {0, 2, 257, "4", 3},   // 515 per gene: 4 genes = 2060
        {2, 2, 257, "3", 2},   // 773 per gene: 3 genes = 2319
        {0, 2, 8, "65", 65},   // fits: nothing changes
    };
    // The maximum complexity (3) follows the genes only where the check
    // lowered them; a typed count that fits leaves it alone.
    for (const auto& c : cases) {
        auto run = MakeRun(FunctionFinding);
        run->Kind = c.Kind;
        run->Functions.Arity = c.Arity;
        run->Params.Put(k::kNCuse, c.Kind >= 2, kParamBoolean);
        // The head is set before SetRun and must come out unchanged. Here the genes are the
        // setting just typed, yet they give way, because there is no smaller head the user asked
        // for.
        run->Params.Put(k::kHead, static_cast<qlonglong>(c.Head), kParamLong);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        presenter.Edit(QLatin1String(k::kGenes), QLatin1String(c.Typed));
        EXPECT_EQ(Stored(run, k::kHead).toLongLong(), c.Head) << "typed " << c.Typed;
        EXPECT_EQ(Stored(run, k::kGenes).toLongLong(), c.Genes) << "typed " << c.Typed;
        EXPECT_EQ(presenter.Text(QLatin1String(k::kGenes)), QString::number(c.Genes));
        // Lowering shows as a difference between the typed and the expected count. For "30" the
        // genes and the complexity both become 10, and for "3" with a constants domain both become
        // 2. The 65 genes that fit leave the complexity at 3, although it is then below the gene
        // count.
        const bool lowered = QString::fromLatin1(c.Typed).toLong() != c.Genes;
        EXPECT_EQ(Stored(run, k::kACIMaxComplexity).toLongLong(), lowered ? c.Genes : 3) << "typed " << c.Typed;
    }
}

TEST_F(SettingsPresenterTest, SuspensionNestsAndBlocksEdits)
{
    auto run = MakeRun();
    SettingsPresenter presenter;
    presenter.SetRun(run);
    // Two suspensions and one release leave a count of one, so the presenter must still refuse
    // edits. Code that suspends around its own work can therefore be called from code that has
    // already suspended.
    presenter.SetSuspended(true);
    presenter.SetSuspended(true);
    presenter.SetSuspended(false);
    EXPECT_TRUE(presenter.IsSuspended());
    // A refused edit returns false and leaves the stored 1 of the shared run; it is not remembered
    // for after the release.
    EXPECT_FALSE(presenter.Edit(QLatin1String(k::kChromosomes), QStringLiteral("77")));
    EXPECT_EQ(Stored(run, k::kChromosomes).toLongLong(), 1);
    presenter.SetSuspended(false);
    presenter.SetSuspended(false); // never below zero
    EXPECT_EQ(presenter.SuspendCount(), 0);
    // If the extra release above had pushed the count to -1, this suspension would only bring it
    // back to 0 and edits would go through. The check proves that the count stopped at zero.
    presenter.SetSuspended(true);
    EXPECT_TRUE(presenter.IsSuspended());
    presenter.SetSuspended(false);
    EXPECT_TRUE(presenter.Edit(QLatin1String(k::kChromosomes), QStringLiteral("77")));
    EXPECT_EQ(Stored(run, k::kChromosomes).toLongLong(), 77);
}

// A structural edit of a run with models asks first; Yes clears the history,
// No puts the stored value back.
TEST_F(SettingsPresenterTest, StructuralEditsOfARunWithModelsAskFirst)
{
    const struct {
        const char* Key;
        const char* Typed;
        // The phrase is the piece of the question that differs from setting to setting.
        // ConfirmationText puts it into the common sentence, so the question is compared as a
        // whole below.
        const char* Phrase;
    } cases[] = {
        {k::kGenes, "4", "the Number of Genes"},
        {k::kHead, "9", "the Head Size"},
        {k::kTsEmbeddDim, "3", "the Embedding Dimension"},
        {k::kTsTestSamples, "3", "the number of Testing Predictions"},
        {k::kNCnumconsts, "3", "the number of Random Constants"},
    };
    for (const bool yes : {true, false}) {
        for (const auto& c : cases) {
            auto run = MakeRun();
            // One model in the history is enough to make a structural edit ask first. Without it
            // the same edits go through silently, as the tests above show.
            run->AddModel(3, 8);
            SettingsPresenter presenter;
            settingstest::RecordingSettingsView view;
            // The answer is set before the edit because the view replies while Edit is running;
            // there is no later step at which the user could decide.
            view.AnswerYes = yes;
            presenter.SetView(&view);
            // These are references into the view, so they show what it recorded up to the moment
            // they are read, although they are bound before the edit.
            const QString& asked = view.Asked;
            const int& cleared = view.Cleared;
            presenter.SetRun(run);
            const QString before = presenter.Text(QLatin1String(c.Key));
            // Edit returns the user's answer: true when the change was taken, false when it was
            // turned down.
            EXPECT_EQ(presenter.Edit(QLatin1String(c.Key), QLatin1String(c.Typed)), yes) << c.Key;
            EXPECT_EQ(asked, SettingsPresenter::ConfirmationText(QLatin1String(c.Phrase))) << c.Key;
            EXPECT_EQ(cleared, yes ? 1 : 0) << c.Key;
            EXPECT_EQ(presenter.Text(QLatin1String(c.Key)), yes ? QLatin1String(c.Typed) : before) << c.Key;
            // After a No, both the box and the run must be back at the old value. Restoring just
            // one of them would leave the panel showing something other than what is stored.
            EXPECT_EQ(Stored(run, c.Key).toString(), yes ? QLatin1String(c.Typed) : before) << c.Key;
        }
    }
}

TEST_F(SettingsPresenterTest, OtherEditsOfARunWithModelsTellTheHostWithoutAsking)
{
    auto run = MakeRun();
    // The model is there to prove that these edits do not ask even when there is a history to
    // lose. On an empty history the count of questions would be 0 anyway.
    run->AddModel(3, 8);
    SettingsPresenter presenter;
    settingstest::RecordingSettingsView view;
    presenter.SetView(&view);
    const int& asked = view.AskCount;
    const std::vector<long>& changes = view.FitnessChanges;
    presenter.SetRun(run);
    // The host learns of any change that counts, but gets a function code only when the fitness
    // function itself changed. The chromosome edit is reported as -1, its repetition not at all,
    // and the choice of function 23 as 23, which gives the list {-1, 23}.
    presenter.Edit(QLatin1String(k::kChromosomes), QStringLiteral("40"));
    presenter.Edit(QLatin1String(k::kChromosomes), QStringLiteral("40")); // no change: nothing
    presenter.SelectCode(QLatin1String(k::kErrorType), 23);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(changes, (std::vector<long>{-1, 23}));
    EXPECT_EQ(Stored(run, k::kErrorType).toLongLong(), 23);
}

TEST_F(SettingsPresenterTest, ListsTakeOnlyCodesOfTheirList)
{
    auto run = MakeRun(Classification);
    SettingsPresenter presenter;
    // A code is checked against the list of the run's own category, so the same name can stand for
    // different codes. A refused code returns false and leaves the stored value, which the three
    // checks at the end confirm for the last accepted ones.
    presenter.SetRun(run);
    EXPECT_FALSE(presenter.SelectCode(QLatin1String(k::kErrorType), 5)); // MSE of function finding
    EXPECT_TRUE(presenter.SelectCode(QLatin1String(k::kErrorType), 53)); // MSE of classification
    EXPECT_FALSE(presenter.SelectCode(QLatin1String(k::kLinkingFunction), 10001));
    EXPECT_TRUE(presenter.SelectCode(QLatin1String(k::kLinkingFunction), 95));
    EXPECT_FALSE(presenter.SelectCode(QLatin1String(k::kTrainRowSelection), 11));
    EXPECT_TRUE(presenter.SelectCode(QLatin1String(k::kTrainRowSelection), 7));
    EXPECT_EQ(Stored(run, k::kErrorType).toLongLong(), 53);
    EXPECT_EQ(Stored(run, k::kLinkingFunction).toLongLong(), 95);
    EXPECT_EQ(Stored(run, k::kTrainRowSelection).toLongLong(), 7);
}

TEST_F(SettingsPresenterTest, SelectingAllRecordsTakesTheWholeDataSet)
{
    auto run = MakeRun();
    auto data = std::make_shared<FakeDataSet>();
    // There are 37 records in two columns, one input and the target. The count of 37 is what both
    // a too large number and the choice of all records must arrive at.
    data->Columns = {std::vector<double>(37, 1.0), std::vector<double>(37, 0.0)};
    data->Terminals = 1;
    // Data sets are looked up by number: 1 is the training set and 2 the validation set.
    run->DataSets[1] = data;
    // Scheme 2 leaves the record count to the user. A scheme that works out the count itself would
    // ignore the typed numbers below.
    run->Params.Put(k::kTrainRowSelection, 2LL, kParamInteger);
    SettingsPresenter presenter;
    presenter.SetRun(run);
    presenter.Edit(QLatin1String(k::kTrainSamples), QStringLiteral("500"));
    EXPECT_EQ(Stored(run, k::kTrainSamples).toLongLong(), 37); // not more than the data set holds
    // The count is lowered to 10 first, because it already stood at 37. Only then does the choice
    // of scheme 0 have to write 37 again.
    presenter.Edit(QLatin1String(k::kTrainSamples), QStringLiteral("10"));
    presenter.SelectCode(QLatin1String(k::kTrainRowSelection), 0);
    EXPECT_EQ(Stored(run, k::kTrainSamples).toLongLong(), 37);
}

TEST_F(SettingsPresenterTest, StrategyPresetsFillTheRates)
{
    // A preset depends on both strategy and category. In logic synthesis the rates for constant
    // fine-tuning and range finding are 0, because its constants are whole numbers between 0 and
    // 1. The row with 0.000085 also shows that a tiny rate is displayed without an exponent.
    const struct {
        long Category;
        long Strategy;
        const char* Key;
        const char* Text;
    } cases[] = {
        {FunctionFinding, OptimalEvolution, k::kMutation, "0.00206"},
        {FunctionFinding, OptimalEvolution, k::kNCConstantRangeFinding, "0.000085"},
        {FunctionFinding, ConstantFineTuning, k::kMutation, "0"},
        {FunctionFinding, ConstantFineTuning, k::kRandomCloning, "0.0132"},
        {FunctionFinding, ConstantFineTuning, k::kBestCloning, "0.0716"},
        {FunctionFinding, ModelFineTuning, k::kGeneRec, "0.0129"},
        {FunctionFinding, SubsetSelection, k::kFunctionInsertion, "0.00635"},
        {FunctionFinding, SubsetSelection, k::kNCConstantFineTuning, "0.00468"},
        {LogicSynthesis, OptimalEvolution, k::kNCConstantFineTuning, "0"},
        {LogicSynthesis, SubsetSelection, k::kNCConstantRangeFinding, "0"},
        {LogicSynthesis, SubsetSelection, k::kNCmutation, "0.00268"},
    };
    for (const auto& c : cases) {
        auto run = MakeRun(c.Category);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        presenter.ApplyStrategy(c.Strategy);
        EXPECT_EQ(presenter.Text(QLatin1String(c.Key)).toStdString(), c.Text) << c.Strategy << " " << c.Key;
        EXPECT_DOUBLE_EQ(Stored(run, c.Key).toDouble(), QString::fromLatin1(c.Text).toDouble());
        // The strategy has to be stored after its rates have been filled in. A rate edited by the
        // user turns the strategy to Custom, and filling in a preset must not have that effect.
        EXPECT_EQ(Stored(run, k::kStrategies).toLongLong(), c.Strategy);
    }
}

TEST_F(SettingsPresenterTest, ConstantFineTuningLeavesTheListWithoutConstantsAlone)
{
    auto run = MakeRun();
    SettingsPresenter presenter;
    presenter.SetRun(run);
    // The first preset is valid with and without constants and leaves ModelFineTuning in the
    // second list. Constant fine-tuning makes no sense without constants, so the second call may
    // change the first list but not the other.
    presenter.ApplyStrategy(ModelFineTuning);
    presenter.ApplyStrategy(ConstantFineTuning);
    EXPECT_EQ(Stored(run, k::kStrategies).toLongLong(), ConstantFineTuning);
    EXPECT_EQ(Stored(run, k::kStrategiesNoRand).toLongLong(), ModelFineTuning);
}

TEST_F(SettingsPresenterTest, EditingARateTurnsTheStrategyToCustom)
{
    auto run = MakeRun();
    SettingsPresenter presenter;
    presenter.SetRun(run);
    // Starting from a preset gives both strategy lists a value other than Custom to move away
    // from, and gives the mutation rate the 0.00206 that is checked at the end.
    presenter.ApplyStrategy(OptimalEvolution);
    presenter.Edit(QLatin1String(k::kInversion), QStringLiteral("0.3"));
    EXPECT_EQ(Stored(run, k::kStrategies).toLongLong(), CustomStrategy);
    EXPECT_EQ(Stored(run, k::kStrategiesNoRand).toLongLong(), CustomStrategy);
    EXPECT_EQ(Stored(run, k::kMutation).toDouble(), 0.00206); // other rates stay
}

TEST_F(SettingsPresenterTest, CopiedRatesReadBackIntoTheSameBoxes)
{
    // With the constants switched off, the copied text holds the 24 gene operator rates; with them
    // on, the 8 rates of the constant operators follow, which makes 32 lines.
    for (const bool constants : {false, true}) {
        auto run = MakeRun();
        run->Params.Put(k::kNCuse, constants, kParamBoolean);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        presenter.ApplyStrategy(SubsetSelection);
        const QString text = presenter.CopyRatesText();
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // The assertion guards the fixed indexes below, which would read past the end of a shorter
        // list.
        ASSERT_EQ(lines.size(), constants ? 32 : 24);
        EXPECT_EQ(lines[0], QStringLiteral("Mutation:\t0"));
        // The blank between colon and tab belongs to this caption and is part of the expected
        // text. Reading the text back has to cope with both forms, with and without it.
        EXPECT_EQ(lines[12], QStringLiteral("IS Transposition: \t0.0082"));
        // A line end after the last rate would add an empty line, and the count of lines above
        // would be one too high.
        EXPECT_FALSE(text.endsWith(QStringLiteral("\r\n")));

        // Another preset is applied in between, so the boxes hold other numbers when the text is
        // pasted. The comparison then proves that the paste put every rate back into the box it
        // came from.
        presenter.ApplyStrategy(ModelFineTuning);
        presenter.PasteRatesText(text);
        EXPECT_EQ(presenter.CopyRatesText(), text) << constants;
        // Pasted rates may come from anywhere, so the strategy reads Custom afterwards, even
        // though these numbers are exactly those of a preset.
        EXPECT_EQ(Stored(run, k::kStrategies).toLongLong(), CustomStrategy);
    }
}

TEST_F(SettingsPresenterTest, PastedRatesAreReadByPosition)
{
    // Builds 24 lines holding 0, 0.01, 0.02 and so on up to 0.23. As each value is its own
    // position divided by 100, the number found in a box tells which line it was read from.
    const QString column24 = [] {
        QStringList numbers;
        for (int i = 0; i < 24; ++i)
            numbers << QString::number(i / 100.0);
        return numbers.join(QLatin1Char('\n')); // bare line feeds are lines too
    }();
    // Captions are ignored and the line number decides: the second line goes to function insertion
    // whatever it is called, and the last of the 24 to best cloning. This is the order of the
    // copied text, not the one in which the rates are counted for clamping, where function
    // insertion is the ninth. A value of 1.5 or an empty one leaves its box at the 0.5 of the
    // shared run.
    const struct {
        const char* Name;
        QString Text;
        const char* Key;
        const char* Expected;
    } cases[] = {
        {"numbers only, LF", column24, k::kFunctionInsertion, "0.01"},
        {"numbers only, LF", column24, k::kBestCloning, "0.23"},
        {"captions, CR LF", QStringLiteral("A:\t0.5\r\nB:\t0.25"), k::kFunctionInsertion, "0.25"},
        {"out of range leaves the box", QStringLiteral("A:\t1.5\r\nB:\t0.25"), k::kMutation, "0.5"},
        {"empty value leaves the box", QStringLiteral("A: \r\nB:\t0.25"), k::kMutation, "0.5"},
        {"line without blank", QStringLiteral("0.75"), k::kMutation, "0.75"},
        {"empty clipboard", QString(), k::kMutation, "0.5"},
    };
    for (const auto& c : cases) {
        auto run = MakeRun();
        SettingsPresenter presenter;
        presenter.SetRun(run);
        presenter.PasteRatesText(c.Text);
        EXPECT_EQ(presenter.Text(QLatin1String(c.Key)).toStdString(), c.Expected) << c.Name;
        // The strategy is expected to read Custom after any paste, including one in which no value
        // was usable.
        EXPECT_EQ(Stored(run, k::kStrategies).toLongLong(), CustomStrategy) << c.Name;
    }
}

TEST_F(SettingsPresenterTest, HelpQueriesNameThePageAndItsValues)
{
    auto run = MakeRun(FunctionFinding);
    // The four constant settings are stored explicitly, because the query for their page is
    // compared in full, character by character.
    run->Params.Put(k::kNCuse, false, kParamBoolean);
    run->Params.Put(k::kNCnumconsts, 10LL, kParamLong);
    run->Params.Put(k::kNCtype, 1LL, kParamInteger);
    SettingsPresenter presenter;
    presenter.SetRun(run);
    EXPECT_EQ(presenter.HelpContext(ConstantsPage), QStringLiteral("panel=3&use=0&om=10&lb=-10&ub=10&nct=1"));
    // The values are those of the shared run: 1 chromosome, head 8, 3 genes and linking function
    // 1. Only the beginning is compared, since more pairs follow.
    EXPECT_TRUE(presenter.HelpContext(GeneralPage).startsWith(QStringLiteral("panel=0&ch=1&he=8&gn=3&lf=1&")));
    // A run of another category still carries the time-series pairs.
    EXPECT_TRUE(presenter.HelpContext(GeneralPage).contains(QStringLiteral("&ed=1&dt=1&tsts=1&pm=1")));
    const QString operators = presenter.HelpContext(OperatorsPage);
    // The ampersands count the pairs after the first: one for the strategy, 24 for the gene rates
    // and 8 for the constant rates. The constant rates are part of the query although the
    // constants are switched off in this run.
    EXPECT_EQ(operators.count(QLatin1Char('&')), 1 + 24 + 8);
    // Rates are named by their index instead of by key, so their order is part of what the help
    // page receives. Moving a rate within the list changes the meaning of the numbers.
    EXPECT_TRUE(operators.startsWith(QStringLiteral("panel=2&str=1&0=0.5&1=0.5")));
    EXPECT_TRUE(presenter.HelpContext(FitnessPage).startsWith(QStringLiteral("panel=1&pp=0&vp=0&ff=71&sm=1&")));
    // A page number that does not exist gives an empty query and not one with a page but no
    // values.
    EXPECT_EQ(presenter.HelpContext(7), QString());
}

TEST_F(SettingsPresenterTest, HistoryOptionsSetTheThreeSwitches)
{
    // Five choices stand for the meaningful combinations of three switches. Option 4 saves the
    // history and appends optimizations, option 5 saves and appends the history itself.
    // Combinations outside this table are covered by the test on the reported choice.
    const struct {
        int Option;
        bool Save, Append, Optimizations;
    } cases[] = {{1, false, false, false},
                 {2, true, false, false},
                 {3, false, true, false},
                 {4, true, false, true},
                 {5, true, true, false}};
    for (const auto& c : cases) {
        auto run = MakeRun();
        SettingsPresenter presenter;
        presenter.SetRun(run);
        presenter.SelectHistoryOption(c.Option);
        EXPECT_EQ(Stored(run, k::kSaveRunHistory).toBool(), c.Save) << c.Option;
        EXPECT_EQ(Stored(run, k::kAppendToHistory).toBool(), c.Append) << c.Option;
        EXPECT_EQ(Stored(run, k::kAppendOptimizations).toBool(), c.Optimizations) << c.Option;
        // The option is not stored anywhere; it is worked out from the three switches again.
        // Reading it back proves that writing and reading use the same table.
        EXPECT_EQ(presenter.HistoryOption(), c.Option);
    }
}

TEST_F(SettingsPresenterTest, MissingFitnessParametersGetTheirDefaults)
{
    for (const long category : {FunctionFinding, Classification}) {
        // The run is built by hand because the shared builder stores every setting and would leave
        // nothing to add. The reward and the training count are present, and everything else has
        // to come from the upgrade.
        auto run = std::make_shared<FakeRun>();
        run->Category = category;
        run->Params.Put(k::kReward, 7.0, kParamDouble);
        run->Params.Put(k::kTrainSamples, 90LL, kParamLong);
        auto data = std::make_shared<FakeDataSet>();
        // There are 100 records but a stored count of 90. The upgrade cannot tell how these were
        // picked and takes the first ones, which is scheme 1; a count equal to the records would
        // leave no such remainder.
        data->Columns = {std::vector<double>(100, 1.0)};
        run->DataSets[1] = data;
        // The upgrade is called on the class with a bare run, so it needs neither a presenter nor
        // a view and can be applied before a run is shown.
        SettingsPresenter::UpgradeFitnessParameters(run.get());
        EXPECT_DOUBLE_EQ(Stored(run, k::kReward).toDouble(), 7.0) << "a stored value is kept";
        EXPECT_DOUBLE_EQ(Stored(run, k::kPunishment).toDouble(), -2);
        EXPECT_DOUBLE_EQ(Stored(run, k::kInnerMargin).toDouble(), 0.1);
        EXPECT_DOUBLE_EQ(Stored(run, k::kOuterMargin).toDouble(), 0.25);
        EXPECT_EQ(Stored(run, k::kBins).toLongLong(), 30);
        EXPECT_EQ(StoredType(run, k::kBins), kParamLong);
        EXPECT_EQ(Stored(run, k::kTrainRowSelection).toLongLong(), 1) << "90 of 100 records";
        // Without a testing set the key must stay absent, and -1 is the only way to see this,
        // because a missing value would read as 0, which is a valid scheme.
        EXPECT_EQ(StoredType(run, k::kTestRowSelection), -1) << "no testing set";
        // A cost and gain matrix has a meaning for classes, so classification gets gains of 1 and
        // costs of -1. For function finding the keys are added as well, but with 0.
        EXPECT_DOUBLE_EQ(Stored(run, k::kCostGainTP).toDouble(), category == Classification ? 1 : 0);
        EXPECT_DOUBLE_EQ(Stored(run, k::kCostGainFN).toDouble(), category == Classification ? -1 : 0);
        EXPECT_EQ(StoredType(run, k::kMiniBatchMode), kParamBoolean);
    }
}

TEST_F(SettingsPresenterTest, SettingIdsHaveNamesPhrasesAndModelImpact)
{
    // An id without a setting, such as 5 or 17, gives empty texts and no effect on models instead
    // of an error. Id 12 has a name but no phrase, which fits a setting that never has to be asked
    // about.
    const struct {
        int Id;
        const char* Name;
        const char* Phrase;
        bool Affects;
    } cases[] = {
        {0, "Genes", "the Number of Genes", true},
        {1, "Head", "the Head Size", true},
        {2, "Chromosomes", "", false},
        {3, "Embedding Dimension", "the Embedding Dimension", true},
        {4, "Delay Time", "the Delay Time", true},
        {5, "", "", false},
        {9, "Rounding Threshold", "the Rounding Threshold", true},
        {12, "Custom Fitness Function Timeout", "", false},
        {16, "Testing Predictions", "the number of Testing Predictions", true},
        {17, "", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsControlHelper::GetSettingName(c.Id).toStdString(), c.Name);
        EXPECT_EQ(SettingsControlHelper::GetSettingPhrase(c.Id).toStdString(), c.Phrase);
        // This flag and the question before an edit are separate matters. The rounding threshold
        // is said to affect models here, yet a new threshold typed into its box asks nothing, as a
        // later test demands.
        EXPECT_EQ(SettingsControlHelper::AffectsModels(c.Id), c.Affects) << c.Id;
    }
}

TEST_F(SettingsPresenterTest, FitnessListsComeFromTheOneNameTable)
{
    const struct {
        long Category;
        size_t Count;
        // The code that the name "MSE" must have in this category. The -1 for logic synthesis
        // matches no code, so an entry of that name appearing in its list would fail the
        // comparison in the loop.
        long Mse;
    } cases[] = {{FunctionFinding, 50, 5},
                 {TimeSeries, 50, 5},
                 {Classification, 53, 53},
                 {LogicSynthesis, 22, -1},
                 {LogisticRegression, 60, 53}};
    for (const auto& c : cases) {
        const CodedList list = FitnessFunctions(c.Category);
        EXPECT_EQ(list.size(), c.Count) << c.Category;
        // Collecting the codes in a set drops duplicates, so a set smaller than the list reveals a
        // code that occurs twice. Two equal codes would make the selection in the panel ambiguous.
        std::set<long> codes;
        for (const auto& [code, name] : list) {
            EXPECT_FALSE(name.isEmpty()) << code;
            codes.insert(code);
            if (name == QLatin1String("MSE")) {
                EXPECT_EQ(code, c.Mse);
            }
        }
        EXPECT_EQ(codes.size(), list.size()) << "no code twice";
        // Custom closes the list in every category and has the same code 13 everywhere, which lets
        // the custom fitness editor choose it without looking at the category.
        EXPECT_EQ(list.back(), std::make_pair(13L, QStringLiteral("Custom")));
    }
}

// The groups the fitness page shows for a function, with what the run
// answers for the same function.
TEST_F(SettingsPresenterTest, FitnessPageLayoutFollowsTheFitnessTable)
{
    // One table serves all categories, but the groups differ even between related functions: 117
    // compares with a reference model because it measures by RRSE, while 116 measures by RMSE and
    // shows no group at all. The rounding threshold depends on the category, as it appears for
    // classification and logistic regression.
    const struct {
        long Id;
        long Category;
        bool CostGain, Bounds, Increment, Reference, Threshold;
    } cases[] = {
        {23, Classification, true, false, false, false, true},
        {35, LogicSynthesis, true, false, false, false, false},
        {29, FunctionFinding, false, true, false, false, false},
        {86, FunctionFinding, false, true, false, false, false},
        {80, FunctionFinding, false, false, true, false, false},
        {100, FunctionFinding, false, false, true, true, false},
        {8, FunctionFinding, false, false, false, true, false},
        {117, FunctionFinding, false, false, false, true, false},  // hits with RRSE
        {116, FunctionFinding, false, false, false, false, false}, // hits with RMSE
        {5, FunctionFinding, false, false, false, false, false},
        {53, LogisticRegression, false, false, false, false, true},
        {13, Classification, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        const FitnessLayout layout = LayoutFor(c.Id, c.Category);
        EXPECT_EQ(layout.CostGainMatrix, c.CostGain) << c.Id;
        EXPECT_EQ(layout.Bounds, c.Bounds) << c.Id;
        EXPECT_EQ(layout.Increment, c.Increment) << c.Id;
        EXPECT_EQ(layout.ReferenceModel, c.Reference) << c.Id;
        EXPECT_EQ(layout.RoundingThreshold, c.Threshold) << c.Id;
        // The custom group belongs to code 13 alone, so it needs no column of its own in the
        // table.
        EXPECT_EQ(layout.Custom, c.Id == 13) << c.Id;
    }
}

// What the panel shows and enables, for a category, a fitness function and
// a rounding-threshold type; the widget only applies it.
TEST_F(SettingsPresenterTest, PanelLayoutPerCategoryAndFitnessFunction)
{
    namespace f = runfile::fitness;
    // The three threshold types that lead to different boxes: with a user-defined one the
    // threshold can be typed, with the ROC type it is shown but locked, and with the logistic type
    // buckets take its place.
    const auto UserDefined = 0L, Roc = 1L, Logistic = 11L;
    const struct {
        // The flags are listed by position in the rows below, first the parameters of the function
        // and then the threshold group. A new flag has to be added at the same place in every row,
        // since a shifted one still compiles.
        long Category, Fitness, ThresholdType;
        bool Parameters, Precision, Beta, Bins, InnerMargin, OuterMargin, CostGainEnabled;
        bool ThresholdTypeRow, ThresholdTypeEnabled, ThresholdRow, ThresholdEnabled, BucketsRow;
    } cases[] = {
        // Regression: no rounding threshold; parameters by function.
        {FunctionFinding, f::kMSE, Roc, false, false, false, false, false, false, false,
         false, false, false, false, false},
        {FunctionFinding, f::kRelativeErrorWithSR, Roc, true, true, false, false, false, false, false,
         false, false, false, false, false},
        {FunctionFinding, f::kRelativeHitsWithRRSE, Roc, true, true, false, false, false, false, false,
         false, false, false, false, false},
        {TimeSeries, f::kQuantileMSE, Roc, true, false, false, true, false, false, false,
         false, false, false, false, false},
        // Classification: the threshold box takes typing for a user-defined
        // threshold only; the logistic type shows buckets instead.
        {Classification, f::kClassCostGainMatrix, Roc, false, false, false, false, false, false, true,
         true, true, true, false, false},
        {Classification, f::kClassCostGainMatrix, UserDefined, false, false, false, false, false, false, true,
         true, true, true, true, false},
        {Classification, f::kClassFMeasure, Logistic, true, false, true, false, false, false, false,
         true, true, false, false, true},
        {Classification, f::kClassDualMargin, Roc, true, false, false, false, true, true, false,
         true, true, true, false, false},
        {Classification, f::kClassMarginWithPenalty, Roc, true, false, false, false, true, false, false,
         true, true, true, false, false},
        // Functions that fix the threshold at 0 lock the type.
        {Classification, f::kClassMaximumLikelihood, UserDefined, false, false, false, false, false, false, false,
         true, false, true, false, false},
        // Logistic regression always has buckets, never a threshold box.
        {LogisticRegression, f::kLogRegMaximumLikelihood, UserDefined, false, false, false, false, false, false,
         false, true, false, false, false, true},
        // Logic synthesis: no rounding threshold either.
        {LogicSynthesis, f::kLogicFMeasure, UserDefined, true, false, true, false, false, false, false,
         false, false, false, false, false},
    };
    for (const auto& c : cases) {
        auto run = MakeRun(c.Category);
        // Function and threshold type are stored before SetRun, so the layout is the one of a
        // freshly loaded run and not the result of a choice that might have changed other
        // settings.
        run->Params.Put(k::kErrorType, qlonglong(c.Fitness), kParamInteger);
        run->Params.Put(k::kThresholdType, qlonglong(c.ThresholdType), kParamInteger);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        const PanelLayout p = presenter.Layout();
        // Looking up with at() throws for a key the layout does not mention, so a forgotten row
        // fails the test. The index operator would quietly read it as hidden.
        const auto row = [&](const char* key) { return p.Rows.at(QLatin1String(key)); };
        const auto enabled = [&](const char* key) { return p.Enabled.at(QLatin1String(key)); };
        // The failing row is named by its three numbers, because the table has no names and the
        // same function appears with several threshold types.
        const std::string at = std::to_string(c.Category) + "/" + std::to_string(c.Fitness) + "/"
                               + std::to_string(c.ThresholdType);
        EXPECT_EQ(p.FitnessName, foundation::RunHelpersLib::GetFitnessFunctionName(c.Fitness)) << at;
        EXPECT_EQ(p.Parameters, c.Parameters) << at;
        EXPECT_EQ(row(k::kPrecision), c.Precision) << at;
        EXPECT_EQ(row(k::kBetaFMeasure), c.Beta) << at;
        EXPECT_EQ(row(k::kBins), c.Bins) << at;
        EXPECT_EQ(row(k::kInnerMargin), c.InnerMargin) << at;
        EXPECT_EQ(row(k::kOuterMargin), c.OuterMargin) << at;
        // When both margins are shown, the first one needs the word "Inner" to tell it from the
        // other. With a single margin the short caption is used, and also when no margin row is
        // visible.
        EXPECT_EQ(p.InnerMarginCaption, c.OuterMargin ? QStringLiteral("Inner Margin:") : QStringLiteral("Margin:"));
        for (const char* key : {k::kCostGainTP, k::kCostGainTN, k::kCostGainFP, k::kCostGainFN})
            EXPECT_EQ(enabled(key), c.CostGainEnabled) << at << key;
        EXPECT_EQ(row(k::kThresholdType), c.ThresholdTypeRow) << at;
        EXPECT_EQ(enabled(k::kThresholdType), c.ThresholdTypeEnabled) << at;
        EXPECT_EQ(row(k::kThreshold), c.ThresholdRow) << at;
        EXPECT_EQ(enabled(k::kThreshold), c.ThresholdEnabled) << at;
        EXPECT_EQ(row(k::kBuckets), c.BucketsRow) << at;
        EXPECT_EQ(p.Fitness.RoundingThreshold, c.ThresholdTypeRow) << at;
        // Sampling rows by category: a time series has no row selection.
        const bool series = c.Category == TimeSeries;
        // The remaining checks depend on the category alone. In a time series the stored test
        // count is the length of the series itself, which explains the other caption, and the
        // training count is not open to typing.
        EXPECT_EQ(p.TimeSeries, series) << at;
        EXPECT_EQ(row(k::kTrainRowSelection), !series) << at;
        EXPECT_EQ(row(k::kMiniBatchMode), !series) << at;
        EXPECT_EQ(enabled(k::kTrainSamples), !series) << at;
        EXPECT_EQ(p.TestSamplesCaption, series ? QStringLiteral("Records in Time Series:")
                                               : QStringLiteral("Validation/Test Records:"))
            << at;
    }
}

// The rows and switches that follow other values of the page.
TEST_F(SettingsPresenterTest, PanelLayoutFollowsTheValuesOfThePage)
{
    namespace f = runfile::fitness;
    auto run = MakeRun(FunctionFinding);
    // This function compares with a reference model, so the row for that model is shown. The row
    // for the predictor index appears only while the model is the predictor variable, which the
    // next setting chooses.
    run->Params.Put(k::kErrorType, qlonglong(f::kRelativeHitsWithRRSE), kParamInteger);
    run->Params.Put(k::kRelativeSimpleModel, qlonglong(kPredictorVariableModel), kParamLong);
    run->Params.Put(k::kNCuse, false, kParamBoolean);
    run->Params.Put(k::kACIEnabled, true, kParamBoolean);
    run->Params.Put(k::kTrainRowSelection, 8LL, kParamLong); // fixes the count
    SettingsPresenter presenter;
    presenter.SetRun(run);
    PanelLayout p = presenter.Layout();
    EXPECT_TRUE(p.Rows.at(QLatin1String(k::kRelativeSimpleModel)));
    EXPECT_TRUE(p.Rows.at(QLatin1String(k::kPredictorVariableIndex)));
    EXPECT_FALSE(p.Constants);
    for (const char* key : k::kConstantOperatorRates)
        EXPECT_FALSE(p.Enabled.at(QLatin1String(key))) << key;
    EXPECT_FALSE(p.Enabled.at(QLatin1String(k::kNCnumconsts)));
    EXPECT_TRUE(p.Enabled.at(QLatin1String(k::kACICycles)));
    // A locked count is read-only and not disabled: the number worked out by the scheme stays
    // legible, but nothing can be typed.
    EXPECT_TRUE(p.ReadOnly.at(QLatin1String(k::kTrainSamples)));
    // No validation set: its count and scheme take nothing.
    EXPECT_FALSE(p.Enabled.at(QLatin1String(k::kTestSamples)));
    EXPECT_FALSE(p.Enabled.at(QLatin1String(k::kTestRowSelection)));
    // Scheme 8 picks records by position, and mini-batches need a random scheme, so the box is off
    // here and comes on again in the second half.
    EXPECT_FALSE(p.Enabled.at(QLatin1String(k::kMiniBatchMode)));

    run->Params.Put(k::kRelativeSimpleModel, 0LL, kParamLong);
    run->Params.Put(k::kNCuse, true, kParamBoolean);
    run->Params.Put(k::kACIEnabled, false, kParamBoolean);
    run->Params.Put(k::kTrainRowSelection, 2LL, kParamLong); // random: mini-batches allowed
    // An entry for set 2 is enough to open the validation boxes, even though it holds no data. The
    // layout asks whether the run has such a set and not how many records it contains.
    run->DataSets[2] = nullptr;
    // The changes above went straight into the run, so SetRun is called again to make the
    // presenter read them. The layout is then taken anew, because the earlier one is a copy.
    presenter.SetRun(run);
    p = presenter.Layout();
    EXPECT_FALSE(p.Rows.at(QLatin1String(k::kPredictorVariableIndex)));
    EXPECT_TRUE(p.Constants);
    EXPECT_TRUE(p.Enabled.at(QLatin1String(k::kConstantOperatorRates[0])));
    EXPECT_FALSE(p.Enabled.at(QLatin1String(k::kACICycles)));
    EXPECT_FALSE(p.ReadOnly.at(QLatin1String(k::kTrainSamples)));
    EXPECT_TRUE(p.Enabled.at(QLatin1String(k::kTestSamples)));
    EXPECT_TRUE(p.Enabled.at(QLatin1String(k::kTestRowSelection)));
    EXPECT_TRUE(p.Enabled.at(QLatin1String(k::kMiniBatchMode)));
}

// A new time-series window is checked against the records it leaves, then
// handed to the host; a refusal on either side keeps the stored window.
TEST_F(SettingsPresenterTest, TimeSeriesWindowsAreCheckedAndHandedToTheHost)
{
    // A window fits when records are left after taking off the testing predictions and embedding
    // dimension times delay. With 100 records, 1 prediction and a delay of 1, dimension 5 leaves
    // 94 and is taken, while 99 leaves none. In the second row the presenter agrees but the host
    // does not, and the old window stays without a message from the presenter.
    const struct {
        const char* Key;
        const char* Typed;
        bool HostAccepts;
        bool Taken;
        bool Informed;
        // The default lets most rows leave out the length. The delay row shortens the series to 11
        // records, because the delay is capped at 10 and could not use up a longer series at
        // dimension 1.
        qlonglong Series = 100; // records in the series
    } cases[] = {
        {k::kTsEmbeddDim, "5", true, true, false},    {k::kTsEmbeddDim, "5", false, false, false},
        {k::kTsEmbeddDim, "99", true, false, true}, // 100 - 1 - 99 x 1 leaves no window
        {k::kTsDelayTime, "10", true, false, true, 11}, // 11 - 1 - 1 x 10 leaves no window
        {k::kTsTestSamples, "10", true, true, false},
    };
    for (const auto& c : cases) {
        auto run = MakeRun(TimeSeries);
        // The length of the series is stored under the key of the test records. It is set before
        // SetRun so that the window check finds it.
        run->Params.Put(k::kTestSamples, c.Series, kParamLong);
        SettingsPresenter presenter;
        settingstest::RecordingSettingsView view;
        view.HostAccepts = c.HostAccepts;
        presenter.SetView(&view);
        const std::vector<long>& handed = view.Handed;
        const QString& informed = view.Informed;
        presenter.SetRun(run);
        EXPECT_EQ(presenter.Edit(QLatin1String(c.Key), QLatin1String(c.Typed)), c.Taken) << c.Key << c.Typed;
        EXPECT_EQ(Stored(run, c.Key).toString(), c.Taken ? QLatin1String(c.Typed) : QStringLiteral("1"))
            << c.Key << c.Typed;
        EXPECT_EQ(!informed.isEmpty(), c.Informed) << c.Key << c.Typed;
        // A window is either refused with a message or handed to the host. Handing over a window
        // that was already refused would make the host rebuild its records for nothing.
        EXPECT_EQ(handed.empty(), c.Informed) << c.Key << c.Typed;
    }
}

// The custom fitness script is kept also by a run that never had one.
TEST_F(SettingsPresenterTest, TheCustomFitnessScriptIsStoredInARunWithoutItsKeys)
{
    auto run = MakeRun();
    SettingsPresenter presenter;
    presenter.SetRun(run);
    // The four values are stored together or not at all, which the second half checks with an
    // invalid timeout.
    SettingsPresenter::CustomFitness custom;
    custom.Script = QStringLiteral("function fitness(t, m) { return 1; }");
    custom.TrainMaxFitness = 500;
    custom.TestMaxFitness = 250;
    custom.TimeoutMs = 40;
    ASSERT_TRUE(presenter.StoreCustomFitness(custom));
    EXPECT_EQ(Stored(run, k::kCustomFitnessFunction).toString(), custom.Script);
    // The type is checked as well, because the key was not in the run before and there was no
    // earlier entry to take the type from.
    EXPECT_EQ(StoredType(run, k::kCustomFitnessFunction), 8);
    EXPECT_DOUBLE_EQ(Stored(run, k::kCFFTestMaxFitness).toDouble(), 250);
    EXPECT_EQ(Stored(run, k::kCFFTimeout).toLongLong(), 40);
    EXPECT_EQ(presenter.CurrentCustomFitness().Script, custom.Script);

    // A timeout of 0 is refused. The script is changed along with it to show that the valid part
    // of a refused set is not stored either.
    custom.TimeoutMs = 0;
    custom.Script = QStringLiteral("other");
    EXPECT_FALSE(presenter.StoreCustomFitness(custom));
    EXPECT_EQ(Stored(run, k::kCustomFitnessFunction).toString(),
              QStringLiteral("function fitness(t, m) { return 1; }"));
}

TEST_F(SettingsPresenterTest, NumbersAreShownInTheUsersLocaleAndReadInEitherForm)
{
    // The sums are chosen for their binary rounding: 190.2 + 95.1 is a little less than 285.3 and
    // 0.1 * 3 a little more than 0.3. Both must be shown without the trailing digits. Very small
    // values appear as plain decimals, very large ones with an exponent.
    const struct {
        double Value;
        const char* Point;
        const char* Comma;
    } shown[] = {{0, "0", "0"},         {0.000085, "0.000085", "0,000085"}, {0.0026, "0.0026", "0,0026"},
                 {-10, "-10", "-10"},   {1e300, "1E+300", "1E+300"},        {-1e300, "-1E+300", "-1E+300"},
                 {12.5, "12.5", "12,5"},   {190.2 + 95.1, "285.3", "285,3"},   {0.1 * 3, "0.3", "0,3"}};
    for (const auto& c : shown) {
        EXPECT_EQ(SettingsPresenter::FormatNumber(c.Value).toStdString(), c.Point);
        double back = 0;
        ASSERT_TRUE(SettingsPresenter::ParseNumber(QLatin1String(c.Point), back)) << c.Point;
        // The comparison allows for the last few bits, since the shown text drops the rounding
        // noise that the computed value still has.
        EXPECT_DOUBLE_EQ(back, c.Value);
    }
    // This object replaces the locale of the fixture until the end of the test. The loop is
    // repeated under it, so that the same values are formatted and read back with a decimal comma.
    ScopedUserLocale comma{ScopedUserLocale::CommaDecimal()};
    for (const auto& c : shown) {
        EXPECT_EQ(SettingsPresenter::FormatNumber(c.Value).toStdString(), c.Comma);
        double back = 0;
        ASSERT_TRUE(SettingsPresenter::ParseNumber(QLatin1String(c.Comma), back)) << c.Comma;
        EXPECT_DOUBLE_EQ(back, c.Value);
    }
    double typed = 0;
    // The comma locale is still active here. The exponent form has no decimal sign and must be
    // read under it as well.
    EXPECT_TRUE(SettingsPresenter::ParseNumber(QStringLiteral("1E-3"), typed));
    EXPECT_DOUBLE_EQ(typed, 0.001);
}

namespace {

// A training set of `rows` records: `inputs` input columns and a target
// whose first `ones` records hold 1 and the others 0 (or, for a
// regression, the values from `low` up in steps of 1).
class TrainingSet : public FakeDataSet {
public:
    // The number of records in the smaller class is simply set by the test and not counted from
    // the target. The balanced sampling schemes build on it: they take twice this number of
    // records.
    long GetTargetMinorityClassCount() const override { return Minority; }
    long Minority = 0;
};

// The target may be left out and is then all zeros. A target that is given should hold `rows`
// values, as its length is not compared with the other columns.
std::shared_ptr<TrainingSet> AddTrainingSet(const std::shared_ptr<FakeRun>& run, int rows, int inputs,
                                            std::vector<double> target = {})
{
    auto data = std::make_shared<TrainingSet>();
    for (int i = 0; i < inputs; ++i)
        data->Columns.push_back(std::vector<double>(static_cast<size_t>(rows), 0.5));
    if (target.empty())
        target.assign(static_cast<size_t>(rows), 0.0);
    // The target is the last column, after the inputs. The number of terminals counts the inputs
    // alone and must not include it.
    data->Columns.push_back(target);
    data->Terminals = inputs;
    run->DataSets[1] = data;
    // The stored training count is kept equal to the records of the set, so that defaults derived
    // from either agree. A test that wants another count stores it afterwards.
    run->Params.Put(k::kTrainSamples, static_cast<qlonglong>(rows), kParamLong);
    // The set is shared with the run, so a caller can still change it through the returned
    // pointer, as the sampling test does with the minority count.
    return data;
}

std::vector<double> Classes(int rows, int ones)
{
    std::vector<double> target(static_cast<size_t>(rows), 0.0);
    // The filled part is not checked against the length, so `ones` must lie between 0 and `rows`.
    // Classes(100, 30) gives 30 ones followed by 70 zeros.
    std::fill(target.begin(), target.begin() + ones, 1.0);
    return target;
}

QString Shown(const SettingsPresenter& presenter, const char* key) { return presenter.Text(QLatin1String(key)); }

} // namespace

// Choosing a fitness function fills the groups it brings into use with
// defaults from the training data; the groups in use keep their values.
TEST_F(SettingsPresenterTest, AFitnessChangeWritesTheDefaultsOfTheGroupsItBringsIn)
{
    // How some results come about: a regression target from 2 to 10 spans 8, and half of that on
    // either side gives bounds of -2 and 14. Whole-number bounds are rounded outwards, from 2.5
    // and 9.2 to 2 and 10. If both bounds come out as 0, the upper one becomes 1. With 100
    // records, the quantile functions get 33 bins.
    const struct {
        const char* Name;
        long Category;
        int Inputs;
        // The cost and gain defaults weigh each class by the share of the other one. With 30 ones
        // in 100 records a true positive earns 0.7 and a true negative 0.3, and the costs are the
        // same numbers below zero. With 2 ones in 8 records the gain is 0.75.
        std::vector<double> Target; // empty: 100 zeros
        long From;
        long To;
        // Values that a function does not bring in keep the 0.5 of the shared run. This is why the
        // outer margin of the function with a penalty and the lower bound of the custom logic
        // function are expected as 0.5.
        std::vector<std::pair<const char*, const char*>> Expected;
    } cases[] = {
        {"selection range",
         FunctionFinding,
         3,
         {2, 4, 6, 12},
         5,
         0,
         {{k::kSelectionRange, "10"}, {k::kPrecision, "0.1"}}},
        {"absolute error: from the target's range",
         FunctionFinding,
         3,
         {2, 4, 6, 12},
         5,
         2,
         {{k::kSelectionRange, "1"}, {k::kPrecision, "0.1"}, {k::kReward, "1"}, {k::kPunishment, "-2"}}},
        {"absolute hits", FunctionFinding, 3, {2, 4, 6, 12}, 5, 3, {{k::kPrecision, "2"}, {k::kPunishment, "-2"}}},
        {"hits", FunctionFinding, 3, {}, 5, 1, {{k::kPrecision, "25"}, {k::kReward, "1"}, {k::kPunishment, "-2"}}},
        {"dual margin, few inputs",
         Classification,
         5,
         {},
         53,
         24,
         {{k::kInnerMargin, "0.1"}, {k::kOuterMargin, "0.25"}}},
        {"dual margin, many inputs",
         Classification,
         25,
         {},
         53,
         24,
         {{k::kInnerMargin, "3"}, {k::kOuterMargin, "7.5"}}},
        {"margin with penalty", Classification, 25, {}, 53, 25, {{k::kInnerMargin, "3"}, {k::kOuterMargin, "0.5"}}},
        {"bounds of a regression",
         FunctionFinding,
         3,
         {2, 4, 6, 10},
         5,
         29,
         {{k::kLowerBound, "-2"}, {k::kUpperBound, "14"}}},
        {"whole-number bounds",
         FunctionFinding,
         3,
         {2.5, 4, 6, 9.2},
         5,
         128,
         {{k::kLowerBound, "2"}, {k::kUpperBound, "10"}}},
        {"bounds of a classification",
         LogisticRegression,
         3,
         {},
         53,
         27,
         {{k::kLowerBound, "-100"}, {k::kUpperBound, "100"}}},
        {"two zero bounds leave room",
         FunctionFinding,
         3,
         {0, 0, 0},
         5,
         29,
         {{k::kLowerBound, "0"}, {k::kUpperBound, "1"}}},
        {"quantiles: a third of the records", FunctionFinding, 3, {}, 5, 87, {{k::kBins, "33"}}},
        {"weighted increment", FunctionFinding, 3, {}, 5, 80, {{k::kIncrement, "1"}}},
        {"trends punish by ten", FunctionFinding, 3, {}, 5, 79, {{k::kReward, "1"}, {k::kPunishment, "-10"}}},
        {"a fixed threshold", Classification, 3, {}, 53, 112, {{k::kThreshold, "0"}, {k::kThresholdType, "0"}}},
        {"beta", Classification, 3, {}, 53, 122, {{k::kBetaFMeasure, "1"}}},
        {"cost/gain from the class shares",
         Classification,
         3,
         Classes(100, 30),
         53,
         23,
         {{k::kCostGainTP, "0.7"}, {k::kCostGainTN, "0.3"}, {k::kCostGainFP, "-0.3"}, {k::kCostGainFN, "-0.7"}}},
        {"custom of a logic run: the matrix only",
         LogicSynthesis,
         3,
         Classes(8, 2),
         34,
         13,
         {{k::kCostGainTP, "0.75"}, {k::kCostGainFN, "-0.75"}, {k::kLowerBound, "0.5"}}},
    };
    for (const auto& c : cases) {
        auto run = MakeRun(c.Category);
        AddTrainingSet(run, c.Target.empty() ? 100 : static_cast<int>(c.Target.size()), c.Inputs, c.Target);
        // The starting function matters, because groups it has in use are kept. Function 5, for
        // one, sets no keep flag, so whatever the new function needs must be filled with defaults.
        run->Params.Put(k::kErrorType, static_cast<qlonglong>(c.From), kParamInteger);
        // Scheme 0 takes all records, so the class shares are those of the whole set. With a
        // balanced scheme the matrix would come out as plain ones.
        run->Params.Put(k::kTrainRowSelection, 0LL, kParamInteger);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        // A choice outside the category's list would be refused and leave old values behind, so
        // the row stops here instead of reporting each value as wrong.
        ASSERT_TRUE(presenter.SelectCode(QLatin1String(k::kErrorType), c.To)) << c.Name;
        for (const auto& [key, value] : c.Expected) {
            EXPECT_EQ(Shown(presenter, key).toStdString(), value) << c.Name << " " << key;
            double stored = 0;
            ASSERT_TRUE(SettingsPresenter::ParseNumber(Stored(run, key).toString(), stored)) << c.Name << key;
            EXPECT_DOUBLE_EQ(stored, QString::fromLatin1(value).toDouble()) << c.Name << " " << key;
        }
    }
}

// Time series: the punishment, increment and bins follow the records and
// the embedding.
TEST_F(SettingsPresenterTest, TimeSeriesDefaultsFollowTheRecordsAndTheEmbedding)
{
    // The same functions have other defaults than in a regression. Function 80 gets an increment
    // of 1 there and of 40 here, which equals the number of records, and the punishment of 103 is
    // the same number below zero.
    const struct {
        long To;
        const char* Key;
        const char* Value;
    } cases[] = {{87, k::kBins, "55"}, {80, k::kIncrement, "40"}, {103, k::kPunishment, "-40"}};
    for (const auto& c : cases) {
        auto run = MakeRun(TimeSeries);
        AddTrainingSet(run, 40, 4);
        // The embedding dimension is set to the number of inputs, as the inputs of a time series
        // are the values in its window.
        run->Params.Put(k::kTsEmbeddDim, 4LL, kParamLong);
        run->Params.Put(k::kErrorType, 5LL, kParamInteger);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        presenter.SelectCode(QLatin1String(k::kErrorType), c.To);
        EXPECT_EQ(Shown(presenter, c.Key).toStdString(), c.Value) << c.To;
    }
}

// The keep flags: what the layout of a function sets, and what an edit of a
// box sets; a flag keeps its group through the next change of function.
TEST_F(SettingsPresenterTest, KeepFlagsFollowTheLayoutAndTheEdits)
{
    // The flags do not mirror the boxes shown. Function 29 shows bounds and no matrix, yet the
    // matrix is kept as well, and function 116 keeps nothing although it is one of the hits
    // functions. What is kept decides which values survive the next change of function.
    const struct {
        long Category;
        long Fitness;
        std::vector<KeepFlag> Kept;
    } layouts[] = {
        {Classification, 23, {KeepCostGain}},
        {FunctionFinding, 29, {KeepCostGain, KeepBounds}},
        {FunctionFinding, 80, {KeepIncrement}},
        {FunctionFinding, 1, {KeepHits}},
        {FunctionFinding, 116, {}},
        {FunctionFinding, 86, {KeepCostGain, KeepBounds, KeepReward}},
        {LogicSynthesis, 34, {KeepReward}},
        {Classification, 122, {KeepBeta}},
        {FunctionFinding, 87, {}},
        {FunctionFinding, 5, {}},
    };
    for (const auto& c : layouts) {
        auto run = MakeRun(c.Category);
        run->Params.Put(k::kErrorType, static_cast<qlonglong>(c.Fitness), kParamInteger);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        // All flags are compared and not just the expected ones, so a flag set by mistake fails
        // too.
        for (int flag = 0; flag < KeepFlagCount; ++flag) {
            const bool expected = std::find(c.Kept.begin(), c.Kept.end(), flag) != c.Kept.end();
            EXPECT_EQ(presenter.Kept(static_cast<KeepFlag>(flag)), expected) << c.Fitness << " flag " << flag;
        }
    }
    // One edit can set several flags, because the same box serves several groups: reward and
    // punishment belong both to the reward group and to the hits group. The inner margin sets the
    // flag of the cost and gain matrix. An edit outside the fitness page sets none.
    const struct {
        const char* Key;
        std::vector<KeepFlag> Kept;
    } edits[] = {
        {k::kCostGainTP, {KeepCostGain}},
        {k::kInnerMargin, {KeepCostGain}},
        {k::kUpperBound, {KeepBounds}},
        {k::kReward, {KeepReward, KeepHits}},
        {k::kPunishment, {KeepReward, KeepHits}},
        {k::kPrecision, {KeepSelectionRange, KeepHits}},
        {k::kSelectionRange, {KeepSelectionRange, KeepHits}},
        {k::kIncrement, {KeepIncrement}},
        {k::kBins, {KeepBins}},
        {k::kBetaFMeasure, {KeepBeta}},
        {k::kChromosomes, {}},
    };
    for (const auto& e : edits) {
        auto run = MakeRun(FunctionFinding);
        // Function 5 leaves every flag clear, as the table above shows, so any flag found set
        // after the edit comes from the edit.
        run->Params.Put(k::kErrorType, 5LL, kParamInteger);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        // The 7 is acceptable to each of these boxes. For the punishment it is stored as -7, but
        // the flag depends on the box and not on the number.
        presenter.Edit(QLatin1String(e.Key), QStringLiteral("7"));
        for (int flag = 0; flag < KeepFlagCount; ++flag) {
            const bool expected = std::find(e.Kept.begin(), e.Kept.end(), flag) != e.Kept.end();
            EXPECT_EQ(presenter.Kept(static_cast<KeepFlag>(flag)), expected) << e.Key << " flag " << flag;
        }
    }
}

TEST_F(SettingsPresenterTest, HitsValuesInUseSurviveTheNextFunction)
{
    auto run = MakeRun(FunctionFinding);
    AddTrainingSet(run, 100, 3);
    // Function 1 is loaded with the hits group in use, which sets its keep flag. The values typed
    // next therefore survive the change to 116.
    run->Params.Put(k::kErrorType, 1LL, kParamInteger);
    SettingsPresenter presenter;
    presenter.SetRun(run);
    presenter.Edit(QLatin1String(k::kPrecision), QStringLiteral("12"));
    presenter.Edit(QLatin1String(k::kReward), QStringLiteral("3"));
    // 1 -> 116: the hits group was in use and keeps the user's values.
    presenter.SelectCode(QLatin1String(k::kErrorType), 116);
    EXPECT_EQ(Shown(presenter, k::kPrecision), QStringLiteral("12"));
    EXPECT_EQ(Shown(presenter, k::kReward), QStringLiteral("3"));
    // 116 -> 1 with no edit since: the defaults come back.
    presenter.SelectCode(QLatin1String(k::kErrorType), 1);
    EXPECT_EQ(Shown(presenter, k::kPrecision), QStringLiteral("25"));
    EXPECT_EQ(Shown(presenter, k::kReward), QStringLiteral("1"));
    // 1 -> 116 -> (edit) -> 1: the edit keeps the group.
    presenter.SelectCode(QLatin1String(k::kErrorType), 116);
    // An edit of one box keeps the whole group. The precision was not touched here and stays at
    // 25, which is the value it had and happens to be the default as well.
    presenter.Edit(QLatin1String(k::kPunishment), QStringLiteral("-6"));
    presenter.SelectCode(QLatin1String(k::kErrorType), 1);
    EXPECT_EQ(Shown(presenter, k::kPunishment), QStringLiteral("-6"));
    EXPECT_EQ(Shown(presenter, k::kPrecision), QStringLiteral("25"));
    EXPECT_DOUBLE_EQ(Stored(run, k::kPunishment).toDouble(), -6);
}

TEST_F(SettingsPresenterTest, TheDefaultButtonAndTheMatrixRecalculationOverrideTheKeepFlags)
{
    auto run = MakeRun(Classification);
    // With 20 ones in 100 records the gains are 0.8 for a true positive and 0.2 for a true
    // negative, and the costs are -0.2 and -0.8.
    AddTrainingSet(run, 100, 3, Classes(100, 20));
    run->Params.Put(k::kErrorType, 23LL, kParamInteger);
    run->Params.Put(k::kWithParsimony, true, kParamBoolean);
    // All records are used at first, so the weights follow the class shares. The last part of the
    // test switches to a balanced sample to show the difference.
    run->Params.Put(k::kTrainRowSelection, 0LL, kParamInteger);
    SettingsPresenter presenter;
    presenter.SetRun(run);
    presenter.Edit(QLatin1String(k::kCostGainTP), QStringLiteral("4"));
    presenter.Edit(QLatin1String(k::kParsimonyPressureRate), QStringLiteral("0.5"));
    // The edits above marked the matrix as in use, and a change of function would keep the 4. The
    // recalculation is an explicit wish of the user and overrides that, but it is limited to the
    // matrix and leaves the pressure rate at 0.5.
    presenter.RecalculateConfusionMatrixCost();
    EXPECT_EQ(Shown(presenter, k::kCostGainTP), QStringLiteral("0.8"));
    EXPECT_EQ(Shown(presenter, k::kCostGainFN), QStringLiteral("-0.8"));
    EXPECT_EQ(Shown(presenter, k::kParsimonyPressureRate), QStringLiteral("0.5")) << "rates stay";

    presenter.Edit(QLatin1String(k::kCostGainTN), QStringLiteral("9"));
    // The default button goes further than the recalculation: it also resets the parsimony
    // pressure rate, here from 0.5 to 0.15.
    presenter.RestoreFitnessDefaults();
    EXPECT_EQ(Shown(presenter, k::kCostGainTN), QStringLiteral("0.2"));
    EXPECT_EQ(Shown(presenter, k::kParsimonyPressureRate), QStringLiteral("0.15"));
    EXPECT_DOUBLE_EQ(Stored(run, k::kParsimonyPressureRate).toDouble(), 0.15);
    EXPECT_TRUE(presenter.Kept(KeepCostGain)) << "the written defaults are in use";

    // A balanced sample needs no weights.
    presenter.SelectCode(QLatin1String(k::kTrainRowSelection), 4);
    presenter.RecalculateConfusionMatrixCost();
    EXPECT_EQ(Shown(presenter, k::kCostGainTP), QStringLiteral("1"));
    EXPECT_EQ(Shown(presenter, k::kCostGainFP), QStringLiteral("-1"));
}

// A punishment and a cost are never positive; an unreadable one falls back.
TEST_F(SettingsPresenterTest, PunishmentAndCostsKeepTheirSign)
{
    // A positive cost or punishment is taken as its negative, so 5 becomes -5. A gain is treated
    // differently: -2 for a true positive is raised to 0, not turned into 2. Unreadable texts fall
    // back to -2 for the punishment and a false negative, but to -1 for a false positive.
    const struct {
        const char* Key;
        const char* Typed;
        const char* Shown;
    } cases[] = {
        {k::kPunishment, "5", "-5"}, {k::kPunishment, "-3", "-3"}, {k::kCostGainFP, "0.25", "-0.25"},
        {k::kCostGainFN, "2", "-2"}, {k::kCostGainFN, "x", "-2"},  {k::kCostGainFP, "", "-1"},
        {k::kPunishment, "-", "-2"}, {k::kCostGainTP, "-2", "0"},  {k::kPunishment, "0", "0"},
    };
    for (const auto& c : cases) {
        auto run = MakeRun();
        SettingsPresenter presenter;
        presenter.SetRun(run);
        presenter.Edit(QLatin1String(c.Key), QLatin1String(c.Typed));
        EXPECT_EQ(Shown(presenter, c.Key).toStdString(), c.Shown) << c.Key << " " << c.Typed;
        EXPECT_DOUBLE_EQ(Stored(run, c.Key).toDouble(), QString::fromLatin1(c.Shown).toDouble()) << c.Key;
    }
}

// Bins stay within ten per record; buckets within Sturges' rule.
TEST_F(SettingsPresenterTest, BinsAndBucketsAreCappedByTheRecords)
{
    // For bins the limit with 100 records is 10 * 100 = 1000. For buckets it is 80 with 100
    // records, ten times the 8 that Sturges' rule gives, and with 20 records it is the number of
    // records itself. Below the limit the typed number stands, down to a minimum of 2 buckets.
    const struct {
        int Records;
        const char* Key;
        const char* Typed;
        const char* Shown;
    } cases[] = {
        {100, k::kBins, "5000", "1000"}, {100, k::kBins, "999", "999"}, {100, k::kBuckets, "500", "80"},
        {20, k::kBuckets, "500", "20"},  {100, k::kBuckets, "1", "2"},  {100, k::kBuckets, "12", "12"},
    };
    for (const auto& c : cases) {
        // Logistic regression is used because its panel has the bucket row. The limits come from
        // the records of the training set added next.
        auto run = MakeRun(LogisticRegression);
        AddTrainingSet(run, c.Records, 3);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        presenter.Edit(QLatin1String(c.Key), QLatin1String(c.Typed));
        EXPECT_EQ(Shown(presenter, c.Key).toStdString(), c.Shown) << c.Records << " " << c.Key << " " << c.Typed;
    }
}

TEST_F(SettingsPresenterTest, TheBucketCountFollowsTheTrainingRecords)
{
    auto run = MakeRun(LogisticRegression);
    AddTrainingSet(run, 300, 3);
    // A stored 0 stands for a count that was never worked out, and loading the run fills it in. By
    // Sturges' rule, 1 + log2(300) is about 9.2, which is rounded up to 10.
    run->Params.Put(k::kBuckets, 0LL, kParamLong);
    // Scheme 2 lets the count be typed, so that the edit below really changes the number of
    // records from 300 to 100.
    run->Params.Put(k::kTrainRowSelection, 2LL, kParamInteger);
    SettingsPresenter presenter;
    presenter.SetRun(run);
    EXPECT_EQ(Stored(run, k::kBuckets).toLongLong(), 10) << "a stored 0 is worked out: 300 records";
    presenter.Edit(QLatin1String(k::kTrainSamples), QStringLiteral("100"));
    // With 100 records 1 + log2(100) is about 7.6, rounded up to 8. The bucket count is renewed by
    // an edit of another box, so both values have to be stored in the same step.
    EXPECT_EQ(Stored(run, k::kBuckets).toLongLong(), 8);
    presenter.SelectCode(QLatin1String(k::kTrainRowSelection), 0);
    EXPECT_EQ(Stored(run, k::kBuckets).toLongLong(), 10);
}

// Each row-selection scheme fixes or bounds the record count of its set.
TEST_F(SettingsPresenterTest, SamplingRulesPerScheme)
{
    // A row either types a count or chooses a scheme. Odd and even split 7 records into 4 and 3,
    // half of 7 is 3, and with a single record each of them still gives 1. The balanced schemes
    // take twice the minority class, so 30 gives 60 even when 80 is typed.
    const struct {
        const char* Name;
        bool Validation;
        int Rows;
        long Minority;
        long Scheme; // stored before
        long Chosen; // -1: the count is typed instead
        const char* Typed;
        // The smallest count depends on the set: training needs 2 records, while a balanced
        // validation set may go down to 1. An emptied box or a text that is no number leads to the
        // same minimum.
        long Count; // afterwards
        // Typing can change the scheme. A count of its own contradicts "all records", so scheme 0
        // becomes random, and "top n" with n equal to all records becomes 0. The random change
        // happens even when the count was capped to the full 50.
        long SchemeAfter;
    } cases[] = {
        {"random, too few", false, 50, 0, 2, -1, "0", 2, 2},
        {"random, emptied", false, 50, 0, 2, -1, "", 2, 2},
        {"random, no number", false, 50, 0, 2, -1, "x", 2, 2},
        {"balanced validation, emptied", true, 50, 0, 4, -1, "", 1, 4},
        {"balanced validation, too few", true, 50, 0, 4, -1, "0", 1, 4},
        {"balanced training, too few", false, 50, 0, 4, -1, "1", 2, 4},
        {"a count of its own is random", false, 50, 0, 0, -1, "30", 30, 2},
        {"capped, then random", false, 50, 0, 0, -1, "500", 50, 2},
        {"top n of all records is all", false, 50, 0, 1, -1, "50", 50, 0},
        {"bottom n", false, 50, 0, 6, -1, "20", 20, 6},
        {"balanced shuffled typed", false, 100, 30, 5, -1, "80", 60, 5},
        {"balanced shuffled chosen", false, 100, 30, 2, 5, nullptr, 60, 5},
        {"all", false, 37, 0, 2, 0, nullptr, 37, 0},
        {"odd of 7", false, 7, 0, 0, 7, nullptr, 4, 7},
        {"even of 7", false, 7, 0, 0, 8, nullptr, 3, 8},
        {"odd of 8", false, 8, 0, 0, 7, nullptr, 4, 7},
        {"even of 8", false, 8, 0, 0, 8, nullptr, 4, 8},
        {"odd of 1", false, 1, 0, 0, 7, nullptr, 1, 7},
        {"even of 1", false, 1, 0, 0, 8, nullptr, 1, 8},
        {"top half", false, 7, 0, 0, 10, nullptr, 3, 10},
        {"bottom half of 1", false, 1, 0, 0, 9, nullptr, 1, 9},
        {"a locked count stays", false, 9, 0, 7, -1, "2", 5, 7},
    };
    for (const auto& c : cases) {
        auto run = MakeRun(Classification);
        auto data = AddTrainingSet(run, c.Rows, 2);
        // The minority count is set through the pointer the helper returned, before SetRun. Rows
        // that do not use a balanced count leave it at 0.
        data->Minority = c.Minority;
        const char* countKey = k::kTrainSamples;
        const char* schemeKey = k::kTrainRowSelection;
        // The validation rows run the same rules on set 2. They differ in the pair of keys, in the
        // number reported to the view and in the minimum count.
        if (c.Validation) {
            auto validation = std::make_shared<TrainingSet>();
            validation->Columns = {std::vector<double>(static_cast<size_t>(c.Rows), 0.0)};
            run->DataSets[2] = validation;
            countKey = k::kTestSamples;
            schemeKey = k::kTestRowSelection;
        }
        // The stored 80 differs from every expected count, so an unchanged value cannot pass for a
        // correct one.
        run->Params.Put(countKey, 80LL, kParamLong);
        run->Params.Put(schemeKey, static_cast<qlonglong>(c.Scheme), kParamInteger);
        SettingsPresenter presenter;
        settingstest::RecordingSettingsView view;
        presenter.SetView(&view);
        const std::vector<std::pair<int, long>>& samples = view.Samples;
        const int& schemes = view.Schemes;
        presenter.SetRun(run);
        // Loading the run may already have saved something. The list is emptied so that the check
        // below counts what the choice of scheme causes.
        run->Saves.clear();
        if (c.Chosen >= 0) {
            ASSERT_TRUE(presenter.SelectCode(QLatin1String(schemeKey), c.Chosen)) << c.Name;
            EXPECT_EQ(schemes, 1) << c.Name;
            EXPECT_EQ(run->Saves.size(), 1u) << c.Name << ": the working file is written";
        } else {
            presenter.Edit(QLatin1String(countKey), QLatin1String(c.Typed));
            ASSERT_EQ(samples.size(), 1u) << c.Name;
            // The view is told the number of the set and the corrected count, not the typed one,
            // so the host never works with 500 records out of 50. The check above demands that it
            // is told once.
            EXPECT_EQ(samples.front(), std::make_pair(c.Validation ? 2 : 1, c.Count)) << c.Name;
        }
        EXPECT_EQ(Stored(run, countKey).toLongLong(), c.Count) << c.Name;
        EXPECT_EQ(Stored(run, schemeKey).toLongLong(), c.SchemeAfter) << c.Name;
        // Schemes 7 to 10 pick odd, even, top half or bottom half, which determines the count
        // completely. The box is locked for these, while the balanced schemes keep it open.
        EXPECT_EQ(presenter.SamplesLocked(c.Validation ? 2 : 1), c.SchemeAfter >= 7 && c.SchemeAfter <= 10) << c.Name;
    }
}

TEST_F(SettingsPresenterTest, SchemesAreOfferedPerCategory)
{
    // The codes are taken out in list order, because the order in which the schemes are offered is
    // part of the check.
    const auto codes = [](long category) {
        std::vector<long> list;
        for (const auto& [code, text] : RowSelectionSchemes(category))
            list.push_back(code);
        return list;
    };
    const std::vector<long> all = {0, 1, 6, 10, 9, 7, 8, 2, 3, 4, 5};
    EXPECT_EQ(codes(Classification), all);
    EXPECT_EQ(codes(LogicSynthesis), all);
    EXPECT_EQ(codes(LogisticRegression), all);
    // The shorter lists are the beginning of the full one. The balanced schemes 4 and 5 at the end
    // need classes and drop out for function finding; a time series also loses the random schemes
    // 2 and 3, since its records have an order. Reordering the full list would break these ranges.
    EXPECT_EQ(codes(FunctionFinding), std::vector<long>(all.begin(), all.begin() + 9));
    EXPECT_EQ(codes(TimeSeries), std::vector<long>(all.begin(), all.begin() + 7));
    auto run = MakeRun(TimeSeries);
    SettingsPresenter presenter;
    presenter.SetRun(run);
    EXPECT_FALSE(presenter.SelectCode(QLatin1String(k::kTrainRowSelection), 2)) << "no random order in a series";
}

// Mini-batches take their records at random: any other scheme clears them.
TEST_F(SettingsPresenterTest, MiniBatchesGoWithTheRandomSchemesOnly)
{
    auto run = MakeRun(Classification);
    AddTrainingSet(run, 50, 2);
    run->Params.Put(k::kTrainRowSelection, 2LL, kParamInteger);
    // Mini-batches are stored as on together with a random scheme, a valid pair that loading must
    // leave alone.
    run->Params.Put(k::kMiniBatchMode, true, kParamBoolean);
    SettingsPresenter presenter;
    presenter.SetRun(run);
    EXPECT_TRUE(presenter.Checked(QLatin1String(k::kMiniBatchMode)));
    // Scheme 1 takes the first records, so the switch is cleared in the panel and in the run.
    // Leaving it stored would bring back an invalid pair the next time the run is loaded.
    presenter.SelectCode(QLatin1String(k::kTrainRowSelection), 1);
    EXPECT_FALSE(presenter.Checked(QLatin1String(k::kMiniBatchMode)));
    EXPECT_FALSE(Stored(run, k::kMiniBatchMode).toBool());
    // The switch is refused while the scheme does not allow it. The later scheme 5 is balanced but
    // shuffled and allows it again, yet the user has to set the switch anew.
    EXPECT_FALSE(presenter.SetChecked(QLatin1String(k::kMiniBatchMode), true));
    presenter.SelectCode(QLatin1String(k::kTrainRowSelection), 5);
    EXPECT_TRUE(presenter.SetChecked(QLatin1String(k::kMiniBatchMode), true));
    EXPECT_TRUE(Stored(run, k::kMiniBatchMode).toBool());
}

// What each box takes while the user types.
TEST_F(SettingsPresenterTest, EachBoxFiltersTheKeysItTakes)
{
    // Each character is tested by itself, without regard to what is in the box. The filter keeps
    // out keys that could never be part of a value, while texts such as "1E" or "--1" still get
    // through and are dealt with by Edit. A leading minus is let through only where a negative
    // number makes sense.
    const struct {
        const char* Key;
        const char* Passes;
        const char* Refused;
    } cases[] = {
        {k::kGenes, "0129", "-+.eE a"},  {k::kTsEmbeddDim, "7", "-"},   {k::kMiniBatchModePeriod, "5", "-."},
        {k::kTrainSamples, "5", "-.e"},  {k::kBins, "3", ".-"},         {k::kThreshold, "1.-+eE", "a,"},
        {k::kPunishment, "2.-+eE", "x"}, {k::kLowerBound, "-1e+", "q"}, {k::kCostGainFP, "-+.5", "eE"},
        {k::kCostGainTP, "+.5eE", "-"},  {k::kReward, "1.E+", "-"},     {k::kParsimonyPressureRate, "0.1", "-"},
        {k::kMutation, "1E+3.", "x-"},   {k::kNCmutation, "1e+3", "x-"}, {k::kNCnumconsts, "-12", ".e"},
        {k::kNClbound, "-1e+5", "."}, // integer constants
    };
    for (const auto& c : cases) {
        auto run = MakeRun(FunctionFinding);
        // Type 0 means whole-number constants, which is why the bounds refuse a decimal point here
        // but accept an exponent.
        run->Params.Put(k::kNCtype, 0LL, kParamInteger);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        const KeyFilter filter = presenter.FilterFor(QLatin1String(c.Key));
        for (QChar typed : QString::fromLatin1(c.Passes))
            EXPECT_TRUE(FilterAccepts(filter, typed)) << c.Key << " " << typed.toLatin1();
        for (QChar typed : QString::fromLatin1(c.Refused))
            EXPECT_FALSE(FilterAccepts(filter, typed)) << c.Key << " " << typed.toLatin1();
        // Backspace arrives as character 8 and has to pass every filter, or a typing mistake could
        // not be corrected.
        EXPECT_TRUE(FilterAccepts(filter, QChar(8))) << "Backspace";
        presenter.SetSuspended(true);
        // While suspended, boxes are filled by the program, and the filter would only get in the
        // way.
        EXPECT_EQ(presenter.FilterFor(QLatin1String(c.Key)), KeyFilter::None) << "nothing is filtered while suspended";
    }
    // The bounds of random constants follow their type and the category.
    auto logic = MakeRun(LogicSynthesis);
    SettingsPresenter presenter;
    presenter.SetRun(logic);
    // A logic run accepts binary digits for its bounds whatever constant type is stored, so the
    // category is looked at before the type.
    EXPECT_EQ(presenter.FilterFor(QLatin1String(k::kNCubound)), KeyFilter::Binary);
    auto real = MakeRun(FunctionFinding);
    real->Params.Put(k::kNCtype, 1LL, kParamInteger);
    presenter.SetRun(real);
    EXPECT_EQ(presenter.FilterFor(QLatin1String(k::kNCubound)), KeyFilter::Real);
    // Lists and check boxes take no typed text and so have no filter.
    EXPECT_EQ(presenter.FilterFor(QLatin1String(k::kErrorType)), KeyFilter::None);
    EXPECT_EQ(presenter.FilterFor(QLatin1String(k::kNCuse)), KeyFilter::None);
}

// The random-constant switch asks with its own text and keeps the two
// strategy lists in step.
TEST_F(SettingsPresenterTest, TheRandomConstantSwitchAsksInItsOwnWords)
{
    for (const bool yes : {true, false}) {
        auto run = MakeRun();
        run->AddModel(3, 8);
        // The shared run has the constants switched off. They are turned on here so that switching
        // them off is a real change that has to be asked about.
        run->Params.Put(k::kNCuse, true, kParamBoolean);
        SettingsPresenter presenter;
        settingstest::RecordingSettingsView view;
        view.AnswerYes = yes;
        presenter.SetView(&view);
        const QString& asked = view.Asked;
        const int& cleared = view.Cleared;
        presenter.SetRun(run);
        EXPECT_EQ(presenter.SetChecked(QLatin1String(k::kNCuse), false), yes);
        EXPECT_EQ(asked, QStringLiteral("If you change this setting all the Models in the Run History will be "
                                        "deleted.\r\n\r\nAre you sure you want to proceed?"));
        EXPECT_EQ(cleared, yes ? 1 : 0);
        // After a No the switch must be on again in the run, just as a structural edit puts back
        // its number.
        EXPECT_EQ(Stored(run, k::kNCuse).toBool(), !yes);
    }

    auto run = MakeRun();
    run->Params.Put(k::kNCuse, true, kParamBoolean);
    SettingsPresenter presenter;
    presenter.SetRun(run);
    // These four steps leave the two lists different: constant fine-tuning where constants are
    // used, and Custom in the other, put there by the edit of the mutation rate. The
    // OptimalEvolution found later can then only come from the switch.
    presenter.ApplyStrategy(ModelFineTuning);
    presenter.ApplyStrategy(ConstantFineTuning);
    presenter.Edit(QLatin1String(k::kMutation), QStringLiteral("0.5")); // Custom
    presenter.ApplyStrategy(ConstantFineTuning);
    // Off while Constant Fine-Tuning is chosen: the optimal preset.
    presenter.SetChecked(QLatin1String(k::kNCuse), false);
    EXPECT_EQ(Stored(run, k::kStrategiesNoRand).toLongLong(), OptimalEvolution);
    // The list with constants keeps its choice while it is out of use. The rates, however, are
    // those of the optimal preset at once, as the mutation rate shows.
    EXPECT_EQ(Stored(run, k::kStrategies).toLongLong(), ConstantFineTuning);
    EXPECT_DOUBLE_EQ(Stored(run, k::kMutation).toDouble(), 0.00206);
    // On again: the list with constants shows the other list's strategy.
    presenter.SetChecked(QLatin1String(k::kNCuse), true);
    // The remembered constant fine-tuning is not brought back. The rates in the boxes belong to
    // the other list's strategy, and showing the old name would not fit them.
    EXPECT_EQ(Stored(run, k::kStrategies).toLongLong(), OptimalEvolution);
}

TEST_F(SettingsPresenterTest, TheShownHistoryChoiceIsReported)
{
    auto run = MakeRun();
    // Appending optimizations without saving, but with appending histories, is none of the five
    // combinations. The run is stored this way directly, as the panel itself could not produce it.
    run->Params.Put(k::kSaveRunHistory, false, kParamBoolean);
    run->Params.Put(k::kAppendToHistory, true, kParamBoolean);
    run->Params.Put(k::kAppendOptimizations, true, kParamBoolean);
    SettingsPresenter presenter;
    settingstest::RecordingSettingsView view;
    presenter.SetView(&view);
    const std::vector<int>& reported = view.HistoryOptions;
    presenter.SetRun(run);
    // Switches that match no choice are read as "Append Compatible Histories".
    EXPECT_EQ(presenter.HistoryOption(), 5);
    presenter.SelectHistoryOption(2);
    // The 5 was reported while the run was loaded, before any choice was made, so that the shell
    // can mark the right entry. The 2 follows from the choice.
    EXPECT_EQ(reported, (std::vector<int>{5, 2}));
    // The shell may pass the reported command back: the choice shown
    // already is neither stored nor reported again.
    run->Params.Updates.clear();
    presenter.SelectHistoryOption(2);
    EXPECT_EQ(reported, (std::vector<int>{5, 2}));
    EXPECT_TRUE(run->Params.Updates.empty());
}

namespace {
// A run whose series (the validation records) has `records` values, in the
// mode given, with the window of embedding dimension e, delay d and testing
// predictions t.
std::shared_ptr<FakeRun> MakeSeries(int records, long testing, qlonglong e, qlonglong d, qlonglong t)
{
    auto run = MakeRun(TimeSeries);
    // The series lives in data set 2 and its length also under the key of the test records. Both
    // are set from the same number, because the presenter may look at either.
    auto series = std::make_shared<FakeDataSet>();
    series->Columns = {std::vector<double>(static_cast<size_t>(records), 1.0)};
    run->DataSets[2] = series;
    run->Params.Put(k::kTestSamples, static_cast<qlonglong>(records), kParamLong);
    run->Params.Put(k::kTsIsTesting, static_cast<qlonglong>(testing), kParamInteger);
    run->Params.Put(k::kTsEmbeddDim, e, kParamLong);
    run->Params.Put(k::kTsDelayTime, d, kParamLong);
    run->Params.Put(k::kTsTestSamples, t, kParamLong);
    return run;
}
} // namespace

// Logic synthesis draws whole constants from 0 and 1: with the constants on
// the type is "Integer" and fixed, the bounds take one binary digit; the
// rates of fine-tuning and range finding are off whatever the switch.
TEST_F(SettingsPresenterTest, LogicSynthesisKeepsItsConstantsWholeAndBinary)
{
    const QString type = QLatin1String(k::kNCtype);
    const QString fineTuning = QLatin1String(k::kNCConstantFineTuning);
    const QString rangeFinding = QLatin1String(k::kNCConstantRangeFinding);
    const QString lower = QLatin1String(k::kNClbound);
    const QString upper = QLatin1String(k::kNCubound);
    // Function finding runs through the same steps as a comparison. Most expectations are `logic`
    // or its opposite, so a rule that was applied to every category would fail in the second
    // round.
    for (const long category : {LogicSynthesis, FunctionFinding}) {
        const bool logic = category == LogicSynthesis;
        SCOPED_TRACE(category);
        auto run = MakeRun(category);
        run->Params.Put(k::kNCuse, false, kParamBoolean);
        run->Params.Put(k::kNCtype, 1LL, kParamInteger); // Floating-Point
        // Bounds of 0 and 1 are valid for both categories. Switching on the constants in a logic
        // run therefore changes the type alone and not the bounds.
        run->Params.Put(k::kNClbound, 0.0, kParamDouble);
        run->Params.Put(k::kNCubound, 1.0, kParamDouble);
        SettingsPresenter presenter;
        presenter.SetRun(run);

        PanelLayout off = presenter.Layout();
        EXPECT_FALSE(off.Enabled[fineTuning]);
        EXPECT_FALSE(off.Enabled[rangeFinding]);
        // A length of 0 means that no limit is set. The index operator would also give 0 or false
        // for a key that is missing, so these checks do not prove that the key is present.
        EXPECT_EQ(off.MaxLength[lower], 0);

        ASSERT_TRUE(presenter.SetChecked(QLatin1String(k::kNCuse), true));
        PanelLayout on = presenter.Layout();
        EXPECT_EQ(on.Enabled[type], !logic);
        EXPECT_EQ(on.Enabled[fineTuning], !logic);
        EXPECT_EQ(on.Enabled[rangeFinding], !logic);
        EXPECT_TRUE(on.Enabled[QLatin1String(k::kNCmutation)]);
        EXPECT_EQ(on.MaxLength[lower], logic ? 1 : 0);
        EXPECT_EQ(on.MaxLength[upper], logic ? 1 : 0);
        EXPECT_EQ(presenter.FilterFor(lower) == KeyFilter::Binary, logic);
        // Switching on the constants moves a logic run from type 1 to type 0, in the panel as well
        // as in the run. Function finding keeps the stored type.
        EXPECT_EQ(presenter.Code(type), logic ? 0 : 1);
        EXPECT_EQ(Stored(run, k::kNCtype).toLongLong(), logic ? 0 : 1);
        EXPECT_EQ(presenter.SelectCode(type, 1), !logic);
        // In a logic run this rate is refused instead of corrected, so the 0.5 of the shared run
        // stays stored and shown. A disabled box has to stay closed also for a caller that goes
        // past the widget.
        EXPECT_EQ(presenter.Edit(fineTuning, QStringLiteral("0.25")), !logic);
        EXPECT_DOUBLE_EQ(Stored(run, k::kNCConstantFineTuning).toDouble(), logic ? 0.5 : 0.25);
        EXPECT_EQ(presenter.Text(fineTuning), logic ? QStringLiteral("0.5") : QStringLiteral("0.25"));
    }
    // A logic run stored with the constants on and the floating-point type
    // shows "Integer".
    auto run = MakeRun(LogicSynthesis);
    // This run was stored with a type that logic synthesis does not allow. No switch is touched;
    // loading alone must show the right type.
    run->Params.Put(k::kNCuse, true, kParamBoolean);
    run->Params.Put(k::kNCtype, 1LL, kParamInteger);
    SettingsPresenter presenter;
    presenter.SetRun(run);
    EXPECT_EQ(presenter.Code(type), 0);
}

// Choosing "Integer" turns each bound into its nearest whole number, halves
// to the even one; a bound that rounds to 0, does not fit 32 bits or is no
// number becomes "0". So does switching the constants on in logic synthesis.
TEST_F(SettingsPresenterTest, ChoosingIntegerRoundsEachBoundHalvesToEven)
{
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4, 7.5 to 8 and -2.5 to -2. The range is
    // checked after rounding, so 2147483647.4 still fits and -2147483648.5 goes to the even
    // -2147483648, whereas -2147483649 is out of range and becomes 0. The value is not moved to
    // the nearest limit.
    const struct {
        QVariant Lower, Upper;
        const char *LowerShown, *UpperShown;
    } cases[] = {
        {2.5, 3.5, "2", "4"},
        {0.4, 1e10, "0", "0"},
        {QStringLiteral("x"), 7.5, "0", "8"},
        {-2.5, -0.5, "-2", "0"},
        {-2147483648.5, 2147483647.4, "-2147483648", "2147483647"},
        {-2147483649.0, 1.0, "0", "1"},
    };
    for (const auto& c : cases) {
        for (const long category : {FunctionFinding, LogicSynthesis}) {
            SCOPED_TRACE(c.Lower.toString().toStdString() + " " + c.Upper.toString().toStdString());
            auto run = MakeRun(category);
            // The switch starts on for function finding and off for logic synthesis, because the
            // rounding is set off differently: by choosing the type in one case and by switching
            // on the constants in the other.
            run->Params.Put(k::kNCuse, category == FunctionFinding, kParamBoolean);
            run->Params.Put(k::kNCtype, 1LL, kParamInteger);
            run->Params.Put(k::kNClbound, c.Lower, kParamDouble);
            // The bounds go into the run directly, which allows values no edit would have stored,
            // such as a text that is no number.
            run->Params.Put(k::kNCubound, c.Upper, kParamDouble);
            SettingsPresenter presenter;
            presenter.SetRun(run);
            if (category == FunctionFinding)
                ASSERT_TRUE(presenter.SelectCode(QLatin1String(k::kNCtype), 0));
            else
                ASSERT_TRUE(presenter.SetChecked(QLatin1String(k::kNCuse), true));
            EXPECT_EQ(presenter.Text(QLatin1String(k::kNClbound)).toStdString(), c.LowerShown);
            EXPECT_EQ(presenter.Text(QLatin1String(k::kNCubound)).toStdString(), c.UpperShown);
            EXPECT_DOUBLE_EQ(Stored(run, k::kNClbound).toDouble(), QString::fromLatin1(c.LowerShown).toDouble());
            EXPECT_DOUBLE_EQ(Stored(run, k::kNCubound).toDouble(), QString::fromLatin1(c.UpperShown).toDouble());
        }
    }
}

// Whole-number bounds stay within the 32-bit range; floating-point bounds
// take what is typed.
TEST_F(SettingsPresenterTest, IntegerBoundsStayWithinThirtyTwoBits)
{
    // A typed bound beyond the range is moved to the nearest limit, unlike one met when changing
    // to whole numbers, which becomes 0. The last row shows that the limit belongs to the type:
    // with floating-point constants the same number is kept.
    const struct {
        long Type;
        const char* Key;
        const char* Typed;
        const char* Shown;
    } cases[] = {
        {0, k::kNCubound, "9999999999", "2147483647"},
        {0, k::kNClbound, "-9999999999", "-2147483648"},
        {0, k::kNCubound, "2147483647", "2147483647"},
        {1, k::kNCubound, "9999999999", "9999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Typed);
        auto run = MakeRun();
        // The constants are switched on because their bounds are open to typing only then in the
        // panel.
        run->Params.Put(k::kNCuse, true, kParamBoolean);
        run->Params.Put(k::kNCtype, static_cast<qlonglong>(c.Type), kParamInteger);
        SettingsPresenter presenter;
        presenter.SetRun(run);
        EXPECT_TRUE(presenter.Edit(QLatin1String(c.Key), QLatin1String(c.Typed)));
        EXPECT_EQ(presenter.Text(QLatin1String(c.Key)).toStdString(), c.Shown);
        EXPECT_DOUBLE_EQ(Stored(run, c.Key).toDouble(), QString::fromLatin1(c.Shown).toDouble());
    }
}

// Switching a time series to "Testing" holds back the stored testing
// predictions or, with none stored, a tenth of the series (halves to even)
// and at most 10; a window that then leaves too few records gets an
// embedding dimension of a tenth of the series and a delay of 1.
// "Prediction" holds back none.
TEST_F(SettingsPresenterTest, SwitchingToTestingHoldsBackATenthOfTheSeries)
{
    // A tenth of 57 is 5.7 and gives 6, a tenth of 45 is 4.5 and goes to the even 4, and a tenth
    // of 250 is 25 and is cut to 10. With 57 records, 6 held back and a dimension of 50, one
    // record would be left, so the dimension becomes 6. With 250 records, 60 * 4 = 240 plus 10
    // uses up everything and leads to 25 and 1.
    const struct {
        int Records;
        long Mode;
        qlonglong E, D, T;
        std::vector<long> Handed; // e, d, t
    } cases[] = {
        {57, 1, 3, 1, 0, {3, 1, 6}},   {250, 1, 3, 1, 0, {3, 1, 10}}, {45, 1, 3, 1, 0, {3, 1, 4}},
        {250, 1, 3, 1, 7, {3, 1, 7}},  {57, 1, 50, 1, 0, {6, 1, 6}},  {250, 1, 60, 4, 0, {25, 1, 10}},
        {250, 0, 3, 1, 10, {3, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Records) + " records, mode " + std::to_string(c.Mode) + ", window "
                     + std::to_string(c.E) + " " + std::to_string(c.D) + " " + std::to_string(c.T));
        // The run starts in the opposite mode, so that the choice is a change and does not end
        // early as a repetition.
        auto run = MakeSeries(c.Records, 1 - c.Mode, c.E, c.D, c.T);
        SettingsPresenter presenter;
        settingstest::RecordingSettingsView view;
        presenter.SetView(&view);
        presenter.SetRun(run);
        ASSERT_TRUE(presenter.SelectCode(QLatin1String(k::kTsIsTesting), c.Mode));
        // The host gets the adjusted window in the order dimension, delay, predictions. The same
        // three numbers must then be found in the boxes and in the run, so it cannot work with a
        // window other than the one stored.
        EXPECT_EQ(view.Handed, c.Handed);
        EXPECT_TRUE(view.Informed.isEmpty()) << view.Informed.toStdString();
        EXPECT_EQ(presenter.Text(QLatin1String(k::kTsEmbeddDim)), QString::number(c.Handed[0]));
        EXPECT_EQ(presenter.Text(QLatin1String(k::kTsDelayTime)), QString::number(c.Handed[1]));
        EXPECT_EQ(presenter.Text(QLatin1String(k::kTsTestSamples)), QString::number(c.Handed[2]));
        EXPECT_EQ(Stored(run, k::kTsTestSamples).toLongLong(), c.Handed[2]);
        EXPECT_EQ(Stored(run, k::kTsEmbeddDim).toLongLong(), c.Handed[0]);
        EXPECT_EQ(Stored(run, k::kTsIsTesting).toLongLong(), c.Mode);
    }

    // The host cannot form the records: the stored window and mode again.
    auto run = MakeSeries(57, 0, 50, 1, 0);
    SettingsPresenter presenter;
    settingstest::RecordingSettingsView view;
    // The host refuses after the presenter has already worked out a new window. This is the hard
    // case, since mode, dimension and predictions all have to go back.
    view.HostAccepts = false;
    presenter.SetView(&view);
    presenter.SetRun(run);
    EXPECT_FALSE(presenter.SelectCode(QLatin1String(k::kTsIsTesting), 1));
    // The window was handed over as 6, 1, 6, which proves that the refusal came from the host.
    // What is stored and shown afterwards are the old 50 and 0.
    EXPECT_EQ(view.Handed, (std::vector<long>{6, 1, 6}));
    EXPECT_EQ(presenter.Code(QLatin1String(k::kTsIsTesting)), 0);
    EXPECT_EQ(presenter.Text(QLatin1String(k::kTsEmbeddDim)), QStringLiteral("50"));
    EXPECT_EQ(presenter.Text(QLatin1String(k::kTsTestSamples)), QStringLiteral("0"));
    EXPECT_EQ(Stored(run, k::kTsIsTesting).toLongLong(), 0);
}

// An embedding dimension or a delay of 0 leaves no window: refused in the
// words of its box, before the box's up-down would make it 1, and the
// stored value is shown again.
TEST_F(SettingsPresenterTest, AWindowOfNothingIsRefusedInTheWordsOfItsBox)
{
    // The zeros must be refused before the limits of the box apply, which would turn them into a
    // valid 1. The huge dimension does not fit 32 bits and must not wrap round to something
    // usable. For the predictions, 250 - 245 leaves 5 records, fewer than the 3 * 2 = 6 that the
    // window spans.
    const struct {
        const char* Key;
        const char* Typed;
        const char* Message;
    } cases[] = {
        {k::kTsEmbeddDim, "0", "Invalid Embedding Dimension."},
        {k::kTsDelayTime, "0", "Invalid Delay Time."},
        {k::kTsEmbeddDim, "99999999999", "Invalid Embedding Dimension."},
        {k::kTsTestSamples, "245", "Invalid number of Testing Predictions."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Typed);
        // The run holds dimension 3, delay 2 and 5 predictions, a window that fits in 250 records.
        // None of these is 0 or 1, so a value put back is easily told from a corrected one.
        auto run = MakeSeries(250, 1, 3, 2, 5);
        SettingsPresenter presenter;
        settingstest::RecordingSettingsView view;
        presenter.SetView(&view);
        presenter.SetRun(run);
        const QString stored = presenter.Text(QLatin1String(c.Key));
        EXPECT_FALSE(presenter.Edit(QLatin1String(c.Key), QLatin1String(c.Typed)));
        EXPECT_EQ(view.Informed.toStdString(), c.Message);
        // The refusal has to come before the host is called, since rebuilding the records would
        // replace the data in use with a window that cannot be formed.
        EXPECT_TRUE(view.Handed.empty()) << "the host rebuilt the records";
        EXPECT_EQ(presenter.Text(QLatin1String(c.Key)), stored);
        EXPECT_EQ(Stored(run, c.Key).toString(), stored);
    }
}

// After a run, a value the box refuses is refused before anything is asked,
// and a new rounding threshold asks nothing: either way the history stays.
TEST_F(SettingsPresenterTest, ARefusedWindowOrANewThresholdLeavesTheHistoryUnasked)
{
    // The rows mix two reasons for not asking: the value is refused anyway, or it does not touch
    // the models. In the first case a question would let the user delete the history for a change
    // that then fails.
    const struct {
        long Category;
        const char* Key;
        const char* Typed;
        const char* Message; // empty: taken
    } cases[] = {
        {TimeSeries, k::kTsEmbeddDim, "0", "Invalid Embedding Dimension."},
        {TimeSeries, k::kTsDelayTime, "0", "Invalid Delay Time."},
        {TimeSeries, k::kTsTestSamples, "245", "Invalid number of Testing Predictions."},
        {Classification, k::kThreshold, "0.6", ""},
        {LogisticRegression, k::kThreshold, "0.35", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Typed);
        auto run = c.Category == TimeSeries ? MakeSeries(250, 1, 3, 2, 5) : MakeRun(c.Category);
        // With a model in the run, a question would be asked if the order of checks were wrong.
        // The view counts it, and the number of models is compared as well.
        run->AddModel(3, 8);
        SettingsPresenter presenter;
        settingstest::RecordingSettingsView view;
        presenter.SetView(&view);
        presenter.SetRun(run);
        const QString stored = Stored(run, c.Key).toString();
        // An empty message marks a row whose value is taken, so the same column serves as the
        // expected text and as the expected result.
        const bool taken = *c.Message == '\0';
        EXPECT_EQ(presenter.Edit(QLatin1String(c.Key), QLatin1String(c.Typed)), taken);
        EXPECT_EQ(view.AskCount, 0) << view.Asked.toStdString();
        EXPECT_EQ(view.Cleared, 0);
        EXPECT_EQ(run->Models()->Count(), 1);
        EXPECT_EQ(view.Informed.toStdString(), c.Message);
        EXPECT_EQ(Stored(run, c.Key).toString(), taken ? QLatin1String(c.Typed) : stored);
        EXPECT_EQ(presenter.Text(QLatin1String(c.Key)), taken ? QLatin1String(c.Typed) : stored);
        if (taken)
            EXPECT_TRUE(view.FitnessChanges.empty()) << "the threshold is no change of the models";
    }
}

// The predictor variable is one of the inputs: its up-down stops at the last
// one, and a new time-series window with fewer inputs lowers it.
TEST_F(SettingsPresenterTest, ThePredictorIndexStaysAmongTheInputs)
{
    auto run = MakeSeries(250, 1, 3, 1, 5);
    auto training = std::make_shared<FakeDataSet>();
    // Four columns of two records each, of which the first three are inputs. The index counts from
    // 0, so 2 is the largest one allowed.
    training->Columns = {{1, 2}, {1, 2}, {1, 2}, {1, 2}};
    training->Terminals = 3;
    run->DataSets[1] = training;
    // The function needs a reference model and the model is the predictor variable, which together
    // bring the index into use.
    run->Params.Put(k::kErrorType, static_cast<qlonglong>(runfile::fitness::kRSE), kParamInteger);
    run->Params.Put(k::kRelativeSimpleModel, static_cast<qlonglong>(kPredictorVariableModel), kParamInteger);
    run->Params.Put(k::kPredictorVariableIndex, 1LL, kParamLong);
    SettingsPresenter presenter;
    settingstest::RecordingSettingsView view;
    presenter.SetView(&view);
    presenter.SetRun(run);
    const QString index = QLatin1String(k::kPredictorVariableIndex);
    EXPECT_EQ(presenter.PredictorIndexMaximum(), 2);
    EXPECT_TRUE(presenter.Step(index, 1));
    EXPECT_EQ(presenter.Text(index), QStringLiteral("2"));
    // At the end of the range a step is refused and does not wrap round to 0. The false tells the
    // widget that nothing has changed.
    EXPECT_FALSE(presenter.Step(index, 1));
    EXPECT_EQ(presenter.Text(index), QStringLiteral("2"));
    EXPECT_TRUE(presenter.Step(index, -1));
    EXPECT_EQ(Stored(run, k::kPredictorVariableIndex).toLongLong(), 1);

    // The host forms the records of a smaller window: one input.
    presenter.Step(index, 1);
    // The view in this test does not rebuild any records, so the smaller number of inputs is set
    // by hand before the edit. The presenter reads it after the host has accepted the window.
    training->Terminals = 1;
    ASSERT_TRUE(presenter.Edit(QLatin1String(k::kTsEmbeddDim), QStringLiteral("1")));
    // The index stood at 2 and with one input only 0 is left. It must be lowered in the run too,
    // or the run would refer to an input that no longer exists.
    EXPECT_EQ(presenter.Text(index), QStringLiteral("0"));
    EXPECT_EQ(Stored(run, k::kPredictorVariableIndex).toLongLong(), 0);
}

// The status bar names the rounding threshold and the reference model: each
// choice of either has it told again.
TEST_F(SettingsPresenterTest, ThresholdAndReferenceModelChoicesRenewTheRunSummary)
{
    auto run = MakeRun(Classification);
    SettingsPresenter presenter;
    settingstest::RecordingSettingsView view;
    presenter.SetView(&view);
    presenter.SetRun(run);
    ASSERT_TRUE(presenter.SelectCode(QLatin1String(k::kThresholdType), 11));
    // The counter is compared after each step, so that a choice which renews the summary twice is
    // noticed as well as one that does not renew it.
    EXPECT_EQ(view.Summaries, 1);
    ASSERT_TRUE(presenter.SelectCode(QLatin1String(k::kRelativeSimpleModel), kPredictorVariableModel));
    EXPECT_EQ(view.Summaries, 2);
    // The number of genes is not part of the summary. This edit shows that it is renewed for
    // certain settings and not after every change.
    presenter.Edit(QLatin1String(k::kGenes), QStringLiteral("4"));
    EXPECT_EQ(view.Summaries, 2);
}

// The custom fitness editor edits "Custom": choosing it first selects it as
// the user's choice would, once.
TEST_F(SettingsPresenterTest, OpeningTheCustomFitnessEditorChoosesCustom)
{
    auto run = MakeRun(FunctionFinding);
    // The run starts with another function, so that the first call has to make the choice and the
    // second finds it already made.
    run->Params.Put(k::kErrorType, static_cast<qlonglong>(runfile::fitness::kMSE), kParamInteger);
    SettingsPresenter presenter;
    settingstest::RecordingSettingsView view;
    presenter.SetView(&view);
    presenter.SetRun(run);
    EXPECT_TRUE(presenter.ChooseCustomFitness());
    // The second call also returns true, because the editor may open whenever Custom is chosen,
    // whether just now or before. The single entry in the list of changes shows that it was not
    // chosen a second time.
    EXPECT_TRUE(presenter.ChooseCustomFitness());
    EXPECT_EQ(view.FitnessChanges, (std::vector<long>{runfile::fitness::kCustom}));
    EXPECT_EQ(Stored(run, k::kErrorType).toLongLong(), runfile::fitness::kCustom);
    presenter.SetSuspended(true);
    // While suspended the answer is false although Custom is already stored, so the editor does
    // not open in the middle of an update.
    EXPECT_FALSE(presenter.ChooseCustomFitness());
}
