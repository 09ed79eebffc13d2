/*
 * Drives a DVDataset view through the checks of its contract, its Init and its statistics, mostly
 * on small tables whose expected results can be worked out by hand. Tables are given as a list of
 * columns with the response last, and cells are then read as column, row. Statistics are absent
 * until CalculateStatistics has run to its end; before that their readers fail with error 91,
 * except that the response column's minimum and maximum come from the source at once. Class counts
 * take another path, from the source when it has class statistics and otherwise from the view's
 * own response. Refusals are compared by error number through ErrorNumberOf.
 */
#include "ViewFixtures.h"

#include "library/foundation/RunHelper.h"
#include "tests/library/foundation/ScopedUserLocale.h"

#include <gtest/gtest.h>

using namespace datasets;
using namespace datasets::test;

TEST(DataSetContract, ShapeLabelsAndRowNumbers)
{
    // Three columns of three rows; TerminalCount leaves out the response, hence 2.
    auto view = MakeDV({{1, 2, 3}, {4, 5, 6}, {0, 1, 0}});
    EXPECT_EQ(view->Columns(), 3);
    EXPECT_EQ(view->Rows(), 3);
    EXPECT_EQ(view->TerminalCount(), 2);
    EXPECT_EQ(view->GetLabel(1), "v1");
    EXPECT_EQ(view->GetLongLabel(2), "Variable 2");
    EXPECT_EQ(view->GetColumnIndex(0), 2000);
    EXPECT_EQ(view->GetRowOriginalIndex(2), 13);
    EXPECT_EQ(view->GetRowNumber(0), 1);
    // The row number is the index plus one and is not checked against the table: 99 gives 100
    // although there are three rows.
    EXPECT_EQ(view->GetRowNumber(99), 100);
    // Members no caller uses on a view answer at once.
    EXPECT_FALSE(view->IsReady());
    EXPECT_FALSE(view->FormatDataAs(1));
    EXPECT_EQ(view->SetProperty("3", "EmbeddingDimension"), "");
    EXPECT_EQ(view->GetTargetMinorityClassCount(), 0);
    EXPECT_EQ(view->GetTargetMajorityClass(), 0.0);
    EXPECT_EQ(view->GetRowOriginalValueByRecordId(11, -1), "");
    EXPECT_EQ(view->DataSetType(), 0);
}

TEST(DataSetContract, CellsOutsideTheTableAreRefused)
{
    auto view = MakeDV({{1, 2}, {0, 1}});
    // The calls are stored as functions so that one loop can run them and name the failing one by
    // its position. Valid columns and rows here are 0 and 1, so index 2 tests the first value past
    // the end and -1 the last before the start.
    const std::function<void()> reads[] = {
        [&] { view->GetItem(2, 0); },
        [&] { view->GetItem(0, 2); },
        [&] { view->GetItem(-1, 0); },
        [&] { view->GetItemString(0, -1); },
        [&] { view->GetLabel(2); },
        [&] { view->GetLongLabel(-1); },
        [&] { view->GetColumnIndex(5); },
        [&] { view->GetRowOriginalIndex(2); },
        [&] {
            std::vector<double> v;
            view->Vectorize(3, v);
        },
        [&] {
            std::vector<double> v;
            view->Vectorize(0, v, -1, 1);
        },
        [&] {
            // A last row before the start row is refused as well; it does not count as an empty
            // range.
            std::vector<double> v;
            view->Vectorize(0, v, 1, 0);
        },
    };
    for (std::size_t i = 0; i < std::size(reads); ++i)
        EXPECT_EQ(ErrorNumberOf(reads[i]), 9) << "read " << i;
}

TEST(DataSetContract, VectorizeStartsAtTheStartRowAndStopsAtTheLast)
{
    std::vector<double> column(10);
    // The values 0, 1.5 up to 13.5 all differ, so a result shifted by even one row would not
    // compare equal.
    for (int i = 0; i < 10; ++i)
        column[static_cast<std::size_t>(i)] = i * 1.5;
    auto view = MakeDV({column, column, std::vector<double>(10, 1.0)});
    std::vector<double> values;
    view->Vectorize(1, values);
    EXPECT_EQ(values, column);
    // A last row beyond the table is cut to the table's end, unlike a start row outside it, which
    // is refused. Rows 5 to 9 remain, giving 7.5 to 13.5. The vector still holds ten values from
    // the call before, so the comparison also shows that old contents are replaced and not
    // appended to.
    view->Vectorize(1, values, 5, 1000);
    EXPECT_EQ(values, std::vector<double>(column.begin() + 5, column.end()));
}

TEST(DataSetContract, ItemTextFollowsTheUserLocale)
{
    auto view = MakeDV({{0.1, 1234567.5}, {0, 1}});
    {
        // The block ends this locale object before the comma one is made, so the two do not
        // overlap. The view stays the same throughout, which shows that the text is formed when
        // asked for and not when the view is built.
        ScopedUserLocale locale(ScopedUserLocale::PointDecimal());
        EXPECT_EQ(view->GetItemString(0, 0), "0.1");
        // The text has no group separators, even for a number above a million.
        EXPECT_EQ(view->GetItemString(0, 1), "1234567.5");
    }
    ScopedUserLocale locale(ScopedUserLocale::CommaDecimal());
    EXPECT_EQ(view->GetItemString(0, 0), "0,1");
}

TEST(DVDataset, InitCopiesTheArraysAndRefusesShortOnes)
{
    std::vector<std::vector<double>> values{{1, 2}, {0, 1}};
    auto source = std::make_shared<TableDataSet>(values);
    DVDataset view;
    std::vector<long> ids{5, 6};
    view.Init(source, ids, values, {"a", "y"}, {"A", "Y"}, {7, 0}, 2, 2);
    // Changing the caller's arrays after Init must not reach the view: cell (0, 0) stays 1 and the
    // first id stays 5.
    values[0][0] = 99;
    ids[0] = 99;
    EXPECT_EQ(view.GetItem(0, 0), 1.0);
    EXPECT_EQ(view.GetRowOriginalIndex(0), 5);

    DVDataset shortView;
    // One id for two rows is refused here, and one column of values for two columns in the next
    // call; the other arguments fit, so the error can be tied to the short array.
    EXPECT_EQ(ErrorNumberOf([&] { shortView.Init(source, {1}, values, {"a", "y"}, {"A", "Y"}, {7, 0}, 2, 2); }), 9);
    EXPECT_EQ(ErrorNumberOf([&] { shortView.Init(source, ids, {{1, 2}}, {"a", "y"}, {"A", "Y"}, {7, 0}, 2, 2); }), 9);
    // A refused build leaves the view empty, not half made.
    EXPECT_EQ(shortView.Rows(), 0);
    EXPECT_EQ(shortView.Columns(), 0);
}

TEST(DVDataset, ResponseExtremesComeFromTheSourceAtOnce)
{
    auto source = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{0, 0, 0}, {4, -2, 9}});
    // The view's own response is constant 7 while the source's runs from -2 to 9, so the expected
    // extremes can come from nowhere but the source.
    auto view = MakeDV({{1, 2, 3}, {7, 7, 7}}, source);
    EXPECT_EQ(view->GetMin(1), -2.0);
    EXPECT_EQ(view->GetMax(1), 9.0);
    // Other columns need the statistics first.
    EXPECT_EQ(ErrorNumberOf([&] { view->GetMin(0); }), 91);
    EXPECT_EQ(ErrorNumberOf([&] { view->GetGlobalCentroid(0); }), 91);
    double value = 0, centroid = 0;
    EXPECT_EQ(ErrorNumberOf([&] { view->GetClassCentroid(0, 0, value, centroid); }), 91);
}

TEST(DVDataset, ClassValuesAreFoundByScanFromTheFirstRow)
{
    // The lower of the two values found is class 0, even when the higher comes first, as in 1, 0,
    // 1, 0. The values are not simply the extremes: for 3, 7, 1, 9, 0 the result is 1 and 7, and
    // the later 9 and 0 change nothing. A constant response gives the same value twice.
    const struct {
        std::vector<double> response;
        double class0;
        double class1;
    } cases[] = {
        {{1, 0, 1, 0}, 0, 1},
        {{5, 5, 5}, 5, 5},
        {{3, 7, 1, 9, 0}, 1, 7},
        // The second class only in the last record still counts.
        {{0, 0, 0, 1}, 0, 1},
    };
    for (const auto& c : cases) {
        std::vector<double> x(c.response.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 10.0 * static_cast<double>(i);
        auto view = MakeDV({x, c.response});
        view->CalculateStatistics(nullptr);
        // The value -1 occurs in no case, so an output left unwritten would fail the comparison.
        // The centroid in m is needed for the call but not checked here.
        double v0 = -1, v1 = -1, m = 0;
        view->GetClassCentroid(0, 0, v0, m);
        view->GetClassCentroid(0, 1, v1, m);
        EXPECT_EQ(v0, c.class0);
        EXPECT_EQ(v1, c.class1);
    }
}

TEST(DVDataset, ClassStatisticsUseOnlyTheTwoClassValues)
{
    // Classes 1 and 7; the rows with 3, 9 and 0 belong to neither.
    auto view = MakeDV({{10, 20, 30, 40, 50, 60}, {3, 7, 1, 9, 0, 7}});
    view->CalculateStatistics(nullptr);
    double cls = 0, mean = 0, median = 0;
    view->GetClassCentroid(0, 0, cls, mean);
    EXPECT_EQ(cls, 1);
    EXPECT_EQ(mean, 30);
    view->GetClassCentroid(0, 1, cls, mean);
    view->GetClassMedoid(0, 1, cls, median);
    EXPECT_EQ(cls, 7);
    EXPECT_EQ(mean, 40);
    EXPECT_EQ(median, 40);

    // One response value: both classes hold every row.
    auto constant = MakeDV({{1, 2, 6}, {5, 5, 5}});
    constant->CalculateStatistics(nullptr);
    double m0 = 0, m1 = 0;
    constant->GetClassCentroid(0, 0, cls, m0);
    constant->GetClassCentroid(0, 1, cls, m1);
    EXPECT_EQ(m0, 3);
    EXPECT_EQ(m1, 3);
}

TEST(DVDataset, GlobalStatisticsOfEveryColumn)
{
    // Mean and median are both 2.5, the median as the average of the middle values 2 and 3. The
    // squared deviations add up to 5, and the expected deviation is the root of 5 / 3, so the
    // divisor is the row count less one.
    auto view = MakeDV({{4, 1, 3, 2}, {0, 1, 0, 1}});
    view->CalculateStatistics(nullptr);
    EXPECT_TRUE(view->HasGlobalRecordStatistics());
    EXPECT_TRUE(view->HasClassRecordStatistics());
    EXPECT_DOUBLE_EQ(view->GetGlobalCentroid(0), 2.5);
    EXPECT_DOUBLE_EQ(view->GetGlobalMedoid(0), 2.5);
    EXPECT_NEAR(view->GetStandardDeviation(0), 1.2909944487, 1e-9);
    EXPECT_EQ(view->GetMin(0), 1);
    EXPECT_EQ(view->GetMax(0), 4);
    // The response column keeps the source's extremes.
    EXPECT_EQ(view->GetMax(1), 1);
    EXPECT_DOUBLE_EQ(view->GetGlobalCentroid(1), 0.5);
}

TEST(DVDataset, StoppedStatisticsLeaveTheViewAsItWasAndTheNextCallComputesThemAll)
{
    auto view = MakeDV({{1, 2}, {3, 4}, {5, 6}, {0, 1}});
    RecordingFeedback feedback;
    // 4 columns in the global part, then the third column of the class part.
    feedback.stopAt = 4 + 3;
    view->CalculateStatistics(&feedback);
    // The global part was done, but nothing goes in place before the end.
    EXPECT_FALSE(view->HasGlobalRecordStatistics());
    EXPECT_FALSE(view->HasClassRecordStatistics());
    // A stopped run does not report that it finished.
    EXPECT_EQ(feedback.finished, 0);
    ASSERT_FALSE(feedback.calls.empty());
    EXPECT_EQ(feedback.calls[0].Position, 1);
    EXPECT_EQ(feedback.calls[0].Message, "Processing variable d0");
    // Calls 0 to 3 belong to the global part and 4 to 7 to the class part, so index 6 is the third
    // column again, and it is also the call that stops the run.
    EXPECT_EQ(feedback.calls[6].Message, "Processing variable d2");
    double cls = 0, centroid = -1;
    EXPECT_EQ(ErrorNumberOf([&] { view->GetClassCentroid(0, 0, cls, centroid); }), 91);
    EXPECT_EQ(ErrorNumberOf([&] { view->GetGlobalCentroid(0); }), 91);

    RecordingFeedback again;
    view->CalculateStatistics(&again);
    // Eight calls for four columns mean that the global part is computed again too; nothing is
    // carried over from the stopped run.
    EXPECT_EQ(again.calls.size(), 8u); // both parts
    EXPECT_EQ(again.finished, 1);
    EXPECT_TRUE(view->HasGlobalRecordStatistics());
    EXPECT_TRUE(view->HasClassRecordStatistics());
    view->GetClassCentroid(0, 0, cls, centroid);
    EXPECT_EQ(centroid, 1);

    // With the statistics in place a further call computes nothing and makes no progress calls,
    // but still reports the finish once, so a caller waiting for that report gets it.
    RecordingFeedback done;
    view->CalculateStatistics(&done);
    EXPECT_TRUE(done.calls.empty());
    EXPECT_EQ(done.finished, 1);
}

TEST(DVDataset, StopAtTheFirstColumnSetsNoFlag)
{
    auto view = MakeDV({{1, 2}, {0, 1}});
    RecordingFeedback feedback;
    // The stop falls inside the global part here, where the test above stops in the class part;
    // both must leave the view without statistics.
    feedback.stopAt = 1;
    view->CalculateStatistics(&feedback);
    EXPECT_FALSE(view->HasGlobalRecordStatistics());
    EXPECT_FALSE(view->HasClassRecordStatistics());
    // As before any calculation: the readers say the statistics are missing.
    EXPECT_EQ(ErrorNumberOf([&] { view->GetGlobalCentroid(0); }), 91);
    EXPECT_EQ(ErrorNumberOf([&] { view->GetMin(0); }), 91);
}

TEST(DVDataset, StatisticThatCannotBeComputedIsStoredAsNotComputed)
{
    // The view is given a pointer to this object, so it is declared first and outlives the view.
    FailingStatistics failing;
    auto view = MakeDV({{1, 2, 3}, {0, 1, 1}});
    view->SetStatisticsRoutines(&failing);
    view->CalculateStatistics(nullptr);
    const double sentinel = foundation::RunHelper::StatMissing;
    // A failed routine does not fail the whole run. The readers return the stored marker and do
    // not raise error 91, so callers have to test for it with IsMissingStat before using the
    // number; FormatStat shows it as two dashes.
    EXPECT_EQ(view->GetGlobalCentroid(0), sentinel);
    EXPECT_EQ(view->GetGlobalMedoid(0), sentinel);
    EXPECT_EQ(view->GetStandardDeviation(0), sentinel);
    EXPECT_EQ(view->GetMin(0), sentinel);
    EXPECT_EQ(view->GetMax(0), sentinel);
    double cls = 0, centroid = 0;
    view->GetClassCentroid(0, 1, cls, centroid);
    EXPECT_EQ(centroid, sentinel);
    EXPECT_TRUE(foundation::RunHelper::IsMissingStat(view->GetGlobalCentroid(0)));
    EXPECT_EQ(foundation::RunHelper::FormatStat(view->GetGlobalCentroid(0)), "--");
}

TEST(DVDataset, AViewWithoutRowsComputesWithoutFailing)
{
    // Two columns without rows: the run counts as complete and sets both flags, while the mean is
    // marked as missing.
    auto view = MakeDV({{}, {}});
    RecordingFeedback feedback;
    view->CalculateStatistics(&feedback);
    EXPECT_TRUE(view->HasGlobalRecordStatistics());
    EXPECT_TRUE(view->HasClassRecordStatistics());
    EXPECT_TRUE(foundation::RunHelper::IsMissingStat(view->GetGlobalCentroid(0)));
    EXPECT_EQ(feedback.finished, 1);
}

TEST(DVDataset, ClassCountsAreReadFromTheSourceWhenItHasThem)
{
    auto source = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{1, 2, 3}, {0, 1, 1}});
    auto view = MakeDV({{1, 2, 3}, {0, 1, 1}}, source);
    // The source gets its statistics after the view was built, so the counts have to be fetched
    // when asked for. A class number other than 0 or 1 gives 0.
    source->classStats = true;
    source->classCounts[0] = 1;
    source->classCounts[1] = 2;
    EXPECT_EQ(view->GetTargetClassCount(0), 1);
    EXPECT_EQ(view->GetTargetClassCount(1), 2);
    EXPECT_EQ(view->GetTargetClassCount(2), 0);
    // Counts once read stay while the source has no class statistics.
    source->classStats = false;
    // The 50 would show up below if the view still read the source; the expected 1 is the count it
    // kept.
    source->classCounts[0] = 50;
    EXPECT_EQ(view->GetTargetClassCount(0), 1);
}

// Before its source has class statistics the view counts the classes of the
// response it holds, at the source's response minimum and maximum, and keeps
// them; a source that has its statistics is read from then on.
TEST(DVDataset, ClassCountsBeforeTheSourceHasStatisticsAreTheViewsOwn)
{
    // In 5, 9, 5, 9, 9, 9 the minimum 5 occurs twice and the maximum 9 four times. When the two
    // are equal, as in 3, 3, the rows count for class 0 and class 1 gets 0, unlike the class
    // statistics, where both classes then hold all rows.
    const struct {
        std::vector<double> Response;
        long Negatives, Positives;
    } cases[] = {
        {{0, 1, 1}, 1, 2},
        {{1, 0, 1, 0, 0}, 3, 2},
        {{5, 9, 5, 9, 9, 9}, 2, 4},
        {{3, 3}, 2, 0},
    };
    for (const auto& c : cases) {
        std::vector<double> variable(c.Response.size(), 1.0);
        auto source = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{variable, c.Response});
        auto view = MakeDV({variable, c.Response}, source);
        EXPECT_EQ(view->GetTargetClassCount(0), c.Negatives) << c.Response.size();
        EXPECT_EQ(view->GetTargetClassCount(1), c.Positives) << c.Response.size();
        EXPECT_EQ(view->GetTargetClassCount(2), 0);
        source->classStats = true;
        // No response here has 70 or 80 rows of a class, so these numbers prove that the view's
        // own kept counts give way to the source's.
        source->classCounts[0] = 70;
        source->classCounts[1] = 80;
        EXPECT_EQ(view->GetTargetClassCount(0), 70);
        EXPECT_EQ(view->GetTargetClassCount(1), 80);
    }
}
