/*
 * Checks the helper functions around a run: texts for statistics and percents, command and size
 * rules, parameter access, and the operations that change genes or models. Text tests fix the
 * user's locale first, because separators follow it. The parameter and run tests work on a FakeRun
 * with an in-memory store and a recorded history, so they can see which entries were updated,
 * which models were refreshed and what was saved. One test uses real SQLite files to see what
 * adding a neutral gene does to the stored analysis. Errors are expected as MrvnError.
 */
#include "PromptRecorder.h"
#include "library/foundation/RunHelper.h"
#include "interfaces/MrvnError.h"
#include "platform/core/CoreDataSet.h"
#include "platform/core/SqliteConnection.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"
#include "support/MadeUpKey.h"

#include "ScopedUserLocale.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace keys = runfile::keys;

namespace {
QString Key(const char* section, const char* name) { return QString::fromStdString(MadeUpKey(section, name)); }
} // namespace

using foundation::RunHelper;

class RunHelperTexts : public testing::Test {
protected:
    // Held as a member so that the decimal point applies for the whole test; the expected texts
    // contain points and a grouping comma.
    ScopedUserLocale m_locale{ScopedUserLocale::PointDecimal()};
};

TEST_F(RunHelperTexts, SentinelValuesOfEveryFormatter)
{
    // The formatters do not agree on the special values. -10 is undefined for FormatStat, an
    // ordinary number for FormatStatDigits and "--" for FormatStatOrUndefined, which in turn
    // passes -1 and 40000 through. One shared list of special values would break these rows.
    const struct {
        double value;
        const char* text;
        const char* stat;
        const char* digits;
        bool undefined;
        bool missing;
        const char* orUndefined;
    } cases[] = {
        {-200, "-200", "UNDEFINED", "UNDEFINED", true, false, "UNDEFINED"},
        {-1, "-1", "UNDEFINED", "UNDEFINED", true, false, "-1"},
        {40000, "40000", "UNDEFINED", "UNDEFINED", true, false, "40000"},
        {-10, "-10", "UNDEFINED", "-10.000000000000000", true, false, "--"},
        {123454321, "123454321", "--", "--", false, true, "123454321"},
        {-11111, "-11111", "--", "--", false, true, "-11111"},
        {-2, "-2", "--", "--", false, true, "-2"},
        {1, "1", "1", "1", false, false, "1"},
        {0, "0", "0", "0", false, false, "0"},
        {0.25, "0.25", "0.25", "0.250000000000000", false, false, "0.25"},
        {1234.5, "1234.5", "1234.5", "1,234.500000000000000", false, false, "1234.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunHelper::FormatStat(c.value).toStdString(), c.stat) << c.value;
        // This formatter takes a text, so it gets the text column and not the number.
        EXPECT_EQ(RunHelper::FormatStatDigits(c.text).toStdString(), c.digits) << c.text;
        EXPECT_EQ(RunHelper::IsUndefinedStat(c.value), c.undefined) << c.value;
        EXPECT_EQ(RunHelper::IsMissingStat(c.value), c.missing) << c.value;
        EXPECT_EQ(RunHelper::FormatStatOrUndefined(c.text).toStdString(), c.orUndefined) << c.text;
    }
}

TEST_F(RunHelperTexts, DigitsCompareSentinelsAsTextNotAsNumber)
{
    // "-200.0" is the number -200 but not the sentinel text.
    EXPECT_EQ(RunHelper::FormatStatDigits("-200.0"), "-200.000000000000000");
    // An unreadable text becomes the missing mark here instead of raising an error.
    EXPECT_EQ(RunHelper::FormatStatDigits("not a number"), "--");
}

TEST_F(RunHelperTexts, StatTextReplacesOnlyNonNumbersAndTheMissingValue)
{
    EXPECT_EQ(RunHelper::FormatStatText("abc"), "--");
    EXPECT_EQ(RunHelper::FormatStatText("0.25"), "0.25");
    EXPECT_EQ(RunHelper::FormatStatText("-11111"), "--");
    // -200 stays as it is, because this formatter replaces only the missing value, not the
    // undefined one.
    EXPECT_EQ(RunHelper::FormatStatText("-200"), "-200");
    // The one formatter here that raises an error for a text that is not a number, where
    // FormatStatText gives "--".
    EXPECT_THROW(RunHelper::FormatStatOrUndefined("abc"), MrvnError);
}

TEST_F(RunHelperTexts, PercentTexts)
{
    const struct {
        double p;
        const char* text;
    } cases[] = {
        {0, "0%"},   {100, "100%"},    {50, "50%"},   {12.5, "12.5%"}, {12.34, "12.34%"}, {33.333, "33.33%"},
        {10, "10%"}, {99.999, "100%"}, {0.001, "0%"}, {7.1, "7.1%"},   {-5, "-5%"},
    };
    // Percents are rounded to two decimals and then lose trailing zeros: 33.333 gives "33.33%",
    // while 99.999 becomes 100.00 and so "100%". Negative values are not special here, so -5 gives
    // "-5%".
    for (const auto& c : cases)
        EXPECT_EQ(RunHelper::FormatPercent(c.p).toStdString(), c.text) << c.p;
}

TEST_F(RunHelperTexts, PercentOfStatisticsWithSentinels)
{
    const struct {
        QVariant value;
        const char* percent;
        const char* complement;
    } cases[] = {
        {80.0, "80%", "20%"},         {12.5, "12.5%", "87.5%"},
        {-3.0, "--", "--"},           {-200.0, "UNDEFINED", "UNDEFINED"},
        {-11111.0, "--", "--"},       {QString("-2"), "--", "--"},
        {QString("abc"), "--", "--"}, {1.0, "1%", "99%"},
        {0.0, "0%", "100%"},
    };
    // The complement is 100 minus the value, so 12.5 gives 87.5%. Special values have to be caught
    // before the subtraction, or -200 would turn into 300%. Values that arrive as text follow the
    // same rules.
    for (const auto& c : cases) {
        EXPECT_EQ(RunHelper::FormatPercentVariant(c.value).toStdString(), c.percent)
            << c.value.toString().toStdString();
        EXPECT_EQ(RunHelper::FormatPercentValue(c.value).toStdString(), c.percent);
        EXPECT_EQ(RunHelper::FormatComplementPercentVariant(c.value).toStdString(), c.complement);
    }
}

TEST_F(RunHelperTexts, PercentWithCount)
{
    EXPECT_EQ(RunHelper::FormatPercentWithCount(95.5, 191, true), "95.5% (191)");
    // A count of 0 is left out of the plain percent, but the complement below prints it as "(0)".
    EXPECT_EQ(RunHelper::FormatPercentWithCount(80, 0, true), "80%");
    EXPECT_EQ(RunHelper::FormatPercentWithCount(80, 5, false), "80%");
    EXPECT_EQ(RunHelper::FormatPercentWithCount(-3, 5, true), "--");
    // An undefined value keeps its count, while a missing one, as in the line above, shows the
    // mark alone.
    EXPECT_EQ(RunHelper::FormatPercentWithCount(-200, 5, true), "UNDEFINED (5)");
    EXPECT_EQ(RunHelper::FormatComplementPercentWithCount(80, 0, true), "20% (0)");
    EXPECT_EQ(RunHelper::FormatComplementPercentWithCount(80, 3, false), "20%");
    EXPECT_EQ(RunHelper::FormatComplementPercentWithCount(-11111, 3, true), "--");
}

TEST(RunHelperTextsComma, PercentAndStatFollowTheUsersDecimalComma)
{
    ScopedUserLocale locale(ScopedUserLocale::CommaDecimal());
    EXPECT_EQ(RunHelper::FormatPercent(12.5), "12,5%");
    // A whole number must not keep a bare comma at its end.
    EXPECT_EQ(RunHelper::FormatPercent(12.0), "12%");
    EXPECT_EQ(RunHelper::FormatPercent(12.34), "12,34%");
    EXPECT_EQ(RunHelper::FormatStat(0.25), "0,25");
    EXPECT_EQ(RunHelper::FormatPercentVariant(12.5), "12,5%");
    EXPECT_EQ(RunHelper::FormatPercentVariant(QString("80")), "80%");
    // The input is read in the user's locale as well, so the comma in the text counts as the
    // decimal sign.
    EXPECT_EQ(RunHelper::FormatStatDigits("0,25"), "0,250000000000000");
}

TEST(RunHelperNames, StrategyNames)
{
    const struct {
        long id;
        const char* name;
    } cases[] = {
        {1177, ""},
        {1178, "Optimal Evolution"},
        {1179, "Constant Fine-Tuning"},
        {1180, "Model Fine-Tuning"},
        {1181, "Sub-set Selection"},
        {1182, "Custom"},
        {1183, ""},
    };
    // The ids just outside the named range, 1177 and 1183, give an empty name and no error.
    for (const auto& c : cases)
        EXPECT_EQ(RunHelper::GetStrategyName(c.id).toStdString(), c.name) << c.id;
    EXPECT_EQ(RunHelper::GetFitnessFunctionName(15, false), "Positive Correl");
}

TEST(RunHelperCommands, CommandClasses)
{
    const struct {
        long id;
        bool settings;
        bool view;
        bool runPanel;
        bool history;
    } cases[] = {
        {1172, false, false, false, false}, {1173, true, false, false, false},  {1183, true, false, false, false},
        {1184, false, false, false, false}, {1050, false, false, true, false},  {1065, false, false, true, false},
        {1067, false, false, true, false},  {1068, false, false, false, false}, {1072, false, true, true, false},
        {1076, false, false, true, false},  {1077, false, false, false, false}, {1078, false, true, true, false},
        {1110, false, false, true, false},  {1121, false, true, true, false},   {1148, false, false, false, false},
        {1150, false, true, true, false},   {1186, false, false, true, false},  {1187, false, true, true, false},
        {1196, false, true, true, false},   {1197, false, false, false, true},  {1163, false, false, false, true},
        {1166, false, false, false, false}, {1167, false, false, false, true},  {1203, false, false, false, true},
    };
    // The table takes ids at and just beyond the edges of the groups, such as 1172 and 1173 or
    // 1183 and 1184. In these rows a view command is a run panel command as well, and a history
    // command belongs to no other class.
    for (const auto& c : cases) {
        EXPECT_EQ(RunHelper::IsSettingsCommand(c.id), c.settings) << c.id;
        EXPECT_EQ(RunHelper::IsRunViewCommand(c.id), c.view) << c.id;
        EXPECT_EQ(RunHelper::IsRunPanelCommand(c.id), c.runPanel) << c.id;
        EXPECT_EQ(RunHelper::IsHistoryCommand(c.id), c.history) << c.id;
        EXPECT_FALSE(RunHelper::IsOtherPanelCommand(c.id));
    }
}

TEST(RunHelperSizes, GeneTailAndChromosomeLengthsForTheFourEngineKinds)
{
    const struct {
        long head;
        long arity;
        long kind;
        long tail;
        long gene;
    } cases[] = {
        {7, 2, 0, 8, 15},   {7, 2, 1, 8, 15}, {7, 2, 2, 8, 23}, {7, 2, 3, 8, 23}, {10, 4, 0, 31, 41},
        {10, 4, 2, 31, 72}, {7, 2, 4, 8, 0},  {7, 2, -1, 8, 0}, {0, 2, 2, 1, 2},
    };
    for (const auto& c : cases) {
        // The tail is head x (arity - 1) + 1, so head 10 with arity 4 gives 31. The kind plays no
        // part in it.
        EXPECT_EQ(RunHelper::GetTailLength(c.head, c.arity), c.tail);
        // Kinds 0 and 1 have one head and one tail, 7 + 8 = 15. Kinds 2 and 3 add a second stretch
        // as long as the tail, 7 + 8 + 8 = 23. Other kinds give 0.
        EXPECT_EQ(RunHelper::GetGeneLength(c.head, c.arity, c.kind), c.gene) << c.head << "/" << c.kind;
        EXPECT_EQ(RunHelper::GetChromosomeLength(3, c.head, c.arity, c.kind), 3 * c.gene);
    }
}

TEST(RunHelperSizes, FitChromosomeSizeAtTheLimit)
{
    const struct {
        long genes;
        long head;
        long arity;
        bool keepHead;
        long kind;
        long fittedGenes;
        long fittedHead;
    } cases[] = {
        // Keep the head: as many genes as fit.
        {200, 7, 2, true, 0, 136, 7}, // 136 x 15 = 2040
        {200, 7, 2, true, 2, 89, 7},  // 89 x 23 = 2047
        // Fit the head to the genes.
        {3, 1000, 2, false, 1, 3, 341}, // 3 x 683 = 2049 exactly: kept
        {3, 1000, 2, false, 3, 3, 227}, // 3 x (3 x 227 + 2) = 2049
        {1, 1000, 2, false, 2, 1, 682}, // 2047 / 3 = 682.3
        {3, 1, 4, false, 0, 3, 170},    // 682 / 4 = 170.5 rounds to even 170 (171 would not fit)
        // 10 x 205 = 2050 is one too many: one gene less, head fitted again.
        {10, 100, 2, false, 0, 9, 113},
        // Even one gene does not fit: the genes reach 0 and the walk stops.
        {1, 5000, 3, false, 0, 0, 683},
        // Other kinds are left alone.
        {500, 500, 2, true, 7, 500, 500},
    };
    for (const auto& c : cases) {
        // Genes and head are changed in place, so each case works on its own copies.
        long genes = c.genes;
        long head = c.head;
        // The longest chromosome allowed is 2049. When the head is fitted it is set from that
        // limit and not just lowered: with 3 genes and arity 4 it grows from 1 to 170, since 3 x
        // (4 x 170 + 1) = 2043.
        RunHelper::FitChromosomeSize(genes, head, c.arity, c.keepHead, c.kind);
        EXPECT_EQ(genes, c.fittedGenes) << c.genes << "/" << c.head << "/" << c.kind;
        EXPECT_EQ(head, c.fittedHead) << c.genes << "/" << c.head << "/" << c.kind;
    }
}

TEST(RunHelperSizes, FitChromosomeSizeWithoutGenesOrArityIsAnErrorNotACrash)
{
    long genes = 0;
    long head = 7;
    // The length available to each gene is the limit divided by the gene count, which has no
    // answer for 0 genes.
    EXPECT_THROW(RunHelper::FitChromosomeSize(genes, head, 2, false, 0), MrvnError);
    genes = 5;
    // With arity 0 the head cancels out of the gene length, 5 + (5 x -1 + 1) = 1 for head 5 and
    // the same for others, so no head can be worked out from the limit.
    EXPECT_THROW(RunHelper::FitChromosomeSize(genes, head, 0, false, 0), MrvnError);
}

TEST(RunHelperCategories, RegressionLike)
{
    for (long category : {0, 2})
        EXPECT_TRUE(RunHelper::IsRegressionLikeCategory(category));
    for (long category : {1, 3, 4, 10000})
        EXPECT_FALSE(RunHelper::IsRegressionLikeCategory(category));
}

// --- Parameters --------------------------------------------------------------

#include "FakeRun.h"
#include "interfaces/IFeedback.h"
#include "library/foundation/UserPromptLib.h"

class RunHelperParams : public testing::Test {
protected:
    RunHelperParams()
    {
        m_run.Params.Put(keys::kGenes, 3, kParamLong);
        m_run.Params.Put(keys::kThreshold, 0.5, kParamDouble);
        // This entry and the next hold the same text and differ only in the stored type, which
        // decides whether a reader returns a text or a number.
        m_run.Params.Put(Key("set_ff", "Text"), "2.5", kParamString);
        m_run.Params.Put(Key("set_ff", "PointText"), "2.5", kParamDouble);
        m_run.Params.Put(keys::kComments, "hello", kParamString);
    }

    FakeRun m_run;
};

TEST_F(RunHelperParams, ReadersAnswerDefaultsForAbsentKeys)
{
    EXPECT_EQ(RunHelper::GetParam(Key("set_gen", "Nothing"), &m_run, 0), QVariant(0));
    // Without a default the answer for an absent key is an invalid variant, which a caller can
    // tell from a stored 0.
    EXPECT_FALSE(RunHelper::GetParam(Key("set_gen", "Nothing"), &m_run).isValid());
    EXPECT_EQ(RunHelper::GetParam(Key("set_gen", "Nothing"), &m_run, "x"), QVariant("x"));
    EXPECT_EQ(RunHelper::GetParamLong(Key("set_gen", "Nothing"), &m_run), -999999);
    // The key is present but holds "hello"; a text that is not a number gives the same answer as
    // an absent key.
    EXPECT_EQ(RunHelper::GetParamLong(keys::kComments, &m_run), -999999);
    EXPECT_EQ(RunHelper::GetParamLong(keys::kGenes, &m_run), 3);
    EXPECT_TRUE(RunHelper::HasParam(keys::kGenes, &m_run));
    EXPECT_FALSE(RunHelper::HasParam(keys::kHead, &m_run));
}

TEST_F(RunHelperParams, TypeFiveIsADoubleInEveryLocale)
{
    for (const QLocale& locale : {ScopedUserLocale::PointDecimal(), ScopedUserLocale::CommaDecimal()}) {
        // Changes the user's locale for one pass of the loop, so each reader is tried with a point
        // and with a comma as decimal sign.
        ScopedUserLocale user(locale);
        const QVariant threshold = RunHelper::GetParam(keys::kThreshold, &m_run, 0);
        EXPECT_EQ(threshold.typeId(), QMetaType::Double);
        EXPECT_EQ(threshold.toDouble(), 0.5);
        // A point-decimal text stored with type 5 is read with the point.
        EXPECT_EQ(RunHelper::GetParam(Key("set_ff", "PointText"), &m_run, 0).toDouble(), 2.5);
        // The same text with type 8 stays a text.
        EXPECT_EQ(RunHelper::GetParam(Key("set_ff", "Text"), &m_run, 0), QVariant("2.5"));
        EXPECT_EQ(RunHelper::GetParamNumber(keys::kThreshold, &m_run, 0).toDouble(), 0.5);
    }
}

TEST_F(RunHelperParams, ParamToDoubleReadsCommaTextsInTheUsersLocale)
{
    ScopedUserLocale user(ScopedUserLocale::CommaDecimal());
    EXPECT_EQ(RunHelper::ParamToDouble(QString("2,5")), 2.5);
    // The point has to work under a comma locale too. Many such locales group digits with a point,
    // so reading the text by locale alone could give 25 or fail.
    EXPECT_EQ(RunHelper::ParamToDouble(QString("2.5")), 2.5);
    EXPECT_EQ(RunHelper::ParamToDouble(7), 7.0);
    EXPECT_THROW(RunHelper::ParamToDouble(QString("abc")), MrvnError);
}

TEST_F(RunHelperParams, SafeReaderNeverFails)
{
    // Without a run the safe reader returns an invalid variant and not the default it was given,
    // whereas GetParam raises an error.
    EXPECT_FALSE(RunHelper::GetParamSafe(keys::kGenes, nullptr, 5).isValid());
    EXPECT_THROW(RunHelper::GetParam(keys::kGenes, nullptr, 5), MrvnError);
    EXPECT_EQ(RunHelper::GetParamSafe(keys::kGenes, &m_run, 5), QVariant(3));
}

TEST_F(RunHelperParams, ReadsDoNotDependOnTheStoresLastLookup)
{
    // Another lookup between the existence test and the read (an event
    // handled while a progress form lets messages run) must not change what
    // the reader returns.
    struct InterleavingStore : MemoryRunParameters {
        bool Exists(const QString& key) override
        {
            const bool found = MemoryRunParameters::Exists(key);
            // Moves the store's last lookup to another key after the test for existence. A reader
            // that relied on the current entry would then return "hello" instead of 4.
            MemoryRunParameters::Exists(keys::kComments);
            return found;
        }
    } store;
    store.Put(keys::kGenes, 4, kParamLong);
    store.Put(keys::kComments, "hello", kParamString);
    struct RunWithStore : FakeRun {
        IRunParameters* Store = nullptr;
        IRunParameters* Parameters() override { return Store; }
    } run;
    run.Store = &store;
    EXPECT_EQ(RunHelper::GetParam(keys::kGenes, &run), QVariant(4));
    EXPECT_EQ(RunHelper::GetParamLong(keys::kGenes, &run), 4);
    RunHelper::SetParam(keys::kGenes, 5, &run);
    ASSERT_EQ(store.Updates.size(), 1u);
    // The type has to come from the genes entry itself; taken from the last lookup it would be the
    // string type of the comments.
    EXPECT_EQ(store.Updates[0].Type, kParamLong);
}

TEST_F(RunHelperParams, SetParamKeepsTheStoredTypeAndIgnoresAbsentKeys)
{
    RunHelper::SetParam(keys::kGenes, QString("7"), &m_run);
    ASSERT_EQ(m_run.Params.Updates.size(), 1u);
    EXPECT_EQ(m_run.Params.Updates[0].Type, kParamLong);
    // The text "7" is passed on unconverted; only the type is taken from the stored entry.
    EXPECT_EQ(m_run.Params.Updates[0].Value, QVariant("7"));

    const int before = m_run.Params.Count();
    // SetParam changes what exists and does not create entries, so an absent key is neither added
    // nor reported.
    RunHelper::SetParam(Key("set_gen", "Absent"), 1, &m_run);
    EXPECT_EQ(m_run.Params.Count(), before);
    EXPECT_EQ(m_run.Params.Updates.size(), 1u);
}

TEST_F(RunHelperParams, AddersLeavePresentKeysAndSplitAtTheFirstHash)
{
    // An adder only fills a gap: the stored 3 stays although 99 is offered.
    RunHelper::AddParamLong(keys::kGenes, 99, &m_run);
    EXPECT_EQ(m_run.Params.Find(keys::kGenes)->Value, QVariant(3));

    RunHelper::AddParamLong(keys::kHead, 8, &m_run);
    RunHelper::AddParamString(Key("run_status", "Chart#1"), "x", &m_run);
    // Unlike SetParam, this setter creates an absent key, with the double type.
    RunHelper::SetParamDouble(Key("set_ff", "Rate"), 0.25, &m_run);
    const struct {
        QString key;
        long type;
        QVariant value;
    } cases[] = {
        {keys::kHead, kParamLong, 8},
        {Key("run_status", "Chart#1"), kParamString, "x"},
        {Key("set_ff", "Rate"), kParamDouble, 0.25},
    };
    for (const auto& c : cases) {
        const RunParameter* entry = m_run.Params.Find(c.key);
        ASSERT_NE(entry, nullptr) << c.key.toStdString();
        EXPECT_EQ(entry->Type, c.type) << c.key.toStdString();
        // Compared as text, so it does not matter which numeric variant type the store holds for 8
        // or 0.25.
        EXPECT_EQ(entry->Value.toString(), c.value.toString()) << c.key.toStdString();
    }
    // SetParamDouble on a present key updates it as a double.
    RunHelper::SetParamDouble(keys::kThreshold, 0.75, &m_run);
    EXPECT_EQ(m_run.Params.Find(keys::kThreshold)->Value.toDouble(), 0.75);
    // A new key is split at its hash into section and name, so without one it cannot be stored.
    EXPECT_THROW(RunHelper::AddParamLong("nohash", 1, &m_run), MrvnError);
}

TEST_F(RunHelperParams, StoreParamKeepsAUsersInputForAnAbsentKey)
{
    // Where SetParam would drop the value, StoreParam adds the absent key with the type it is
    // given.
    RunHelper::StoreParam(keys::kCustomFitnessFunction, "function f() {}", kParamString, &m_run);
    RunHelper::StoreParam(keys::kCFFTimeout, 30, kParamLong, &m_run);
    ASSERT_NE(m_run.Params.Find(keys::kCustomFitnessFunction), nullptr);
    EXPECT_EQ(m_run.Params.Find(keys::kCustomFitnessFunction)->Value, QVariant("function f() {}"));
    // A present key keeps its stored type.
    RunHelper::StoreParam(keys::kGenes, 9, kParamString, &m_run);
    EXPECT_EQ(m_run.Params.Find(keys::kGenes)->Type, kParamLong);
    EXPECT_EQ(m_run.Params.Find(keys::kGenes)->Value, QVariant(9));
}

// --- Run queries -------------------------------------------------------------

class RunHelperRuns : public testing::Test {
protected:
    RunHelperRuns()
    {
        // The values fit together: with head 7 and arity 2 a gene is 15 long, which makes the
        // three lengths "15;15;15" and the total 45.
        m_run.Params.Put(keys::kGenes, 3, kParamLong);
        m_run.Params.Put(keys::kHead, 7, kParamLong);
        m_run.Params.Put(keys::kACIMaxComplexity, 3, kParamLong);
        m_run.Params.Put(keys::kSubProgLengths, "15;15;15", kParamString);
        m_run.Params.Put(keys::kProgLength, "45", kParamString);
        m_run.Params.Put(keys::kProgramSize, 0, kParamLong);
        m_run.Params.Put(keys::kNoLiterals, 0, kParamLong);
        m_run.Params.Put(keys::kUsedVariables, 0, kParamLong);
    }

    void SetSize(long genes, long head)
    {
        // The casts hand QVariant a plain int, the same type that the literals in the constructor
        // have.
        m_run.Params.Put(keys::kGenes, static_cast<int>(genes), kParamLong);
        m_run.Params.Put(keys::kHead, static_cast<int>(head), kParamLong);
    }
    long Param(const char* key) { return RunHelper::GetParamLong(key, &m_run); }

    FakeRun m_run;
};

TEST_F(RunHelperRuns, ChromosomeOfExactly2049IsValidAndLeftAlone)
{
    m_run.Kind = 1;
    SetSize(3, 341); // 3 x 683 = 2049
    EXPECT_EQ(RunHelper::GetRunChromosomeLength(&m_run), 2049);
    EXPECT_TRUE(RunHelper::IsChromosomeSizeValid(&m_run));
    // At the limit nothing may change, not even the head, which could otherwise be fitted again.
    RunHelper::LimitChromosomeLength(&m_run, false);
    EXPECT_EQ(Param(keys::kGenes), 3);
    EXPECT_EQ(Param(keys::kHead), 341);

    SetSize(2, 512); // 2 x 1025 = 2050
    EXPECT_FALSE(RunHelper::IsChromosomeSizeValid(&m_run));
    RunHelper::LimitChromosomeLength(&m_run, false);
    // (1024.5 - 1) / 2 rounds to 512, still 2050: one gene with head 1024.
    EXPECT_EQ(Param(keys::kGenes), 1);
    EXPECT_EQ(Param(keys::kHead), 1024);
    // The complexity came down from 3 with the gene count; left alone it would exceed the single
    // gene.
    EXPECT_EQ(Param(keys::kACIMaxComplexity), 1);

    SetSize(200, 7);
    m_run.Kind = 2;
    RunHelper::LimitChromosomeLength(&m_run, true);
    // A gene of kind 2 with head 7 is 23 long: 89 x 23 = 2047 fits and 90 x 23 = 2070 does not.
    EXPECT_EQ(Param(keys::kGenes), 89);
    EXPECT_EQ(Param(keys::kHead), 7);
    EXPECT_EQ(Param(keys::kACIMaxComplexity), 89);
}

TEST_F(RunHelperRuns, MaxComplexityFollowsTheGenes)
{
    m_run.Params.Put(keys::kACIMaxComplexity, 2, kParamLong);
    RunHelper::AdjustMaxComplexity(&m_run);
    EXPECT_EQ(Param(keys::kACIMaxComplexity), 3);
    m_run.Params.Put(keys::kACIMaxComplexity, 6, kParamLong);
    RunHelper::AdjustMaxComplexity(&m_run);
    // AdjustMaxComplexity only raises the value to the gene count. 2 became 3 above, but 6 is
    // larger than 3 and stays.
    EXPECT_EQ(Param(keys::kACIMaxComplexity), 6);
}

TEST_F(RunHelperRuns, NeutralGeneLimits)
{
    auto model = m_run.AddModel(3, 7);
    EXPECT_TRUE(RunHelper::CanAddNeutralGene(&m_run));
    model->GenesValue = 65;
    model->Head = 1;
    // The length would allow this gene, so the refusal shows a limit on the number of genes that
    // applies apart from the length.
    EXPECT_FALSE(RunHelper::CanAddNeutralGene(&m_run)); // 66 x 3 = 198 would fit
    model->GenesValue = 135;                            // 136 x 15 = 2040
    model->Head = 7;
    EXPECT_FALSE(RunHelper::CanAddNeutralGene(&m_run));
    model->GenesValue = 2; // head 682, arity 2, kind 0: 3 x 1365 > 2048
    model->Head = 682;
    // Here the gene count is small and the length decides: a gene is 682 + 683 = 1365 long, and
    // three of them make 4095.
    EXPECT_FALSE(RunHelper::CanAddNeutralGene(&m_run));
    model->GenesValue = 1; // 2 x 1023 = 2046
    model->Head = 511;
    EXPECT_TRUE(RunHelper::CanAddNeutralGene(&m_run));
}

TEST_F(RunHelperRuns, AddNeutralGeneToRunRefreshesEveryModelAndSaves)
{
    auto first = m_run.AddModel(3, 7);
    auto second = m_run.AddModel(3, 7);
    // Three entries but two different variables, which is the 2 expected for the used variables
    // below.
    second->Variables = {"d0", "d2", "d0"};
    std::vector<long> genesAtRefresh;
    // Plays the part of a refresh: it notes the run's gene parameter at that moment and gives the
    // fake model one more gene. The cast holds because the test's models all come from AddModel.
    m_run.History->OnRefresh = [&](const std::shared_ptr<IModel>& model) {
        genesAtRefresh.push_back(RunHelper::GetParamLong(keys::kGenes, &m_run));
        std::static_pointer_cast<FakeModel>(model)->GenesValue += 1;
    };
    struct Sink : IFeedback {
        bool Continue(long position, const QString& message) override
        {
            Positions.push_back(position);
            Message = message;
            return true;
        }
        void SetMaxValue(long value) override { Max = value; }
        std::vector<long> Positions;
        QString Message;
        long Max = 0;
    } sink;

    RunHelper::AddNeutralGeneToRun(&m_run, &sink);

    // Both models were refreshed while the parameter still said 3, so the new count is written to
    // the run only after the last model is done.
    EXPECT_EQ(genesAtRefresh, (std::vector<long>{3, 3}));
    EXPECT_EQ(first->GenesValue, 4);
    EXPECT_EQ(second->GenesValue, 4);
    EXPECT_EQ(sink.Max, 2);
    // Progress positions count from 1 up to the maximum announced before.
    EXPECT_EQ(sink.Positions, (std::vector<long>{1, 2}));
    EXPECT_EQ(sink.Message, "Adding neutral gene to model ");
    EXPECT_EQ(Param(keys::kGenes), 4);
    EXPECT_EQ(Param(keys::kACIMaxComplexity), 4);
    // The stored lengths describe three genes and no longer hold for four, so they are emptied.
    EXPECT_EQ(m_run.Params.Find(keys::kSubProgLengths)->Value, QVariant(QString()));
    EXPECT_EQ(Param(keys::kProgramSize), 20);
    EXPECT_EQ(Param(keys::kNoLiterals), 4);
    EXPECT_EQ(Param(keys::kUsedVariables), 2);
    // One save for the whole operation, not one for each model.
    ASSERT_EQ(m_run.Saves.size(), 1u);
    EXPECT_EQ(m_run.Saves[0], std::make_pair(QString("/tmp/iris.gep"), 8L));
}

// The stored analysis goes from the working file after the neutral gene's
// save, and the run is not read again: it holds nothing of the analysis.
// The quantile tables are emptied where they hold rows; a file without any
// is not written.
TEST_F(RunHelperRuns, AddNeutralGeneToRunEmptiesTheStoredAnalysisWithoutReadingTheRunAgain)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char* Name;
        int Rows; // the quantile rows the working file holds
    };
    for (const Case c : {Case{"with a stored analysis", 3}, Case{"with empty quantile tables", 0}}) {
        SCOPED_TRACE(c.Name);
        // Each case writes a file of its own, named after the case, so the second does not start
        // with the tables of the first.
        const QString path = folder.filePath(QString::fromLatin1(c.Name) + QStringLiteral(".gep"));
        {
            // The inner block closes the database before its bytes are read for the later
            // comparison.
            runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::Create);
            db.Exec("CREATE TABLE ModelDecileTable (ModelId INTEGER, Decile INTEGER)");
            db.Exec("CREATE TABLE ModelDecileValues (ModelId INTEGER, Value REAL)");
            for (int r = 0; r < c.Rows; ++r) {
                db.Prepare("INSERT INTO ModelDecileTable VALUES (1, ?)").Bind(1, r).Run();
                db.Exec("INSERT INTO ModelDecileValues VALUES (1, 0.5)");
            }
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A copy of the raw bytes, since even a delete that removes no rows could change the file
        // and row counts would not show it.
        const QByteArray before = file.readAll();
        file.close();
        FakeRun run;
        run.Params.Put(keys::kGenes, 3, kParamLong);
        run.Params.Put(keys::kHead, 7, kParamLong);
        run.WorkingPath = path;
        run.AddModel(3, 7);

        RunHelper::AddNeutralGeneToRun(&run, nullptr);

        // Reading the run again would cost time and bring nothing, as the run object does not hold
        // the analysis.
        EXPECT_EQ(run.Reloads, 0) << "the run was read again";
        ASSERT_EQ(run.Saves.size(), 1u);
        core::SqliteConnection db;
        ASSERT_TRUE(db.Open(path));
        for (const char* table : {"ModelDecileTable", "ModelDecileValues"}) {
            auto rows = db.ExecuteQuery(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
            ASSERT_TRUE(rows && rows->ReadNext());
            EXPECT_EQ(rows->GetLong(0), 0) << table << " kept the analysis";
        }
        // Closed before the file is read as bytes below.
        db.Close();
        if (c.Rows == 0) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before) << "a file without an analysis was written";
        }
    }
}

TEST_F(RunHelperRuns, AFailedSaveAfterANeutralGeneIsReported)
{
    m_run.AddModel(3, 7);
    m_run.SaveResult = false;
    // The save only returns false; the helper has to turn that into an error, or the caller would
    // take the new gene as stored.
    EXPECT_THROW(RunHelper::AddNeutralGeneToRun(&m_run, nullptr), MrvnError);
}

TEST_F(RunHelperRuns, ApplyGeneCountSkipsTheCurrentModel)
{
    m_run.AddModel(2, 7);
    auto current = m_run.AddModel(5, 7);
    m_run.AddModel(2, 7);
    // The current model counts from 1, so 2 is the model with five genes.
    m_run.History->Current = 2;
    RunHelper::ApplyGeneCountToModels(&m_run);
    ASSERT_EQ(m_run.History->Refreshed.size(), 2u);
    for (const auto& model : m_run.History->Refreshed)
        EXPECT_NE(model, current);
    // The run takes its gene count from the current model, 5 instead of the 3 it began with, and
    // the other models are refreshed to match.
    EXPECT_EQ(Param(keys::kGenes), 5);
}

TEST_F(RunHelperRuns, ModelCountSumAndClassProportions)
{
    EXPECT_EQ(RunHelper::GetModelCountSum(&m_run, 1), 0);
    auto model = m_run.AddModel(3, 7);
    model->Training = {10, 20, 3, 4};
    model->Testing = {5, 6, 1, 0};
    // Adds the last two of the four counts, 3 + 4 = 7. The second argument picks the data: 1 reads
    // the training counts and 2 the testing counts, 1 + 0 = 1.
    EXPECT_EQ(RunHelper::GetModelCountSum(&m_run, 1), 7);
    EXPECT_EQ(RunHelper::GetModelCountSum(&m_run, 2), 1);

    auto data = std::make_shared<FakeDataSet>();
    data->Terminals = 1;
    // One input column and then the target column, which holds three ones and two zeros: 3 / 5 =
    // 0.6 and 2 / 5 = 0.4.
    data->Columns = {{0.1, 0.2, 0.3, 0.4, 0.5}, {1, 0, 1, 1, 0}};
    m_run.DataSets[1] = data;
    EXPECT_THROW(RunHelper::GetMaxClassProportion(&m_run, 1), MrvnError); // no training sample size
    m_run.Params.Put(keys::kTrainSamples, 5, kParamLong);
    EXPECT_DOUBLE_EQ(RunHelper::GetMaxClassProportion(&m_run, 1), 0.6);
    EXPECT_DOUBLE_EQ(RunHelper::GetMinClassProportion(&m_run, 1), 0.4);
    m_run.Params.Put(keys::kTrainSamples, 0, kParamLong);
    // A sample size of 0 raises an error as a missing one does, since it would be the divisor of
    // the proportion.
    EXPECT_THROW(RunHelper::GetMinClassProportion(&m_run, 1), MrvnError);

    // A data set of the run's own kind, counted in its block of values: the
    // same proportions, over the first records the run counts.
    runfile::DataMatrix held;
    held.Rows = 5;
    held.Columns = 2;
    // The values lie column by column: the first five are the input, the last five the target.
    held.Values = {0.1, 0.2, 0.3, 0.4, 0.5, 1, 0, 1, 1, 0};
    m_run.DataSets[1] = std::make_shared<core::CoreDataSet>(1, std::move(held));
    m_run.Params.Put(keys::kTrainSamples, 5, kParamLong);
    EXPECT_DOUBLE_EQ(RunHelper::GetMaxClassProportion(&m_run, 1), 0.6);
    EXPECT_DOUBLE_EQ(RunHelper::GetMinClassProportion(&m_run, 1), 0.4);
    m_run.Params.Put(keys::kTrainSamples, 4, kParamLong);
    // Only the first four records count now, 1, 0, 1, 1, so the larger class has 3 / 4 and the
    // smaller 1 / 4.
    EXPECT_DOUBLE_EQ(RunHelper::GetMaxClassProportion(&m_run, 1), 0.75);
    EXPECT_DOUBLE_EQ(RunHelper::GetMinClassProportion(&m_run, 1), 0.25);
}

// The ticked functions of the dynamic list, each by its weight.
TEST_F(RunHelperRuns, SelectedFunctionsSumTheWeightsOfTheTickedFunctions)
{
    auto item = [](long weight, bool selected, long type) {
        FunctionItem f;
        f.weight = weight;
        f.selected = selected;
        f.itemtype = type;
        return f;
    };
    // Ticked: weights 1, 4 and 3 (a user function); unticked: 2; a static
    // user function (type 2), ticked, is not in the dynamic list.
    m_run.Functions.Items = {item(1, true, 0), item(4, true, 0), item(2, false, 0), item(3, true, 1), item(5, true, 2)};
    // The weights are added, 1 + 4 + 3 = 8, although only three functions count.
    EXPECT_EQ(RunHelper::CountSelectedFunctions(&m_run), 8);
    m_run.Functions.Items = {item(2, false, 0)};
    EXPECT_EQ(RunHelper::CountSelectedFunctions(&m_run), 0);
    m_run.Functions.Fail = true;
    // A failure gives -1, which a caller can tell from 0, the valid answer when nothing is ticked.
    EXPECT_EQ(RunHelper::CountSelectedFunctions(&m_run), -1);
    EXPECT_EQ(RunHelper::CountSelectedFunctions(nullptr), -1);
}

TEST_F(RunHelperRuns, ValidateSettingsWarnsWithTheReason)
{
    QString shown;
    long flags = 0;
    WindowCountingHub hub; // prompts count as modal windows at the hub
    foundation::LibraryServices::SetHub(&hub);
    // The presenter writes to local variables by reference, so it has to be reset before they go
    // out of scope.
    foundation::UserPromptLib::SetPresenter([&](const QString& prompt, long f, const QString&) {
        shown = prompt;
        flags = f;
        return 1L;
    });
    EXPECT_TRUE(RunHelper::ValidateSettings(&m_run));
    // Valid settings must not bring up any prompt.
    EXPECT_TRUE(shown.isEmpty());
    m_run.InvalidReason = "No functions.";
    EXPECT_FALSE(RunHelper::ValidateSettings(&m_run));
    foundation::UserPromptLib::ResetPresenter();
    foundation::LibraryServices::SetHub(nullptr);
    EXPECT_EQ(shown, "Wrong settings.\n\nNo functions.");
    // Both bits of 48 have to be set; the mask leaves the other flag bits free.
    EXPECT_EQ(flags & 48, 48);
}

TEST_F(RunHelperRuns, VersionAndRegressionTests)
{
    EXPECT_TRUE(RunHelper::IsCurrentVersion(&m_run));
    m_run.VersionText = "4.3";
    EXPECT_FALSE(RunHelper::IsCurrentVersion(&m_run));
    // A null run is answered with false, not with an error.
    EXPECT_FALSE(RunHelper::IsRegressionLike(nullptr));
    EXPECT_FALSE(RunHelper::IsRegressionLike(&m_run));
    m_run.Category = 2;
    EXPECT_TRUE(RunHelper::IsRegressionLike(&m_run));
}

#include "library/foundation/LibraryServices.h"
#include "platform/shellbase/ConfigurationSettings.h"

#include <QFile>
#include <QTemporaryDir>

TEST(RunHelperColors, SettingColorFromTheConfiguration)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<configuration><appSettings>
        <add key="Run.ProgramLength.R" value="70"/>
        <add key="Run.ProgramLength.G" value="130"/>
        <add key="Run.ProgramLength.B" value="180"/>
        <add key="Broken.R" value="x"/>
        </appSettings></configuration>)");
    // Closing writes out the buffered text; without it Load could read an incomplete file.
    file.close();
    shellbase::ConfigurationSettings configuration;
    configuration.Load(path);
    foundation::LibraryServices::SetConfiguration(&configuration);
    // Red is the lowest byte, then green, then blue: 70 + 33280 + 11796480 = 11829830.
    EXPECT_EQ(RunHelper::GetSettingColor("Run.ProgramLength"), 70 + 130 * 256 + 180 * 65536);
    EXPECT_THROW(RunHelper::GetSettingColor("Run.Dynamics.BestFitness"), MrvnError);
    // "Broken" has a red part that is not a number and no green or blue, so no color is made up
    // from what is there.
    EXPECT_THROW(RunHelper::GetSettingColor("Broken"), MrvnError);
    // The library holds a pointer to the local configuration, so it is cleared before that object
    // is destroyed. Afterwards the same key that worked above raises an error.
    foundation::LibraryServices::SetConfiguration(nullptr);
    EXPECT_THROW(RunHelper::GetSettingColor("Run.ProgramLength"), MrvnError);
}
