#include "library/foundation/RunHelper.h"
#include "interfaces/MrvnError.h"

#include "ScopedUserLocale.h"

#include <gtest/gtest.h>

using foundation::RunHelper;

class RunHelperTexts : public testing::Test {
protected:
    ScopedUserLocale m_locale{ScopedUserLocale::PointDecimal()};
};

TEST_F(RunHelperTexts, SentinelValuesOfEveryFormatter)
{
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
    EXPECT_EQ(RunHelper::FormatStatDigits("not a number"), "--");
}

TEST_F(RunHelperTexts, StatTextReplacesOnlyNonNumbersAndTheMissingValue)
{
    EXPECT_EQ(RunHelper::FormatStatText("abc"), "--");
    EXPECT_EQ(RunHelper::FormatStatText("0.25"), "0.25");
    EXPECT_EQ(RunHelper::FormatStatText("-11111"), "--");
    EXPECT_EQ(RunHelper::FormatStatText("-200"), "-200");
    EXPECT_THROW(RunHelper::FormatStatOrUndefined("abc"), MrvnError);
}

TEST_F(RunHelperTexts, PercentTexts)
{
    const struct { double p; const char* text; } cases[] = {
        {0, "0%"}, {100, "100%"}, {50, "50%"}, {12.5, "12.5%"}, {12.34, "12.34%"},
        {33.333, "33.33%"}, {10, "10%"}, {99.999, "100%"}, {0.001, "0%"}, {7.1, "7.1%"}, {-5, "-5%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunHelper::FormatPercent(c.p).toStdString(), c.text) << c.p;
}

TEST_F(RunHelperTexts, PercentOfStatisticsWithSentinels)
{
    const struct { QVariant value; const char* percent; const char* complement; } cases[] = {
        {80.0, "80%", "20%"},
        {12.5, "12.5%", "87.5%"},
        {-3.0, "--", "--"},
        {-200.0, "UNDEFINED", "UNDEFINED"},
        {-11111.0, "--", "--"},
        {QString("-2"), "--", "--"},
        {QString("abc"), "--", "--"},
        {1.0, "1%", "99%"},
        {0.0, "0%", "100%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunHelper::FormatPercentVariant(c.value).toStdString(), c.percent) << c.value.toString().toStdString();
        EXPECT_EQ(RunHelper::FormatPercentValue(c.value).toStdString(), c.percent);
        EXPECT_EQ(RunHelper::FormatComplementPercentVariant(c.value).toStdString(), c.complement);
    }
}

TEST_F(RunHelperTexts, PercentWithCount)
{
    EXPECT_EQ(RunHelper::FormatPercentWithCount(95.5, 191, true), "95.5% (191)");
    EXPECT_EQ(RunHelper::FormatPercentWithCount(80, 0, true), "80%");
    EXPECT_EQ(RunHelper::FormatPercentWithCount(80, 5, false), "80%");
    EXPECT_EQ(RunHelper::FormatPercentWithCount(-3, 5, true), "--");
    EXPECT_EQ(RunHelper::FormatPercentWithCount(-200, 5, true), "UNDEFINED (5)");
    EXPECT_EQ(RunHelper::FormatComplementPercentWithCount(80, 0, true), "20% (0)");
    EXPECT_EQ(RunHelper::FormatComplementPercentWithCount(80, 3, false), "20%");
    EXPECT_EQ(RunHelper::FormatComplementPercentWithCount(-11111, 3, true), "--");
}

TEST(RunHelperTextsComma, PercentAndStatFollowTheUsersDecimalComma)
{
    ScopedUserLocale locale(ScopedUserLocale::CommaDecimal());
    EXPECT_EQ(RunHelper::FormatPercent(12.5), "12,5%");
    EXPECT_EQ(RunHelper::FormatPercent(12.0), "12%");
    EXPECT_EQ(RunHelper::FormatPercent(12.34), "12,34%");
    EXPECT_EQ(RunHelper::FormatStat(0.25), "0,25");
    EXPECT_EQ(RunHelper::FormatPercentVariant(12.5), "12,5%");
    EXPECT_EQ(RunHelper::FormatPercentVariant(QString("80")), "80%");
    EXPECT_EQ(RunHelper::FormatStatDigits("0,25"), "0,250000000000000");
}

TEST(RunHelperNames, StrategyNames)
{
    const struct { long id; const char* name; } cases[] = {
        {1177, ""}, {1178, "Optimal Evolution"}, {1179, "Constant Fine-Tuning"}, {1180, "Model Fine-Tuning"},
        {1181, "Sub-set Selection"}, {1182, "Custom"}, {1183, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunHelper::GetStrategyName(c.id).toStdString(), c.name) << c.id;
    EXPECT_EQ(RunHelper::GetFitnessFunctionName(15, false), "Positive Correl");
}

TEST(RunHelperCommands, CommandClasses)
{
    const struct { long id; bool settings; bool view; bool runPanel; bool history; } cases[] = {
        {1172, false, false, false, false}, {1173, true, false, false, false}, {1183, true, false, false, false},
        {1184, false, false, false, false}, {1050, false, false, true, false}, {1065, false, false, true, false},
        {1067, false, false, true, false}, {1068, false, false, false, false}, {1072, false, true, true, false},
        {1076, false, false, true, false}, {1077, false, false, false, false}, {1078, false, true, true, false},
        {1110, false, false, true, false}, {1121, false, true, true, false}, {1148, false, false, false, false},
        {1150, false, true, true, false}, {1186, false, false, true, false}, {1187, false, true, true, false},
        {1196, false, true, true, false}, {1197, false, false, false, true}, {1163, false, false, false, true},
        {1166, false, false, false, false}, {1167, false, false, false, true}, {1203, false, false, false, true},
    };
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
    const struct { long head; long arity; long kind; long tail; long gene; } cases[] = {
        {7, 2, 0, 8, 15}, {7, 2, 1, 8, 15}, {7, 2, 2, 8, 23}, {7, 2, 3, 8, 23},
        {10, 4, 0, 31, 41}, {10, 4, 2, 31, 72}, {7, 2, 4, 8, 0}, {7, 2, -1, 8, 0}, {0, 2, 2, 1, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunHelper::GetTailLength(c.head, c.arity), c.tail);
        EXPECT_EQ(RunHelper::GetGeneLength(c.head, c.arity, c.kind), c.gene) << c.head << "/" << c.kind;
        EXPECT_EQ(RunHelper::GetChromosomeLength(3, c.head, c.arity, c.kind), 3 * c.gene);
    }
}

TEST(RunHelperSizes, FitChromosomeSizeAtTheLimit)
{
    const struct {
        long genes; long head; long arity; bool keepHead; long kind; long fittedGenes; long fittedHead;
    } cases[] = {
        // Keep the head: as many genes as fit.
        {200, 7, 2, true, 0, 136, 7},   // 136 x 15 = 2040
        {200, 7, 2, true, 2, 89, 7},    // 89 x 23 = 2047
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
        long genes = c.genes;
        long head = c.head;
        RunHelper::FitChromosomeSize(genes, head, c.arity, c.keepHead, c.kind);
        EXPECT_EQ(genes, c.fittedGenes) << c.genes << "/" << c.head << "/" << c.kind;
        EXPECT_EQ(head, c.fittedHead) << c.genes << "/" << c.head << "/" << c.kind;
    }
}

TEST(RunHelperSizes, FitChromosomeSizeWithoutGenesOrArityIsAnErrorNotACrash)
{
    long genes = 0;
    long head = 7;
    EXPECT_THROW(RunHelper::FitChromosomeSize(genes, head, 2, false, 0), MrvnError);
    genes = 5;
    EXPECT_THROW(RunHelper::FitChromosomeSize(genes, head, 0, false, 0), MrvnError);
}

TEST(RunHelperCategories, RegressionLike)
{
    for (long category : {0, 2})
        EXPECT_TRUE(RunHelper::IsRegressionLikeCategory(category));
    for (long category : {1, 3, 4, 10000})
        EXPECT_FALSE(RunHelper::IsRegressionLikeCategory(category));
}
