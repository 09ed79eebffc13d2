/*
 * Checks the RunChartLists functions that turn a problem category, a chart code or a state number
 * into what the run panel's chart lists and menus show. Table-driven tests loop over rows of
 * inputs and expected results and stream the inputs into the failure message, so a failing row can
 * be told apart. The fixture pins the default locale before a test and puts the old one back after
 * it, so tests do not influence each other. The usage state packs two settings into one number,
 * which UsageStateAfter changes and CheckedCommand reads back.
 */
#include "library/runner/RunChartLists.h"

#include "interfaces/ProblemCategory.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace runner;
namespace c = runner::chartcode;
namespace u = runner::usagecommand;

namespace {

// Keeps the list's order, so one comparison checks both which charts are offered and where each
// stands.
std::vector<long> Codes(const ChartList& list)
{
    std::vector<long> codes;
    for (const ChartItem& item : list.Items)
        codes.push_back(item.Code);
    return codes;
}

// Texts such as 33.33% contain a decimal point, which another locale could write as a comma. The
// tests therefore run under the C locale, whatever the machine is set to.
class RunChartListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // QLocale() copies the current default, so it has to be read before the next line replaces
        // it. The other way round, TearDown would restore the C locale.
        m_locale = QLocale();
        QLocale::setDefault(QLocale::c());
    }
    // The default locale belongs to the whole process, so later tests in the same program would
    // inherit a change left in place.
    void TearDown() override { QLocale::setDefault(m_locale); }

private:
    QLocale m_locale;
};

TEST_F(RunChartListsTest, RightChartsFollowTheProblemCategoryAndEndOnAvgBestSize)
{
    const struct {
        long Category;
        long Records;
        std::vector<long> Codes;
        // A position in Codes, not a chart code: 3 in the classification row is kRocCurve. It is
        // -1 when nothing is preselected, as for category 7, whose list holds kAvgBestSize alone.
        int Selected;
    } cases[] = {
        {categories::kFunctionFinding,
         100,
         {c::kCurveFitting, c::kTargetSortedFitting, c::kModelSortedFitting, c::kStackedDistributions, c::kScatterPlot,
          c::kResidualsPlot, c::kAvgBestSize},
         0},
        {categories::kTimeSeries,
         100,
         {c::kCurveFitting, c::kTargetSortedFitting, c::kModelSortedFitting, c::kStackedDistributions, c::kScatterPlot,
          c::kResidualsPlot, c::kAvgBestSize},
         0},
        {categories::kClassification,
         100,
         {c::kBinomialByTarget, c::kBinomialByModel, c::kBinomialByBoth, c::kRocCurve, c::kClScatterPlot, c::kTapestry,
          c::kAvgBestSize},
         3},
        {categories::kLogisticRegression,
         100,
         {c::kBinomialByTarget, c::kBinomialByModel, c::kBinomialByBoth, c::kRocCurve, c::kClScatterPlot, c::kTapestry,
          c::kAvgBestSize},
         3},
        // Logic synthesis starts on "Target/Model Fit" up to 50 records.
        {categories::kLogicSynthesis,
         50,
         {c::kTargetModelFit, c::kBinomialByTarget, c::kBinomialByModel, c::kClScatterPlot, c::kTapestry,
          c::kAvgBestSize},
         0},
        {categories::kLogicSynthesis,
         51,
         {c::kTargetModelFit, c::kBinomialByTarget, c::kBinomialByModel, c::kClScatterPlot, c::kTapestry,
          c::kAvgBestSize},
         1},
        {7, 100, {c::kAvgBestSize}, -1},
    };
    for (const auto& t : cases) {
        const ChartList list = RunChartLists::RightCharts(t.Category, t.Records);
        EXPECT_EQ(Codes(list), t.Codes) << t.Category;
        EXPECT_EQ(list.Selected, t.Selected) << t.Category << " " << t.Records;
        EXPECT_EQ(list.Items.back().Text, QStringLiteral("Avg/Best Size"));
    }
    EXPECT_EQ(RunChartLists::RightCharts(categories::kClassification, 10).Items[3].Text, QStringLiteral("ROC Curve"));
}

TEST_F(RunChartListsTest, LeftChartsAreTheSameFiveForEveryRun)
{
    const ChartList left = RunChartLists::LeftCharts();
    EXPECT_EQ(Codes(left), (std::vector<long>{c::kSubProgramSizes, c::kSizeDistribution, c::kFitnessDistribution,
                                              c::kAllSizes, c::kAllFitnesses}));
    EXPECT_EQ(left.Selected, 0);
    for (long code : Codes(left)) {
        EXPECT_TRUE(RunChartLists::IsLeftChart(code));
        EXPECT_FALSE(RunChartLists::IsRightChart(code));
    }
    EXPECT_TRUE(RunChartLists::IsRightChart(c::kTapestry));
    EXPECT_FALSE(RunChartLists::IsRightChart(1065)) << "START is no chart";
}

TEST_F(RunChartListsTest, NavigationIsOffAtTheEndsOfAList)
{
    // Index counts from 0, so 6 of 7 is the last entry. The row with -1 stands for no selection: a
    // plain test of Index < Count - 1 would give -1 < 0 and switch Forward on, yet both directions
    // must stay off.
    const struct {
        int Index, Count;
        bool Back, Forward;
    } cases[] = {
        {0, 7, false, true}, {3, 7, true, true}, {6, 7, true, false}, {0, 1, false, false}, {-1, 1, false, false}};
    for (const auto& t : cases) {
        const auto nav = RunChartLists::NavigationOf(t.Index, t.Count);
        EXPECT_EQ(nav.Back, t.Back) << t.Index << "/" << t.Count;
        EXPECT_EQ(nav.Forward, t.Forward) << t.Index << "/" << t.Count;
    }
}

TEST_F(RunChartListsTest, FitChartsDrawTheConfiguredRecordsAndTargetModelFitFifty)
{
    // The result is the smaller of the two numbers minus one: 768 records under a limit of 1000
    // end at index 767, 5000 end at 999. No records give -1, which draws nothing.
    EXPECT_EQ(RunChartLists::LastCurveIndex(768, 1000), 767);
    EXPECT_EQ(RunChartLists::LastCurveIndex(5000, 1000), 999);
    EXPECT_EQ(RunChartLists::LastCurveIndex(0, 1000), -1);
    // Takes a last index, not a record count, and caps it at 49, the fiftieth record. 30 is below
    // the cap and comes back unchanged.
    EXPECT_EQ(RunChartLists::TargetModelFitEnd(120), 49);
    EXPECT_EQ(RunChartLists::TargetModelFitEnd(30), 30);
}

TEST_F(RunChartListsTest, CurveFittingMenuItemsByCategory)
{
    // The two logic synthesis rows differ in the selected chart alone, which shows that the
    // category by itself does not decide the menu.
    const struct {
        long Category, Selected;
        bool Cutoff, Markers, Misclassifications;
    } cases[] = {
        {categories::kFunctionFinding, c::kCurveFitting, false, true, false},
        {categories::kTimeSeries, c::kCurveFitting, false, true, false},
        {categories::kClassification, c::kBinomialByTarget, true, true, true},
        {categories::kLogicSynthesis, c::kTargetModelFit, false, false, false},
        {categories::kLogicSynthesis, c::kBinomialByTarget, false, true, true},
    };
    for (const auto& t : cases) {
        const auto menu = RunChartLists::CurveFittingMenuOf(t.Category, t.Selected);
        EXPECT_EQ(menu.CutoffVisible, t.Cutoff) << t.Category << " " << t.Selected;
        EXPECT_EQ(menu.MarkersVisible, t.Markers) << t.Category << " " << t.Selected;
        EXPECT_EQ(menu.MisclassificationsVisible, t.Misclassifications) << t.Category << " " << t.Selected;
    }
    EXPECT_FALSE(RunChartLists::ClScatterCutoffVisible(categories::kLogicSynthesis));
    EXPECT_TRUE(RunChartLists::ClScatterCutoffVisible(categories::kClassification));
}

TEST_F(RunChartListsTest, ConfusionCellsInPercentDropWholeDecimals)
{
    // Placeholders that no calculation could produce, so getting them back proves that the old
    // cells were returned.
    const QStringList previous{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    EXPECT_EQ(RunChartLists::ConfusionCells(40, 2, 3, 55, false, previous),
              (QStringList{QStringLiteral("40"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("55")}));
    EXPECT_EQ(
        RunChartLists::ConfusionCells(1, 1, 1, 1, true, previous),
        (QStringList{QStringLiteral("25%"), QStringLiteral("25%"), QStringLiteral("25%"), QStringLiteral("25%")}));
    // Shares are rounded to two decimals: 1 of 3 is 33.33% and 2 of 3 is 66.67%. A whole number
    // loses its decimals, hence 0% and not 0.00%.
    EXPECT_EQ(
        RunChartLists::ConfusionCells(1, 2, 0, 0, true, previous),
        (QStringList{QStringLiteral("33.33%"), QStringLiteral("66.67%"), QStringLiteral("0%"), QStringLiteral("0%")}));
    // No records counted: the cells keep what they showed.
    EXPECT_EQ(RunChartLists::ConfusionCells(0, 0, 0, 0, true, previous), previous);
}

TEST_F(RunChartListsTest, ConfusionMatrixCopiesAsATableOfTheShownCells)
{
    const QString text = RunChartLists::ConfusionCopyText(
        {QStringLiteral("40"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("55")});
    // Tabs separate the columns and CRLF the rows, with no line break at the end. The leading tab
    // leaves the corner cell empty, so that the headings stand above their numbers.
    EXPECT_EQ(text, QStringLiteral("\tYes (predicted)\tNo (predicted)\r\nYes (actual)\t40\t2\r\nNo (actual)\t3\t55"));
    EXPECT_TRUE(RunChartLists::ConfusionCopyText(
                    {QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--")})
                    .isEmpty());
    EXPECT_TRUE(RunChartLists::ConfusionCopyText({QString(), QString(), QString(), QString()}).isEmpty());
}

TEST_F(RunChartListsTest, CheckedQueryAnswersTheChartsAndTheUsageView)
{
    const long left = c::kAllSizes, right = c::kRocCurve;
    // State is twice the view plus the share: views 0, 1 and 2 are names, indexes and both, and an
    // odd state means percentages. So 3 is indexes with percentages, and 6 lies past the last view
    // and has no answer.
    const struct {
        long Asked, State;
        std::optional<long> Answer;
    } cases[] = {
        {u::kNames, 0, u::kNames},      {u::kNames, 1, u::kNames},           {u::kNames, 2, u::kIndexes},
        {u::kNames, 3, u::kIndexes},    {u::kNames, 4, u::kNamesAndIndexes}, {u::kNames, 5, u::kNamesAndIndexes},
        {u::kNames, 6, std::nullopt},   {u::kCounts, 3, u::kPercentages},    {u::kCounts, 4, u::kCounts},
        {c::kCurveFitting, 0, right},   {c::kBinomialByTarget, 0, right},    {c::kTargetModelFit, 0, right},
        {c::kSubProgramSizes, 0, left}, {c::kFitnessDistribution, 0, left},  {c::kRocCurve, 0, std::nullopt},
        {1065, 0, std::nullopt},
    };
    // Asked names a group and the answer is the command checked in it. kRocCurve gets no answer
    // even though it is the selected right chart, because it does not stand for its group.
    for (const auto& t : cases)
        EXPECT_EQ(RunChartLists::CheckedCommand(t.Asked, t.State, left, right), t.Answer) << t.Asked << " " << t.State;
}

TEST_F(RunChartListsTest, UsageCommandsChangeTheViewOrTheShare)
{
    // A view command keeps the share and a share command keeps the view. Choosing indexes in state
    // 1 gives 2 * 1 + 1 = 3; choosing percentages in state 4 sets the odd bit and gives 5.
    EXPECT_EQ(RunChartLists::UsageStateAfter(u::kIndexes, 1), 3);
    EXPECT_EQ(RunChartLists::UsageStateAfter(u::kNamesAndIndexes, 0), 4);
    EXPECT_EQ(RunChartLists::UsageStateAfter(u::kPercentages, 4), 5);
    EXPECT_EQ(RunChartLists::UsageStateAfter(u::kCounts, 5), 4);
    EXPECT_EQ(RunChartLists::UsageStateAfter(u::kNames, 3), 1);
    // A command from outside the usage group leaves the state as it was.
    EXPECT_EQ(RunChartLists::UsageStateAfter(c::kRocCurve, 3), 3);
    // The query reads back what a command set.
    for (long command : {u::kNames, u::kIndexes, u::kNamesAndIndexes})
        EXPECT_EQ(RunChartLists::CheckedCommand(u::kNames, RunChartLists::UsageStateAfter(command, 1), 0, 0), command);
}

} // namespace
