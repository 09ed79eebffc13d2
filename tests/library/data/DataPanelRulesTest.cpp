// The Data panel's rules without widgets: the selectors' lists per run kind,
// the view index, the highlight criteria and the records filter against
// counts made by hand, the thresholds, and the record IDs of the deletion
// dialog.
#include "MemoryDataSet.h"

#include "interfaces/ProblemCategory.h"
#include "library/data/DataPanelRules.h"
#include "library/datasets/DatasetFiltered.h"
#include "platform/core/Model.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace datapanel;

namespace {

// Flattens a selector list to its codes in list order, so that one EXPECT_EQ checks the members
// and their sequence together.
std::vector<long> Codes(const ChoiceList& list)
{
    std::vector<long> codes;
    for (const auto& c : list)
        codes.push_back(c.Code);
    return codes;
}

// One run kind and the lists its selectors must offer. Highlight serves for both the highlight
// list and the records filter, which share their codes and differ in the text of the first entry.
struct CategoryLists {
    long Category;
    std::vector<long> Data;
    std::vector<long> Highlight;
    // Just the number of scatter options is checked, not their codes.
    std::size_t ScatterOptions;
};

TEST(DataPanelRules, SelectorListsFollowTheRunKind)
{
    // Code 0 heads both lists. Codes 1 to 8 compare predicted with actual classes or pick one
    // class, and 9 to 12 go by the size of the error, so a run kind gets one group or the other.
    const std::vector<long> classes{0, 1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<long> errors{0, 9, 10, 11, 12};
    const CategoryLists cases[] = {
        {categories::kFunctionFinding, {0, 1, 2, 3}, errors, 2},
        {categories::kClassification, {0, 1, 2, 3}, classes, 6},
        {categories::kTimeSeries, {0, 1}, errors, 2},
        {categories::kLogicSynthesis, {0, 1, 2, 3}, classes, 6},
        {categories::kLogisticRegression, {0, 1, 2, 3}, classes, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Category);
        EXPECT_EQ(Codes(DataChoices(c.Category)), c.Data);
        EXPECT_EQ(Codes(HighlightChoices(c.Category)), c.Highlight);
        EXPECT_EQ(Codes(RecordsFilterChoices(c.Category)), c.Highlight);
        // Code 0 is the one entry whose wording depends on the selector: a single point when
        // highlighting, no restriction when filtering.
        EXPECT_EQ(HighlightChoices(c.Category).front().Text, QStringLiteral("Point"));
        EXPECT_EQ(RecordsFilterChoices(c.Category).front().Text, QStringLiteral("All"));
        EXPECT_EQ(ScatterRecordOptionChoices(c.Category).size(), c.ScatterOptions);
    }
    // The time-series list stops after two entries, and code 1 carries its own wording there.
    EXPECT_EQ(DataChoices(categories::kTimeSeries)[1].Text, QStringLiteral("Time Series"));
    EXPECT_EQ(Codes(DataChoicesNoValidation()), (std::vector<long>{0, 3}));
    // The flag cuts the chart list from five codes to two of the same codes, 1 and 4. The record
    // charts below use 3, 5 and 7, so a chart code tells on its own which of the two lists it came
    // from.
    EXPECT_EQ(Codes(ChartChoices(false)), (std::vector<long>{1, 2, 4, 6, 8}));
    EXPECT_EQ(Codes(ChartChoices(true)), (std::vector<long>{1, 4}));
    EXPECT_EQ(Codes(RecordChartChoices()), (std::vector<long>{3, 5, 7}));
    // Position 3 in the error list is code 11, since the list runs 0, 9, 10, 11, 12.
    EXPECT_EQ(HighlightChoices(categories::kFunctionFinding)[3].Text, QStringLiteral("Outliers (Absolute Error)"));
}

// The expected numbers follow 3 * (variables - 1) + data + 1 for data 0 to 2 and variables 1 to 6.
// Data 1 with variables 3 gives 6 + 1 + 1 = 8, and the last pair, 2 and 6, gives 18. A pair out of
// range on either side must give 0, which no valid pair can produce.
TEST(DataPanelRules, ViewIndexCoversEighteenViewsAndZeroElsewhere)
{
    struct Case {
        long Data, Variables;
        int Index;
    };
    for (const Case c : {Case{0, 1, 1}, Case{1, 1, 2}, Case{2, 1, 3}, Case{0, 2, 4}, Case{1, 3, 8}, Case{2, 6, 18},
                         Case{0, 6, 16}, Case{3, 1, 0}, Case{0, 0, 0}, Case{0, 7, 0}, Case{-1, 1, 0}}) {
        EXPECT_EQ(ViewIndex(c.Data, c.Variables), c.Index) << c.Data << "," << c.Variables;
    }
}

// The arguments go into the query in the order they are passed, and the boolean is written as 1 or
// 0. The second call uses other values in all six places, so that a swapped or fixed field shows
// up.
TEST(DataPanelRules, HelpQueryJoinsEveryField)
{
    EXPECT_EQ(HelpQuery(0, 1, true, 1, 0, 0),
              QStringLiteral("data=0&variables=1&charttype=1&chart=1&highlight=0&highlighttype=0"));
    EXPECT_EQ(HelpQuery(2, 5, false, 7, 1, 3),
              QStringLiteral("data=2&variables=5&charttype=0&chart=7&highlight=1&highlighttype=3"));
}

// Eight classification records, point numbers 11..18:
//   target       0    1    1    0    1                  0       1    0
//   raw output   0.2  0.7  0.4  0.6  0.499999999999999  0.4999  0.5  0.9
// With the threshold 0.5 the predictions are 0 1 0 1 1 0 1 1 (0.499999999999999
// differs from 0.5 by less than 1e-14 and so counts as at the threshold).
const std::vector<long> kPoints{11, 12, 13, 14, 15, 16, 17, 18};
// This vector, the point numbers and the outputs are parallel: one index is one record. Adding or
// moving a value in one of them means changing the others and the expected point lists below.
const std::vector<double> kTargets{0, 1, 1, 0, 1, 0, 1, 0};
const std::vector<double> kRaw{0.2, 0.7, 0.4, 0.6, 0.499999999999999, 0.4999, 0.5, 0.9};
// Outputs that are classes already. They differ from the targets at points 14 and 15, which leaves
// six hits.
const std::vector<double> kClasses{0, 1, 1, 1, 0, 0, 1, 0};
// Six regression records, point numbers 1..6: percentage errors 20 25 10 0 60 0,
// absolute errors 2 2.5 0.1 0 3 0.
const std::vector<long> kRegPoints{1, 2, 3, 4, 5, 6};
const std::vector<double> kRegTargets{10, 10, 0, 0, 5, -4};
const std::vector<double> kRegOutputs{12, 12.5, 0.1, 0, 8, -4};

// A criterion, its settings and the point numbers it must pick. Rounding splits the classes in the
// classification rows; Threshold is the error limit in the regression rows, a percentage or an
// absolute error depending on the criterion. Regression selects which of the two record sets is
// used.
struct HighlightCase {
    const char* Name;
    bool Regression;
    long Criterion;
    long OutputType;
    double Rounding;
    double Threshold;
    std::vector<long> Expected;
};

// Runs each criterion over one of the two record sets and compares the picked points with the hand
// count. Expected lists are in ascending point order and are compared as sequences, so the order
// in which the result is walked counts too.
TEST(DataPanelRules, HighlightCriteriaPickTheRecordsCountedByHand)
{
    // Predictions 0 1 0 1 1 0 1 1 against targets 0 1 1 0 1 0 1 0 disagree at 13, 14 and 18; the
    // other five are hits. With the threshold 0.9 only point 18 is predicted 1, which is wrong, so
    // the hits are the remaining negatives 11, 14 and 16. An error equal to the limit is a hit:
    // the limit 20 leaves 25 and 60 as outliers, and the absolute limit 3 leaves none.
    const HighlightCase cases[] = {
        {"misclassifications", false, criterion::kMisclassifications, outputtype::kRaw, 0.5, 0, {13, 14, 18}},
        {"hits", false, criterion::kHits, outputtype::kRaw, 0.5, 0, {11, 12, 15, 16, 17}},
        {"true positives", false, criterion::kTruePositives, outputtype::kRaw, 0.5, 0, {12, 15, 17}},
        {"true negatives", false, criterion::kTrueNegatives, outputtype::kRaw, 0.5, 0, {11, 16}},
        {"false positives", false, criterion::kFalsePositives, outputtype::kRaw, 0.5, 0, {14, 18}},
        {"false negatives", false, criterion::kFalseNegatives, outputtype::kRaw, 0.5, 0, {13}},
        {"positives", false, criterion::kPositives, outputtype::kRaw, 0.5, 0, {12, 13, 15, 17}},
        {"negatives", false, criterion::kNegatives, outputtype::kRaw, 0.5, 0, {11, 14, 16, 18}},
        {"raw with the model's threshold 0.9", false, criterion::kHits, outputtype::kRaw, 0.9, 0, {11, 14, 16}},
        {"probability ignores the model's threshold",
         false,
         criterion::kHits,
         outputtype::kProbability,
         0.9,
         0,
         {11, 12, 15, 16, 17}},
        {"outliers by percentage", true, criterion::kOutliersPercentage, outputtype::kRaw, 0.5, 20, {2, 5}},
        {"hits by percentage (20 is a hit)", true, criterion::kHitsPercentage, outputtype::kRaw, 0.5, 20, {1, 3, 4, 6}},
        {"outliers by absolute error 3", true, criterion::kOutliersAbsolute, outputtype::kRaw, 0.5, 3, {}},
        {"hits by absolute error 3", true, criterion::kHitsAbsolute, outputtype::kRaw, 0.5, 3, {1, 2, 3, 4, 5, 6}},
        {"outliers by absolute error 2", true, criterion::kOutliersAbsolute, outputtype::kRaw, 0.5, 2, {2, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HighlightInput in{c.Regression ? kRegPoints : kPoints,
                          c.Regression ? kRegTargets : kTargets,
                          c.Regression ? kRegOutputs : kRaw,
                          c.OutputType,
                          c.Rounding,
                          c.Threshold};
        const HighlightNumbers set = CollectHighlights(c.Criterion, in);
        std::vector<long> picked;
        for (const auto& [point, target] : set) {
            picked.push_back(point);
            // Point numbers start at 11 in the classification set, so the record's index has to be
            // looked up before its target can be read.
            const std::size_t i = static_cast<std::size_t>(
                std::find(in.PointNumbers.begin(), in.PointNumbers.end(), point) - in.PointNumbers.begin());
            EXPECT_EQ(target, in.Targets[i]) << "the item is the record's target";
        }
        EXPECT_EQ(picked, c.Expected);
    }
    // "Most Likely Class" compares the output itself with the target.
    HighlightInput classes{kPoints, kTargets, kClasses, outputtype::kMostLikelyClass, 0.5, 0};
    EXPECT_EQ(CollectHighlights(criterion::kHits, classes).size(), 6u);
    // Criteria that need a model pick nothing without outputs; 7 and 8 need none.
    HighlightInput noModel{kPoints, kTargets, {}, outputtype::kRaw, 0.5, 0};
    // The empty output vector stands for a run without a model. Positives are read from the
    // targets alone: points 12, 13, 15 and 17.
    EXPECT_TRUE(CollectHighlights(criterion::kMisclassifications, noModel).empty());
    EXPECT_EQ(CollectHighlights(criterion::kPositives, noModel).size(), 4u);
}

// The expression -4x + 2 is zero at x = 0.5, where the logistic curve passes 1/2, and falls from
// there, so low outputs become class 1. Against the targets 0 1 1 0 1 0 1 0 this misses 11, 12 and
// 16. Of these, 11 and 16 are false positives and 12 is a false negative. The flat line stays
// above 1/2, so all records are predicted 1 and the true positives are simply the four positives.
TEST(DataPanelRules, ALogisticModelsRawOutputsAreHighlightedByItsLine)
{
    // The eight classification records with the threshold 0.5 where the
    // line is 1/2. Falling line: class 1 at 0.5 and below, so the
    // predictions are 1 0 1 0 1 1 1 0.
    const struct {
        const char* Name;
        // Without a rule the raw output is compared with the rounding threshold directly, as in
        // the preceding test.
        std::optional<runfile::ClassRule> Line;
        long Criterion;
        std::vector<long> Expected;
    } cases[] = {
        {"falling line, hits", runfile::LogisticRule(-4, 2, 0.5), criterion::kHits, {13, 14, 15, 17, 18}},
        {"falling line, misclassifications",
         runfile::LogisticRule(-4, 2, 0.5),
         criterion::kMisclassifications,
         {11, 12, 16}},
        {"falling line, false positives", runfile::LogisticRule(-4, 2, 0.5), criterion::kFalsePositives, {11, 16}},
        {"flat line at class 1, true positives",
         runfile::LogisticRule(0, 1, 0.5),
         criterion::kTruePositives,
         {12, 13, 15, 17}},
        // A rising line classes as the threshold does.
        {"rising line, hits", runfile::LogisticRule(4, -2, 0.5), criterion::kHits, {11, 12, 15, 16, 17}},
        {"no line, hits", std::nullopt, criterion::kHits, {11, 12, 15, 16, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HighlightInput in{kPoints, kTargets, kRaw, outputtype::kRaw, 0.5, 0, c.Line};
        std::vector<long> picked;
        for (const auto& [point, target] : CollectHighlights(c.Criterion, in))
            picked.push_back(point);
        EXPECT_EQ(picked, c.Expected);
    }
    // Probabilities are the line's already: 1/2 and above is class 1.
    HighlightInput probability{
        kPoints, kTargets, kRaw, outputtype::kProbability, 0.5, 0, runfile::LogisticRule(-4, 2, 0.5)};
    // Read as probabilities, the eight values are predicted 0 1 0 1 1 0 1 1, wrong at 13, 14 and
    // 18.
    EXPECT_EQ(CollectHighlights(criterion::kHits, probability).size(), 5u);
}

TEST(DataPanelRules, ThresholdEdgesAndErrors)
{
    // The gap to 0.5 is about 1e-15, inside the tolerance of 1e-14; the next value falls short by
    // 1e-4 and stays below.
    EXPECT_TRUE(AtOrAbove(0.499999999999999, 0.5));
    EXPECT_FALSE(AtOrAbove(0.4999, 0.5));
    // The error is taken relative to the target: a difference of 2 on a target of 10 is 20
    // percent. With a target of 0 the absolute error times 100 stands in, so 0.1 gives 10 and the
    // division by zero is avoided.
    EXPECT_DOUBLE_EQ(ErrorPercentage(10, 12), 20);
    EXPECT_DOUBLE_EQ(ErrorPercentage(0, 0.1), 10);
    EXPECT_DOUBLE_EQ(ErrorPercentage(0, 0), 0);
    EXPECT_EQ(DefaultAbsoluteThreshold(0, 52), QStringLiteral("11"));
    // With the same first argument, turning the flag off halves the bins from 22 to 11. A first
    // argument of 0 still gives 2 bins rather than none.
    EXPECT_EQ(DefaultBins(1000, true, 2), 22);
    EXPECT_EQ(DefaultBins(1000, false, 2), 11);
    EXPECT_EQ(DefaultBins(0, true, 2), 2);
    EXPECT_EQ(NoModelMessage(criterion::kHitsAbsolute),
              QStringLiteral("No models were created for this project and Hits are relative to a model. To create "
                             "new models, please go to the Run Panel."));
    // The name drops the kind of error, so one message text serves the percentage and the absolute
    // variant. Positives depend on no model and therefore have no name here.
    EXPECT_EQ(CriterionModelName(criterion::kOutliersAbsolute), QStringLiteral("Outliers"));
    EXPECT_EQ(CriterionModelName(criterion::kPositives), QString());
    EXPECT_EQ(HighlightOptionName(criterion::kPoint, QStringLiteral("17")), QStringLiteral("Point 17"));
}

// The records filter keeps what DatasetFiltered keeps, counted by hand on the
// same records (its Raw prediction compares with the machine tolerance, so
// 0.499999999999999 is below 0.5 there: predictions 0 1 0 1 0 0 1 1).
TEST(DataPanelRules, RecordsFilterCodesKeepTheRecordsCountedByHand)
{
    // The columns are given as outputs first, targets last; the last column is the response. The
    // outputs set repeats the same two columns, so the kept rows can be counted from the tables
    // above.
    auto classData = std::make_shared<MemoryDataSet>(std::vector<std::vector<double>>{kRaw, kTargets});
    auto classOutputs = std::make_shared<MemoryDataSet>(std::vector<std::vector<double>>{kRaw, kTargets});
    auto regData = std::make_shared<MemoryDataSet>(std::vector<std::vector<double>>{kRegOutputs, kRegTargets});
    auto regOutputs = std::make_shared<MemoryDataSet>(std::vector<std::vector<double>>{kRegOutputs, kRegTargets});
    core::Model model;
    model.SetRoundingThreshold(0.5);
    // Code is the same number the selector lists carry. Precision is the error limit for codes 9
    // to 12, a percentage for the first two and an absolute error for the others; the class codes
    // get 0.
    struct Case {
        long Code;
        bool Regression;
        double Precision;
        int Kept;
    };
    // Predictions 0 1 0 1 0 0 1 1 are wrong at 13, 14, 15 and 18, giving four misclassifications
    // and four hits, where the highlight rules count three and five. The difference is point 15
    // alone, which also makes the false negatives two instead of one. The regression counts agree
    // with the highlight lists.
    const Case cases[] = {
        {1, false, 0, 4}, {2, false, 0, 4}, {3, false, 0, 2}, {4, false, 0, 2},  {5, false, 0, 2}, {6, false, 0, 2},
        {7, false, 0, 4}, {8, false, 0, 4}, {9, true, 20, 2}, {10, true, 20, 4}, {11, true, 3, 0}, {12, true, 3, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        // A new filter for each code, so no rows kept for the previous one can enter the count.
        datasets::DatasetFiltered filtered;
        filtered.Init(c.Regression ? regData : classData, static_cast<int>(c.Code),
                      c.Regression ? regOutputs : classOutputs, &model, c.Precision, outputtype::kRaw);
        EXPECT_EQ(filtered.Rows(), c.Kept);
    }
    // Without a model only the positives and negatives can be built.
    datasets::DatasetFiltered positives;
    // Neither outputs nor a model is passed; the four rows come from the targets.
    positives.Init(classData, criterion::kPositives, nullptr, nullptr, 0, outputtype::kRaw);
    EXPECT_EQ(positives.Rows(), 4);
}

// What the user typed and the outcome expected from the check. A refused text yields no IDs, even
// when an earlier ID in it was good.
struct IdCase {
    const char* Text;
    bool Ok;
    std::vector<long> Ids;
    const char* Message;
};

// The check covers the whole text before handing back any IDs, so a caller gets either the
// complete list or a message. Order and repeats are kept: "4 3 4" gives three IDs. Extra spaces
// are skipped, but an empty text is refused with a message that quotes no value. Anything other
// than a whole number of at least 1 gets the range message, and a number above the maximum gets
// the other one.
TEST(DataPanelRules, RecordIdsAreCheckedBeforeAnythingIsDeleted)
{
    const IdCase cases[] = {
        {"5 9 7", true, {5, 9, 7}, ""},
        {"3 3", true, {3, 3}, ""},
        {"4 3 4", true, {4, 3, 4}, ""},
        {"5  9 ", true, {5, 9}, ""},
        {"", false, {}, "Invalid record ID. Please enter a valid ID or press Cancel."},
        {"0", false, {}, "Invalid record ID (0). Please enter an integer value between 1 and 100."},
        {"-3", false, {}, "Invalid record ID (-3). Please enter an integer value between 1 and 100."},
        {"2.5", false, {}, "Invalid record ID (2.5). Please enter an integer value between 1 and 100."},
        {"abc", false, {}, "Invalid record ID (abc). Please enter an integer value between 1 and 100."},
        {"150", false, {}, "Invalid record ID (150); max value is 100."},
        {"4 150", false, {}, "Invalid record ID (150); max value is 100."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The 100 is the highest ID allowed and is the figure quoted in the messages.
        const RecordIdCheck check = CheckRecordIds(QString::fromLatin1(c.Text), 100, QStringLiteral("."));
        EXPECT_EQ(check.Ok, c.Ok);
        EXPECT_EQ(check.Ids, c.Ids);
        EXPECT_EQ(check.Message, QString::fromLatin1(c.Message));
    }
}

} // namespace

// A failed click on a chart's menu is logged under the handler of the menu
// that was shown: each chart kind's own menu, or its points list.
TEST(DataPanelRules, ChartMenuClicksAreLoggedUnderTheirMenusHandler)
{
    // The kind of chart, whether its points list was open, and the expected handler name.
    // Histograms and the statistics chart share one handler, and so do the two scatter plots, so
    // several kinds map to the same text.
    const struct {
        int kind;
        bool points;
        const char* source;
    } cases[] = {
        {chartslot::kSequentialDistribution, false, "Data_mnuSequenceVarChart_Click"},
        {chartslot::kSequentialDistribution, true, "Data_mnuSequenceVarShowPoints_Click"},
        {chartslot::kBivariateLine, false, "Data_mnuBiVariableChart_Click"},
        {chartslot::kBivariateLine, true, "Data_mnuBiVariableChartShowPoints_Click"},
        {chartslot::kRecordSequence, false, "Data_mnuSequenceRecChart_Click"},
        {chartslot::kRecordSequence, true, "Data_mnuSequenceRecShowPoints_Click"},
        {chartslot::kHistogram, false, "Data_mnuHistogramChart_Click"},
        {chartslot::kRecordHistogram, false, "Data_mnuHistogramChart_Click"},
        {chartslot::kStatistics, false, "Data_mnuHistogramChart_Click"},
        {chartslot::kScatterPlot, false, "Data_mnuScatterPlotChart_Click"},
        {chartslot::kRecordScatterPlot, false, "Data_mnuScatterPlotChart_Click"},
        {chartslot::kScatterPlot, true, "Data_mnuScatterPlotShowPoints_Click"},
        {chartslot::kRecordScatterPlot, true, "Data_mnuScatterPlotShowPoints_Click"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChartMenuLogSource(c.kind, c.points), QLatin1String(c.source)) << c.kind << " " << c.points;
}
