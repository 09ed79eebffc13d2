// The statistics panes: the data pane's size, class balance, model figures
// and per-variable statistics, and one record against the data set's
// prototypes, with figures checked against values worked out by hand or by
// plain formulas in the test.
#include "MemoryDataSet.h"
#include "library/foundation/FakeRun.h"

#include "interfaces/ProblemCategory.h"
#include "library/data/DataPanelStats.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace datapanel;

namespace {

// Three records of three inputs and the response. Row 1 reads 1, 2, 3 and 4;
// the column minima are 0, 0, 1, 4 and the maxima 5, 4, 8, 9.
MemoryDataSet Records() { return MemoryDataSet({{0, 1, 5}, {4, 2, 0}, {1, 3, 8}, {7, 4, 9}}, {11, 12, 13}); }

// Four values per prototype, the inputs first and the response last, in the column order of
// Records().
MemoryDataSet::Prototypes Global()
{
    MemoryDataSet::Prototypes p;
    // Chosen for easy sums: against the record 1 2 3 4 the deviations multiply to 4 and each
    // side's squares add up to 5, a correlation of 4/5.
    p.Centroid = {1, 3, 2, 4};
    p.Medoid = {2, 2, 2, 2}; // constant: no correlation with anything
    return p;
}

// Adds the class prototypes to the global ones, under the keys 0 and 1. Class 1's centroid is the
// global centroid plus one throughout, which makes its correlation exactly 1.
MemoryDataSet::Prototypes WithClasses()
{
    MemoryDataSet::Prototypes p = Global();
    p.ClassCentroid[0] = {1, 1, 1, 2};
    p.ClassCentroid[1] = {2, 4, 3, 5};
    p.ClassMedoid[0] = {0, 1, 1, 2};
    p.ClassMedoid[1] = {3, 4, 3, 6};
    return p;
}

// Returns a pointer into the content passed in, or nullptr when the caption is absent. The content
// must outlive the pointer, so callers keep it in a local variable or finish within one
// expression.
const StatsCategory* Find(const StatsPaneContent& content, const QString& caption)
{
    for (const auto& c : content)
        if (c.Caption == caption)
            return &c;
    return nullptr;
}

// Yields a marker text for a missing category or item instead of failing. Tests can thus compare
// with "<no item>" to require that an item is left out, and a null result from Find can be passed
// straight in.
QString Item(const StatsCategory* category, const QString& caption)
{
    if (!category)
        return QStringLiteral("<no category>");
    for (const auto& item : category->Items)
        if (item.Caption == caption)
            return item.Value;
    return QStringLiteral("<no item>");
}

// Reads an item as a number and marks the test as failed when the text isn't one, as with
// "UNDEFINED" or a marker from Item. The test goes on with 0 in that case, so a second failure on
// the same item may follow.
double Number(const StatsCategory* category, const QString& caption)
{
    bool ok = false;
    const double v = Item(category, caption).toDouble(&ok);
    EXPECT_TRUE(ok) << caption.toStdString() << ": " << Item(category, caption).toStdString();
    return v;
}

// Category captions in display order; comparing the list checks presence and sequence at once.
QStringList Captions(const StatsPaneContent& content)
{
    QStringList captions;
    for (const auto& c : content)
        captions << c.Caption;
    return captions;
}

// Sets the default locale to C before each test, because the expected texts use a decimal point.
// The default is shared by the whole process, so it can't be left to what an earlier test had set.
class RecordStatsPane : public testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

// Follows one record through all the global categories. The figures take in the three inputs and
// the response alike, and the correlations are all against the global centroid 1 3 2 4.
TEST_F(RecordStatsPane, RecordAgainstTheGlobalPrototypesMatchesHandFigures)
{
    MemoryDataSet data = Records();
    data.SetPrototypes(Global());
    // Here the viewed and the shown data are the same set. The row counts from 0, so row 1 is
    // captioned "Point 2" and carries record ID 12, the second of the IDs given to Records().
    RecordStatsInput input{&data, &data, 1, categories::kFunctionFinding};
    const StatsPaneContent content = RecordStatsContent(input);

    const StatsCategory* general = Find(content, QStringLiteral("General"));
    EXPECT_EQ(Item(general, QStringLiteral("Records")), QStringLiteral("3"));
    // The response is counted as a variable: three inputs and one response.
    EXPECT_EQ(Item(general, QStringLiteral("Variables")), QStringLiteral("4"));

    const StatsCategory* point = Find(content, QStringLiteral("Point 2"));
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->Expanded);
    EXPECT_EQ(Item(point, QStringLiteral("Record ID")), QStringLiteral("12"));
    EXPECT_EQ(Item(point, QStringLiteral("Response")), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Minimum")), 1);
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Maximum")), 4);
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Average")), 2.5);
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Median")), 2.5);
    // The sample form with n - 1: the squared deviations of 1 2 3 4 add up to 5, and the root of
    // 5/3 is 1.29099.
    EXPECT_NEAR(Number(point, QStringLiteral("Standard Deviation")), 1.2909944487, 1e-5);
    // The centred values -1.5 -0.5 0.5 1.5 and -1.5 0.5 -0.5 1.5 have the cross sum 4, and both
    // have the square sum 5, so r is 4/5 and its square 0.64.
    EXPECT_NEAR(Number(point, QStringLiteral("Correl (vs Global Centroid)")), 0.8, 1e-9);
    EXPECT_NEAR(Number(point, QStringLiteral("R-square (vs Global Centroid)")), 0.64, 1e-9);

    // The centroid against itself correlates perfectly.
    const StatsCategory* centroid = Find(content, QStringLiteral("Global Centroid"));
    EXPECT_NEAR(Number(centroid, QStringLiteral("Correl (vs Global Centroid)")), 1.0, 1e-12);
    // A constant medoid has no correlation and no spread.
    const StatsCategory* medoid = Find(content, QStringLiteral("Global Medoid"));
    // With no spread the correlation would be 0 divided by 0, so the pane shows a word where a
    // number would otherwise stand.
    EXPECT_EQ(Item(medoid, QStringLiteral("Correl (vs Global Centroid)")), QStringLiteral("UNDEFINED"));
    EXPECT_EQ(Item(medoid, QStringLiteral("R-square (vs Global Centroid)")), QStringLiteral("UNDEFINED"));
    EXPECT_DOUBLE_EQ(Number(medoid, QStringLiteral("Standard Deviation")), 0);
    // Minima 0 0 1 4 and maxima 5 4 8 9, read from the data set's columns.
    const StatsCategory* minima = Find(content, QStringLiteral("Global Minima"));
    // Sorted, 0 0 1 4 has the middle pair 0 and 1. The mean is 1.25 and the squared deviations add
    // up to 10.75, so the deviation is the root of 10.75/3. The correlation is 5.5 over the root
    // of 10.75 * 5, about 0.7502.
    EXPECT_DOUBLE_EQ(Number(minima, QStringLiteral("Median")), 0.5);
    EXPECT_NEAR(Number(minima, QStringLiteral("Standard Deviation")), 1.8929694486, 1e-5);
    EXPECT_NEAR(Number(minima, QStringLiteral("Correl (vs Global Centroid)")), 0.7501937734, 1e-5);
    const StatsCategory* maxima = Find(content, QStringLiteral("Global Maxima"));
    EXPECT_DOUBLE_EQ(Number(maxima, QStringLiteral("Average")), 6.5);
    // The maxima 5 4 8 9 have the mean 6.5 and the square sum 17; the cross sum with the centroid
    // is 4, so the R-square is 16 / (17 * 5).
    EXPECT_NEAR(Number(maxima, QStringLiteral("R-square (vs Global Centroid)")), 0.1882352941, 1e-5);
}

TEST_F(RecordStatsPane, WithoutTheResponseOnlyTheInputsCount)
{
    MemoryDataSet data = Records();
    data.SetPrototypes(Global());
    RecordStatsInput input{&data, &data, 1, categories::kFunctionFinding};
    // The response counts unless this is switched off. It is dropped from the record and from the
    // prototype together, since the correlation needs both to have the same length.
    input.IncludeResponse = false;
    const StatsPaneContent content = RecordStatsContent(input);
    const StatsCategory* point = Find(content, QStringLiteral("Point 2"));
    // 1 2 3 against 1 3 2.
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Maximum")), 3);
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Average")), 2);
    // Centred, the two are -1 0 1 and -1 1 0: the cross sum is 1 and both square sums are 2, which
    // gives 1/2.
    EXPECT_NEAR(Number(point, QStringLiteral("Correl (vs Global Centroid)")), 0.5, 1e-12);
}

// Which categories appear, and in what order, depends on two things: the prototypes the data set
// has and whether the run kind has classes. Class prototypes are shown only when both hold, after
// the global ones. A model adds its category between General and the point.
TEST_F(RecordStatsPane, CategoriesFollowThePrototypesAndTheRunKind)
{
    struct Case {
        const char* Name;
        long Category;
        int Prototypes; // 0 none, 1 global, 2 global and class
        bool Model;
        QStringList Expected;
    };
    // Minima and maxima are read from the columns, yet they appear only along with the global
    // prototypes: without any, the pane ends after the point.
    const QStringList global{QStringLiteral("Global Centroid"), QStringLiteral("Global Medoid"),
                             QStringLiteral("Global Minima"), QStringLiteral("Global Maxima")};
    const QStringList classes{QStringLiteral("Class 0 Centroid"), QStringLiteral("Class 1 Centroid"),
                              QStringLiteral("Class 0 Medoid"), QStringLiteral("Class 1 Medoid")};
    const QStringList head{QStringLiteral("General"), QStringLiteral("Point 2")};
    const Case cases[] = {
        {"no prototypes", categories::kFunctionFinding, 0, false, head},
        {"global only", categories::kFunctionFinding, 1, false, head + global},
        {"regression ignores classes", categories::kFunctionFinding, 2, false, head + global},
        {"classification", categories::kClassification, 2, false, head + global + classes},
        {"logistic regression", categories::kLogisticRegression, 2, false, head + global + classes},
        {"classes not computed", categories::kClassification, 1, false, head + global},
        {"with a model",
         categories::kClassification,
         0,
         true,
         {QStringLiteral("General"), QStringLiteral("Active Model"), QStringLiteral("Point 2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MemoryDataSet data = Records();
        if (c.Prototypes == 1)
            data.SetPrototypes(Global());
        else if (c.Prototypes == 2)
            data.SetPrototypes(WithClasses());
        // The values are, in order, fitness, R-square, accuracy in percent, calculation errors,
        // model ID and rounding threshold. They have no names here, so a change of the field order
        // would silently shift them.
        ModelFigures figures{0.5, kNotAvailable, 75, 0, 4, 0.5};
        // A null pointer in the last place means no model, and the Active Model category is then
        // left out.
        RecordStatsInput input{&data, &data, 1, c.Category, c.Model ? &figures : nullptr};
        const StatsPaneContent content = RecordStatsContent(input);
        EXPECT_EQ(Captions(content), c.Expected);
        // Without prototypes the point has no correlation items.
        const StatsCategory* point = Find(content, QStringLiteral("Point 2"));
        // Compares two truth values: the correlation item has to be missing exactly when the case
        // has no prototypes.
        EXPECT_EQ(Item(point, QStringLiteral("Correl (vs Global Centroid)")) == QStringLiteral("<no item>"),
                  c.Prototypes == 0);
        if (c.Model) {
            const StatsCategory* model = Find(content, QStringLiteral("Active Model"));
            // Three records: 75% of them is 2.25, shown as 2.
            EXPECT_EQ(Item(model, QStringLiteral("Accuracy")), QStringLiteral("75% (2)"));
            EXPECT_EQ(Item(model, QStringLiteral("ID")), QStringLiteral("4"));
            EXPECT_EQ(Item(model, QStringLiteral("Fitness")), QStringLiteral("0.5"));
        }
    }
}

// Class prototypes are compared with the global centroid, not with the centroid of their own
// class. The response column is 0 1 1 here, so that the class counts can be checked as well.
TEST_F(RecordStatsPane, ClassPrototypesAreMeasuredAgainstTheGlobalCentroid)
{
    MemoryDataSet data = MemoryDataSet({{0, 1, 5}, {4, 2, 0}, {1, 3, 8}, {0, 1, 1}});
    data.SetPrototypes(WithClasses());
    RecordStatsInput input{&data, &data, 0, categories::kClassification};
    const StatsPaneContent content = RecordStatsContent(input);
    // Class 1 centroid 2 4 3 5 against 1 3 2 4: a shift, correlation 1.
    const StatsCategory* c1 = Find(content, QStringLiteral("Class 1 Centroid"));
    // Both vectors centre to -1.5 0.5 -0.5 1.5.
    EXPECT_NEAR(Number(c1, QStringLiteral("Correl (vs Global Centroid)")), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(Number(c1, QStringLiteral("Average")), 3.5);
    const StatsCategory* m0 = Find(content, QStringLiteral("Class 0 Medoid"));
    EXPECT_DOUBLE_EQ(Number(m0, QStringLiteral("Maximum")), 2);
    // The general category counts the classes of the viewed data.
    const StatsCategory* general = Find(content, QStringLiteral("General"));
    // Two of the three responses are 1. The share is rounded to two decimals and the count follows
    // in brackets.
    EXPECT_EQ(Item(general, QStringLiteral("Positive Records")), QStringLiteral("66.67% (2)"));
    EXPECT_EQ(Item(general, QStringLiteral("Negative Records")), QStringLiteral("33.33% (1)"));
}

// The first data set gives the sizes and the prototypes, the second the record itself. When a
// filter is on, the row is a position in the filtered view, so row 0 is "Point 1" there although
// its record ID is 13.
TEST_F(RecordStatsPane, SizesComeFromTheViewedDataAndTheRecordFromTheShownOne)
{
    MemoryDataSet viewed = Records();
    viewed.SetPrototypes(Global());
    // The shown (filtered) view holds only the last record.
    MemoryDataSet shown({{5}, {0}, {8}, {9}}, {13});
    RecordStatsInput input{&viewed, &shown, 0, categories::kFunctionFinding};
    const StatsPaneContent content = RecordStatsContent(input);
    EXPECT_EQ(Item(Find(content, QStringLiteral("General")), QStringLiteral("Records")), QStringLiteral("3"));
    const StatsCategory* point = Find(content, QStringLiteral("Point 1"));
    EXPECT_EQ(Item(point, QStringLiteral("Record ID")), QStringLiteral("13"));
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Maximum")), 9);
}

TEST_F(RecordStatsPane, NothingForARowOutsideTheDataOrAMissingDataSet)
{
    MemoryDataSet data = Records();
    // With three records the valid rows are 0 to 2; these are the nearest values on either side.
    // The result is empty content, without even the General category.
    for (long row : {-1L, 3L}) {
        RecordStatsInput input{&data, &data, row, categories::kFunctionFinding};
        EXPECT_TRUE(RecordStatsContent(input).empty()) << row;
    }
    RecordStatsInput noOriginal{nullptr, &data, 0, categories::kFunctionFinding};
    EXPECT_TRUE(RecordStatsContent(noOriginal).empty());
    // A time-series record has no response item.
    RecordStatsInput series{&data, &data, 0, categories::kTimeSeries};
    // The content is a temporary here, and the pointer from Find is good just until the end of the
    // expression. Item returns its text by value, so the comparison holds no reference to it.
    EXPECT_EQ(Item(Find(RecordStatsContent(series), QStringLiteral("Point 1")), QStringLiteral("Response")),
              QStringLiteral("<no item>"));
}

// ---------------------------------------------------------------- data pane

// Plain formulas, written out here and not shared with the program.
struct Reference {
    // The slope and intercept are those of the line that predicts the response y from the variable
    // x.
    double Min, Max, Average, Median, Sd, Slope, Intercept, Correl;
};

// Takes x by value because it is sorted further down. Needs at least two values and some spread in
// x: with n = 1 or a constant x the divisions have a zero below the line, so the tests pass it
// neither.
Reference Describe(std::vector<double> x, const std::vector<double>& y)
{
    const double n = static_cast<double>(x.size());
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
    double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    Reference r{};
    r.Average = mx;
    // Divides by n - 1, the sample form, as the hand figures for the record pane do.
    r.Sd = std::sqrt(sxx / (n - 1));
    r.Slope = sxy / sxx;
    r.Intercept = my - r.Slope * mx;
    r.Correl = sxy / std::sqrt(sxx * syy);
    // The sort has to come after the sums: sxy pairs x[i] with y[i], and sorting x alone would
    // break the pairs.
    std::sort(x.begin(), x.end());
    r.Min = x.front();
    r.Max = x.back();
    // For an even count the median is the mean of the two middle values.
    r.Median = x.size() % 2 ? x[x.size() / 2] : (x[x.size() / 2 - 1] + x[x.size() / 2]) / 2;
    return r;
}

// Drives the data pane as its tests need it: Show sets up the run, builds a new pane, hands it the
// figures, calculates and returns the content. The pane stays in the fixture, so a test can ask it
// for other content afterwards without calculating again.
class DataStatsPaneTest : public testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }

    // A run of the category with one model (index 7) and the pane on data.
    StatsPaneContent Show(MemoryDataSet& data, long category, const ModelFigures* figures,
                          std::shared_ptr<const ModelVariableFigures> variables = nullptr, bool series = false)
    {
        // The run's kind is set before the pane is built on it and before anything is calculated,
        // as the items shown depend on it.
        run.Category = category;
        // Tests call Show in a loop on one fixture, so the model is added on the first call only;
        // otherwise each case would add another with the same index.
        if (run.History->Models.empty())
            run.AddModel(3, 7);
        pane = std::make_unique<DataStatsPane>(&run);
        if (figures)
            pane->SetModelFigures(*figures);
        pane->SetVariableFigures(std::move(variables));
        // One flag sets both switches: the tests show the series of a time-series run without the
        // model's category.
        pane->SetExcludeModel(series);
        pane->SetTimeSeriesView(series);
        // The pane wants a shared pointer, but the data is a local variable of the test. The empty
        // deleter keeps the pointer from freeing it, so the data must live for as long as the pane
        // is asked for content.
        shared = std::shared_ptr<IDataSet>(&data, [](IDataSet*) {});
        pane->Calculate(shared, true, nullptr);
        // With -1 no variable is asked for; the pane then decides by itself what to draw and open.
        return pane->Content(-1);
    }

    // Declared ahead of the pane, which is given a pointer to it. Members are destroyed in reverse
    // order, so the run is still there when the pane goes.
    FakeRun run;
    std::unique_ptr<DataStatsPane> pane;
    std::shared_ptr<IDataSet> shared;
};

// Five records: two inputs and a class response 0 1 1 0 1.
MemoryDataSet FiveRecords()
{
    return MemoryDataSet({{1, 2, 3, 4, 5}, {2, 1, 4, 3, 10}, {0, 1, 1, 0, 1}});
}

// n records whose response holds `positives` ones first, then zeros.
MemoryDataSet Classes(int n, int positives)
{
    // x is simply the row number, so it has spread and the regression against the response can be
    // formed. y comes last in the returned set because the last column is the response.
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = i;
        y[static_cast<std::size_t>(i)] = i < positives ? 1 : 0;
    }
    return MemoryDataSet({x, y});
}

// Checks the seven model items twice: first their texts, with a marker for those left out, then
// their order in the category. Accuracy, Error and Rounding Threshold belong to the class runs,
// and Calculation Errors shows up only when it isn't 0.
TEST_F(DataStatsPaneTest, ActiveModelItemsFollowTheFiguresAndTheRunKind)
{
    const QString none = QStringLiteral("--");
    const QString absent = QStringLiteral("<no item>");
    struct Case {
        const char* Name;
        long Category;
        int Rows;
        ModelFigures Figures;
        // ID, Fitness, R-square, Accuracy, Error, Rounding Threshold, Calculation Errors
        QStringList Expected;
    };
    // The number of hits is the accuracy applied to the records and rounded; the error is worked
    // out from the records left over, not from 100 minus the accuracy. For 101 records, 80.8
    // becomes 81 hits and 20 errors, or 19.8%. For five records, 2.5 becomes 2 hits and 3 errors,
    // so 50% stands beside 60%. An unknown fitness blanks the other figures to "--" even where
    // values were given, but leaves the ID and the threshold.
    const Case cases[] = {
        {"80% of 101 records is 80.8, shown as 81",
         categories::kClassification,
         101,
         {912.5, 0.36, 80, 0, 7, 0.5},
         {"7", "912.5", "0.36", "80% (81)", "19.8% (20)", "0.5", absent}},
        {"half a record rounds to even",
         categories::kLogisticRegression,
         5,
         {1.25, 0.2, 50, 0, 7, 0.25},
         {"7", "1.25", "0.2", "50% (2)", "60% (3)", "0.25", absent}},
        {"a negative R-square is undefined",
         categories::kClassification,
         4,
         {10, -0.5, 75, 2, 7, 1},
         {"7", "10", "UNDEFINED", "75% (3)", "25% (1)", "1", "2"}},
        {"an R-square of exactly 0 is a number",
         categories::kFunctionFinding,
         4,
         {10, 0, kNotAvailable, 0, 7, 0.5},
         {"7", "10", "0", absent, absent, absent, absent}},
        {"an unknown R-square",
         categories::kTimeSeries,
         4,
         {3, kNotAvailable, kNotAvailable, 1, 7, 0.5},
         {"7", "3", none, absent, absent, absent, "1"}},
        {"an unknown fitness, classification",
         categories::kClassification,
         4,
         {kNotAvailable, 0.5, 80, 0, 7, 0.75},
         {"7", none, none, none, none, "0.75", absent}},
        {"an unknown fitness, regression",
         categories::kFunctionFinding,
         4,
         {kNotAvailable, 0.5, 80, 0, 7, 0.75},
         {"7", none, none, none, none, absent, absent}},
        {"every record right",
         categories::kClassification,
         4,
         {1000, 1, 100, 0, 7, 0.5},
         {"7", "1000", "1", "100% (4)", "0% (0)", "0.5", absent}},
    };
    const QStringList items{QStringLiteral("ID"),       QStringLiteral("Fitness"),
                            QStringLiteral("R-square"), QStringLiteral("Accuracy"),
                            QStringLiteral("Error"),    QStringLiteral("Rounding Threshold"),
                            QStringLiteral("Calculation Errors")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The row count matters here, as it turns the accuracy into a number of records. The two
        // positives have no effect on the model items.
        MemoryDataSet data = Classes(c.Rows, 2);
        const StatsPaneContent content = Show(data, c.Category, &c.Figures);
        const StatsCategory* model = Find(content, QStringLiteral("Active Model"));
        ASSERT_NE(model, nullptr);
        QStringList shown;
        // Looks the items up by caption, so this comparison says nothing about their order; the
        // one below does.
        for (const QString& item : items)
            shown << Item(model, item);
        EXPECT_EQ(shown, c.Expected);
        // The items come in this order, those left out aside.
        QStringList order;
        for (const auto& item : model->Items)
            order << item.Caption;
        // The full item list less those the case expects to be absent.
        QStringList expectedOrder;
        for (int i = 0; i < items.size(); ++i)
            if (c.Expected[i] != absent)
                expectedOrder << items[i];
        EXPECT_EQ(order, expectedOrder);
    }
}

// The class counts depend on the run kind, not on what the response holds: the regression case has
// a response of zeros and ones too, yet shows no class items. A class run shows the share of
// records and, in brackets, the count, for example 30 of 120 as "25% (30)". The series view of a
// time-series run shows "--" for the variables.
TEST_F(DataStatsPaneTest, GeneralCategoryCountsRecordsVariablesAndClasses)
{
    struct Case {
        const char* Name;
        long Category;
        int Rows, Positives;
        bool Series;
        QStringList Expected; // Records, Variables, Positive Records, Negative Records
    };
    const QString absent = QStringLiteral("<no item>");
    const Case cases[] = {
        {"a quarter positive", categories::kClassification, 120, 30, false, {"120", "2", "25% (30)", "75% (90)"}},
        {"one in three", categories::kLogisticRegression, 3, 1, false, {"3", "2", "33.33% (1)", "66.67% (2)"}},
        {"logic synthesis counts classes", categories::kLogicSynthesis, 8, 4, false, {"8", "2", "50% (4)", "50% (4)"}},
        {"regression has no classes", categories::kFunctionFinding, 10, 5, false, {"10", "2", absent, absent}},
        {"the series of a time-series run", categories::kTimeSeries, 10, 5, true, {"10", "--", absent, absent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The set has one input and the response, hence the 2 for Variables in the cases below the
        // series view.
        MemoryDataSet data = Classes(c.Rows, c.Positives);
        const StatsPaneContent content = Show(data, c.Category, nullptr, nullptr, c.Series);
        const StatsCategory* general = Find(content, QStringLiteral("General"));
        QStringList shown;
        for (const char* item : {"Records", "Variables", "Positive Records", "Negative Records"})
            shown << Item(general, QLatin1String(item));
        EXPECT_EQ(shown, c.Expected);
    }
}

// Compares the pane with Describe for two inputs and the response. The inputs are captioned d0 and
// d1 and the response y, and all three follow the General and Active Model categories.
TEST_F(DataStatsPaneTest, EveryVariableAndTheResponseGetTheirStatistics)
{
    MemoryDataSet data = FiveRecords();
    ModelFigures figures{0.5, 0.25, 60, 0, 7, 0.5};
    const StatsPaneContent content = Show(data, categories::kClassification, &figures);
    QStringList captions;
    for (const auto& c : content)
        captions << c.Caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("General"), QStringLiteral("Active Model"), QStringLiteral("d0"),
                                     QStringLiteral("d1"), QStringLiteral("y")}));
    const std::vector<double> y{0, 1, 1, 0, 1};
    const std::vector<std::vector<double>> columns{{1, 2, 3, 4, 5}, {2, 1, 4, 3, 10}, y};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Skips the two leading categories, General and Active Model, so that i lines up with the
        // column list.
        const StatsCategory* variable = &content[i + 2];
        SCOPED_TRACE(variable->Caption.toStdString());
        const Reference r = Describe(columns[i], y);
        EXPECT_NEAR(Number(variable, QStringLiteral("Minimum")), r.Min, 1e-9);
        EXPECT_NEAR(Number(variable, QStringLiteral("Maximum")), r.Max, 1e-9);
        EXPECT_NEAR(Number(variable, QStringLiteral("Average")), r.Average, 1e-9);
        EXPECT_NEAR(Number(variable, QStringLiteral("Median")), r.Median, 1e-9);
        EXPECT_NEAR(Number(variable, QStringLiteral("Standard Deviation")), r.Sd, 1e-9);
        EXPECT_NEAR(Number(variable, QStringLiteral("Slope (vs Response)")), r.Slope, 1e-9);
        EXPECT_NEAR(Number(variable, QStringLiteral("Intercept (vs Response)")), r.Intercept, 1e-9);
        EXPECT_NEAR(Number(variable, QStringLiteral("Correl (vs Response)")), r.Correl, 1e-9);
        EXPECT_NEAR(Number(variable, QStringLiteral("R-square (vs Response)")), r.Correl * r.Correl, 1e-9);
        // No usage figures were passed to Show, so there is no count to display.
        EXPECT_EQ(Item(variable, QStringLiteral("Count")), QStringLiteral("<no item>"));
    }
    // The response against itself.
    EXPECT_NEAR(Number(&content[4], QStringLiteral("Correl (vs Response)")), 1.0, 1e-12);
}

// Every figure of the pane is in the general form: a value of the data and
// a computed one alike, 15 significant digits at most, an exponent with "E".
TEST_F(DataStatsPaneTest, EveryFigureIsInTheGeneralForm)
{
    // One value is small enough to need an exponent and others have up to 15 significant digits,
    // so a fixed number of decimals or a six-digit default would show. The average of d0 is a
    // third of 1.501686313159714, shown as 0.500562104386571.
    MemoryDataSet data({{0.501656125659714, 3.01875e-05, 1}, {1.23456789, 50.1234567, 93.1757123}, {1, 2, 4}});
    const StatsPaneContent content = Show(data, categories::kFunctionFinding, nullptr);
    const struct {
        const char* Variable;
        const char* Caption;
        const char* Shown;
    } cases[] = {
        {"d0", "Minimum", "3.01875E-05"},       {"d0", "Maximum", "1"},          {"d0", "Median", "0.501656125659714"},
        {"d0", "Average", "0.500562104386571"}, {"d1", "Minimum", "1.23456789"}, {"d1", "Maximum", "93.1757123"},
        {"d1", "Median", "50.1234567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Variable << " " << c.Caption);
        EXPECT_EQ(Item(Find(content, QLatin1String(c.Variable)), QLatin1String(c.Caption)), QLatin1String(c.Shown));
    }
    // A figure worked out has more than six significant digits.
    const QString deviation = Item(Find(content, QStringLiteral("d0")), QStringLiteral("Standard Deviation"));
    // With the leading "0." a figure cut to six digits takes eight characters, so a longer text
    // means that more digits were kept.
    EXPECT_GT(deviation.size(), 8) << deviation.toStdString();
}

TEST_F(DataStatsPaneTest, AConstantVariableHasNoRegressionAgainstTheResponse)
{
    // The first column doesn't vary, so its square sum is 0 and neither the slope nor the
    // correlation can be divided out. The response does vary, so the undefined result comes from
    // the variable alone.
    MemoryDataSet data({{7, 7, 7, 7}, {1, 2, 3, 5}});
    const StatsPaneContent content = Show(data, categories::kFunctionFinding, nullptr);
    const StatsCategory* constant = Find(content, QStringLiteral("d0"));
    EXPECT_EQ(Item(constant, QStringLiteral("Correl (vs Response)")), QStringLiteral("UNDEFINED"));
    EXPECT_EQ(Item(constant, QStringLiteral("R-square (vs Response)")), QStringLiteral("UNDEFINED"));
    EXPECT_DOUBLE_EQ(Number(constant, QStringLiteral("Standard Deviation")), 0);
    // No model figures were given: no model category.
    EXPECT_EQ(Find(content, QStringLiteral("Active Model")), nullptr);
}

// Model figures are passed in, but the series flag excludes the model, so its category must still
// be missing. Only the five plain statistics are left: a series has no separate response to be
// compared with.
TEST_F(DataStatsPaneTest, TheSeriesOfATimeSeriesRunHasNoRegressionItems)
{
    MemoryDataSet data({{1, 2, 3, 5}, {1, 2, 3, 5}});
    ModelFigures figures{0.5, 0.25, kNotAvailable, 0, 7, 0.5};
    const StatsPaneContent content = Show(data, categories::kTimeSeries, &figures, nullptr, true);
    EXPECT_EQ(Find(content, QStringLiteral("Active Model")), nullptr);
    const StatsCategory* series = Find(content, QStringLiteral("d0"));
    // Stops the test here when the category is missing, since the lines below go through the
    // pointer.
    ASSERT_NE(series, nullptr);
    // Opened by its name, though no chart points at it.
    EXPECT_TRUE(series->Expanded);
    QStringList captions;
    for (const auto& item : series->Items)
        captions << item.Caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Minimum"), QStringLiteral("Maximum"), QStringLiteral("Average"),
                                     QStringLiteral("Median"), QStringLiteral("Standard Deviation")}));
}

TEST_F(DataStatsPaneTest, ModelVariablesShowTheirUsageAndImportance)
{
    // The view of a model's variables: two inputs, a user function's
    // column (function 2), the model's output and the response.
    MemoryDataSet data({{1, 2, 3, 4}, {4, 3, 1, 2}, {2, 2, 3, 1}, {0.5, 0.25, 1, 2}, {1, 0, 1, 0}});
    auto variables = std::make_shared<ModelVariableFigures>();
    // Uses by variable. The shares are taken of all uses together, 3 + 1 = 4, which gives 75% and
    // 25%.
    variables->Usages = {{0, 3}, {1, 1}};
    variables->Importances = {{0, 0.7}, {1, 0.3}};
    // Variables and functions are numbered separately, and both maps have a key 0. d0 must
    // therefore show 0.7 from the variables' map, not 0.9 from this one.
    variables->UdfImportances = {{0, 0.9}, {2, 0.4}}; // function 0 has no column here
    variables->VariableColumns = 2;
    ModelFigures figures{0.5, 0.25, 75, 0, 7, 0.5};
    const StatsPaneContent content = Show(data, categories::kClassification, &figures, variables);
    struct Case {
        const char* Column;
        QStringList Head; // the items before "Minimum"
    };
    const Case cases[] = {
        {"d0", {"Count\t3 (75%)", "Importance\t0.7"}},
        {"d1", {"Count\t1 (25%)", "Importance\t0.3"}},
        {"d2", {"Importance\t0.4"}},
        {"d3", {}}, // the model's output
        {"y", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column);
        const StatsCategory* column = Find(content, QLatin1String(c.Column));
        ASSERT_NE(column, nullptr);
        QStringList head;
        // Usage and importance stand before the statistics, so collecting up to "Minimum" gives
        // just those items. A column with neither gives an empty list.
        for (const auto& item : column->Items) {
            if (item.Caption == QLatin1String("Minimum"))
                break;
            head << item.Caption + QLatin1Char('\t') + item.Value;
        }
        EXPECT_EQ(head, c.Head);
    }
}

// Entries are counted with the response, and exactly the limit still belongs to the normal mode.
// One entry more switches to drawing a single variable, which is column 0 when none is asked for.
// The response can be asked for like an input, by its position at the end.
TEST_F(DataStatsPaneTest, AboveAThousandVariablesOneVariableIsDrawnAtATime)
{
    // 1,000 entries (999 inputs and the response) still draw every variable;
    // 1,001 draw the asked-for one, opened with General and Active Model.
    const auto Wide = [](int entries) {
        // The values depend on the column number, so the figures drawn show which column they came
        // from.
        std::vector<std::vector<double>> columns;
        for (int c = 0; c < entries; ++c)
            columns.push_back({1.0 + c, 2.0 + c, 4.0 + c});
        return MemoryDataSet(std::move(columns));
    };
    ModelFigures figures{0.5, 0.25, kNotAvailable, 0, 7, 0.5};
    struct Case {
        const char* Name;
        int Entries;
        long Expand;
        QStringList Captions;  // for 1,001 entries: all; else the first four and the count
        bool AllExpanded;
    };
    const Case cases[] = {
        {"at the limit every variable", kLargeModeEntries, -1, {"General", "Active Model", "d0", "d1"}, false},
        {"above it the first when none is asked for", kLargeModeEntries + 1, -1, {"General", "Active Model", "d0"}, false},
        {"above it the asked-for one, all opened", kLargeModeEntries + 1, 500, {"General", "Active Model", "d500"}, true},
        {"the response", kLargeModeEntries + 1, kLargeModeEntries, {"General", "Active Model", "y"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MemoryDataSet data = Wide(c.Entries);
        // Called for the setup and the calculation; its returned content is for -1 and isn't used.
        // The next line asks the same pane for the entry of the case.
        Show(data, categories::kFunctionFinding, &figures);
        const StatsPaneContent content = pane->Content(c.Expand);
        QStringList captions;
        for (const auto& category : content)
            captions << category.Caption;
        if (c.Entries > kLargeModeEntries) {
            EXPECT_EQ(captions, c.Captions);
        } else {
            // One category per entry, plus General and Active Model.
            EXPECT_EQ(captions.size(), c.Entries + 2);
            EXPECT_EQ(captions.mid(0, 4), c.Captions);
        }
        if (c.AllExpanded) {
            for (const auto& category : content)
                EXPECT_TRUE(category.Expanded) << category.Caption.toStdString();
        }
        // The drawn variable carries its own statistics: column c holds c+1, c+2, c+4.
        const StatsCategory& variable = content.back();
        // The entry expected in the last category: the one asked for, else column 0 above the
        // limit, else the last column, as the normal mode ends with the response. For column 500
        // the minimum is 501 and the median 502.
        const long column = c.Expand >= 0 ? c.Expand : (c.Entries > kLargeModeEntries ? 0 : c.Entries - 1);
        EXPECT_NEAR(Number(&variable, QStringLiteral("Minimum")), 1.0 + column, 1e-12);
        EXPECT_NEAR(Number(&variable, QStringLiteral("Median")), 2.0 + column, 1e-12);
    }
}

// The copied text has a line for the caption and one line per item with a tab between name and
// value, all ended by CR LF. The empty line stands between categories and not after the last. The
// second category is collapsed and its items are still written, so the text doesn't depend on what
// is open on screen. No categories give an empty text.
TEST(DataStatsText, CategoriesAreSeparatedByAnEmptyLine)
{
    const StatsPaneContent content{
        {QStringLiteral("General"), {{QStringLiteral("Records"), QStringLiteral("120")}, {QStringLiteral("Variables"), QStringLiteral("6")}}, true},
        {QStringLiteral("x"), {{QStringLiteral("Minimum"), QStringLiteral("1")}}, false},
    };
    EXPECT_EQ(PaneText(content), QStringLiteral("General\r\nRecords\t120\r\nVariables\t6\r\n\r\nx\r\nMinimum\t1\r\n"));
    EXPECT_EQ(PaneText({}), QString());
}

} // namespace
