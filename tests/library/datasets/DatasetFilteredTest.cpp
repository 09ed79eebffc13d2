/*
 * Filters a source's records by comparing the known response with a model's outputs, and checks
 * which records remain. Init does the selection: a code picks the rule, the output type decides
 * how an output becomes a class, and the precision serves the error rules. The kept rows are then
 * read by record id, while column statistics still come from the whole source. Small response and
 * output lists are used so that each expected record can be checked by hand.
 */
#include "TestDoubles.h"

#include "library/datasets/DatasetFiltered.h"

#include <gtest/gtest.h>

using namespace datasets;
using namespace datasets::test;

namespace {

// Gives record ids in view order, not row positions. In the sources used here ids start at 1, so
// the expected lists below count records from one.
std::vector<long> RowsOf(const DatasetFiltered& view)
{
    std::vector<long> ids;
    for (int r = 0; r < view.Rows(); ++r)
        ids.push_back(view.GetRowOriginalIndex(r));
    return ids;
}

std::shared_ptr<DatasetFiltered> Filter(const std::vector<double>& response, const std::vector<double>& outputs,
                                        int code, double precision, int outputType, double threshold = 0.5)
{
    std::vector<double> x(response.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<double>(i);
    // Record ids are the row number + 1.
    auto source = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{x, response});
    // The model's outputs come first and the response second, with one row for each source record.
    auto modelData = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{outputs, response});
    FakeModel model;
    model.threshold = threshold;
    auto view = std::make_shared<DatasetFiltered>();
    // The model lives only until this function returns; afterwards the callers read just the kept
    // rows and the column count.
    view->Init(source, code, modelData, &model, precision, outputType);
    return view;
}

} // namespace

TEST(DatasetFiltered, ClassificationFiltersOnTheWorkedExample)
{
    // p = (0, 1, 0, 1) with a threshold of 0.5.
    const std::vector<double> t{0, 1, 1, 0};
    const std::vector<double> o{0.2, 0.7, 0.4, 0.6};
    // Record 1 is a true negative, 2 a true positive, 3 a false negative (1 predicted as 0) and 4
    // a false positive. Codes 1 and 2 split the records into wrong and right, 3 to 6 take one kind
    // each, and 7 and 8 go by the response alone. Codes 0 and 13 name no filter and keep nothing,
    // without an error.
    const struct {
        int code;
        std::vector<long> records;
    } cases[] = {
        {1, {3, 4}}, {2, {1, 2}}, {3, {2}}, {4, {1}}, {5, {4}}, {6, {3}}, {7, {2, 3}}, {8, {1, 4}}, {0, {}}, {13, {}},
    };
    for (const auto& c : cases) {
        auto view = Filter(t, o, c.code, 0, DatasetFiltered::Raw);
        EXPECT_EQ(RowsOf(*view), c.records) << "code " << c.code;
        EXPECT_EQ(view->Columns(), 2);
    }
}

TEST(DatasetFiltered, ErrorFiltersOnTheWorkedExample)
{
    // Relative errors: 25, 10, 10 (t = 0, o = 0.1), 0, 0.
    const std::vector<double> t{10, 10, 0, 0, 3};
    const std::vector<double> o{12.5, 11, 0.1, 0, 3.5};
    // Record 5 is off by 0.5 on 3, about 16.7 percent, so it is an outlier at 9.99 but a hit at
    // 20. Record 3 has a response of 0 to divide by and still gets a finite error, its output
    // times 100. In absolute terms the errors are 2.5, 1, 0.1, 0 and 0.5, so at 0.5 only the first
    // two are outliers.
    const struct {
        int code;
        double precision;
        std::vector<long> records;
    } cases[] = {
        {9, 20, {1}},      {10, 20, {2, 3, 4, 5}}, {9, 9.99, {1, 2, 3, 5}},
        {11, 0.5, {1, 2}}, {12, 0.5, {3, 4, 5}}, // |3 - 3.5| = 0.5 counts as within
    };
    for (const auto& c : cases) {
        auto view = Filter(t, o, c.code, c.precision, DatasetFiltered::Probability);
        EXPECT_EQ(RowsOf(*view), c.records) << "code " << c.code << " precision " << c.precision;
    }
}

TEST(DatasetFiltered, PredictionsByOutputType)
{
    const double tol = 2.22044604925031e-16;
    // Raw: equal to the threshold (within the tolerance) is class 1.
    EXPECT_EQ(DatasetFiltered::Predict(0, 0.5, 0.5, 0, 1), 1);
    // tol / 4 is about the gap between 0.5 and the next double below it, so this output is as
    // close under the threshold as a double can be and still counts as reaching it.
    EXPECT_EQ(DatasetFiltered::Predict(0, 0.5 - tol / 4, 0.5, 0, 1), 1);
    // The last two arguments are the class values to return, lower class first; they need not be 0
    // and 1.
    EXPECT_EQ(DatasetFiltered::Predict(0, 0.49, 0.5, 3, 8), 3);
    // Probability: exactly 0.5 is 0.
    EXPECT_EQ(DatasetFiltered::Predict(1, 0.5, 0.9, 0, 1), 0);
    // The threshold of 0.9 plays no part for probabilities: 0.51 is compared with 0.5 and gives
    // class 1.
    EXPECT_EQ(DatasetFiltered::Predict(1, 0.51, 0.9, 0, 1), 1);
    // Most likely class: the output itself.
    EXPECT_EQ(DatasetFiltered::Predict(2, 1, 0.5, 0, 1), 1);
    auto hits = Filter({0, 1, 1}, {0, 1, 0}, DatasetFiltered::Hits, 0, DatasetFiltered::MostLikelyClass);
    EXPECT_EQ(RowsOf(*hits), (std::vector<long>{1, 2}));
}

TEST(DatasetFiltered, ALogisticModelsRawOutputsAreClassedByItsLine)
{
    // Outputs (0.2, 0.7, 0.4, 0.6) against the threshold 0.5, where each
    // line below is 1/2. A rising line's class 1 lies at the threshold and
    // above, as a classification model's; a falling line's at the threshold
    // and below; a flat line gives every record the class of its value.
    const std::vector<double> t{0, 1, 1, 0};
    const std::vector<double> o{0.2, 0.7, 0.4, 0.6};
    auto source = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{0, 1, 2, 3}, t});
    auto modelData = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{o, t});
    // For the falling line, -4 * o + 2 is 1.2, -0.8, 0.4 and -0.4. Class 1 is where this is above
    // zero, so the predictions are 1, 0, 1, 0, the opposite of what the threshold alone gives.
    // Against the response 0, 1, 1, 0, records 1 and 2 are wrong and 3 and 4 are right.
    const struct {
        const char* line;
        double slope, intercept;
        bool logistic;
        int code;
        std::vector<long> records;
    } cases[] = {
        {"rising", 4, -2, true, DatasetFiltered::Misclassifications, {3, 4}},
        {"falling", -4, 2, true, DatasetFiltered::Misclassifications, {1, 2}},
        {"falling", -4, 2, true, DatasetFiltered::Hits, {3, 4}},
        {"falling", -4, 2, true, DatasetFiltered::TruePositives, {3}},
        {"falling", -4, 2, true, DatasetFiltered::FalsePositives, {1}},
        {"falling", -4, 2, true, DatasetFiltered::FalseNegatives, {2}},
        {"flat at class 1", 0, 1, true, DatasetFiltered::TruePositives, {2, 3}},
        {"flat at class 0", 0, -1, true, DatasetFiltered::TrueNegatives, {1, 4}},
        // A classification model's class is its threshold's, whatever it
        // holds as slope and intercept.
        {"classification", -4, 2, false, DatasetFiltered::Misclassifications, {3, 4}},
    };
    for (const auto& c : cases) {
        FakeModel model;
        model.threshold = 0.5;
        model.slope = c.slope;
        model.intercept = c.intercept;
        DatasetFiltered view;
        view.Init(source, c.code, modelData, &model, 0, DatasetFiltered::Raw, c.logistic);
        EXPECT_EQ(RowsOf(view), c.records) << c.line << ", code " << c.code;
    }
}

TEST(DatasetFiltered, ASecondClassOnlyInTheLastRecordIsFound)
{
    // Class 1 appears only in the last record: positives must find it.
    auto view = Filter({0, 0, 0, 1}, {0, 0, 0, 0}, DatasetFiltered::Positives, 0, DatasetFiltered::Raw);
    // All the outputs are 0, so class 1 can be learned only from the response, and the search for
    // a second value must not end before the last record.
    EXPECT_EQ(RowsOf(*view), (std::vector<long>{4}));
    auto negatives = Filter({0, 0, 0, 1}, {0, 0, 0, 0}, DatasetFiltered::Negatives, 0, DatasetFiltered::Raw);
    EXPECT_EQ(RowsOf(*negatives), (std::vector<long>{1, 2, 3}));
}

TEST(DatasetFiltered, RecordIdsAndStatisticsComeFromTheSource)
{
    std::vector<std::vector<double>> cells{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0}};
    std::vector<long> ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    auto source = std::make_shared<TableDataSet>(cells, ids);
    source->globalStats = true;
    DatasetFiltered view;
    // No model: classes alone.
    view.Init(source, DatasetFiltered::Positives, nullptr, nullptr, 0, 0);
    EXPECT_EQ(view.Rows(), 2);
    // The response is 1 in rows 3 and 7, so the view holds records 4 and 8. The original index is
    // the source's id, while the row number is the view's own, counted from one.
    EXPECT_EQ(view.GetRowOriginalIndex(0), 4);
    EXPECT_EQ(view.GetRowNumber(0), 1);
    EXPECT_EQ(view.GetItem(0, 1), 7);
    // The kept rows reach only 7 in this column; 9 is the maximum over the whole source.
    EXPECT_EQ(view.GetMax(0), 9);
    EXPECT_EQ(view.GetGlobalCentroid(1), 101);
    EXPECT_TRUE(view.HasGlobalRecordStatistics());
    view.CalculateStatistics(nullptr);
    EXPECT_EQ(source->calculateCalls, 1);
    // Row 2 exists in the source, but the view has only rows 0 and 1 and checks against its own
    // count.
    EXPECT_EQ(ErrorNumberOf([&] { view.GetItem(0, 2); }), 9);
}

TEST(DatasetFiltered, AnUninitialisedViewOrShortModelOutputsFail)
{
    DatasetFiltered empty;
    EXPECT_EQ(empty.TerminalCount(), -1);
    EXPECT_EQ(empty.Rows(), 0);
    EXPECT_EQ(ErrorNumberOf([&] { empty.GetMax(0); }), 91);

    auto source = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{1, 2, 3}, {0, 1, 0}});
    // Two outputs for three source records: record 3 has no output to be judged by, so Init fails
    // with 9.
    auto shortOutputs = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{0.1, 0.9}, {0, 1}});
    FakeModel model;
    DatasetFiltered view;
    EXPECT_EQ(ErrorNumberOf([&] { view.Init(source, 1, shortOutputs, &model, 0, 0); }), 9);
    // After the failed Init the view answers just like the one that was never initialised, with no
    // rows and a terminal count of -1.
    EXPECT_EQ(view.Rows(), 0);
    EXPECT_EQ(view.TerminalCount(), -1);
}

TEST(DatasetFiltered, FilterTexts)
{
    EXPECT_EQ(DatasetFiltered::FilterText(1), "Misclassifications");
    EXPECT_EQ(DatasetFiltered::FilterText(9), "Outliers (Error Percentage)");
    EXPECT_EQ(DatasetFiltered::FilterText(12), "Hits (Absolute Error)");
    // A code without a filter gives an empty text, not an error.
    EXPECT_EQ(DatasetFiltered::FilterText(13), "");
}
