// The record statistics pane: one record against the data set's prototypes,
// with figures checked against values worked out by hand.
#include "MemoryDataSet.h"

#include "interfaces/ProblemCategory.h"
#include "library/data/DataPanelStats.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <vector>

using namespace datapanel;

namespace {

// Three records of three inputs and the response. Row 1 reads 1, 2, 3 and 4;
// the column minima are 0, 0, 1, 4 and the maxima 5, 4, 8, 9.
MemoryDataSet Records() { return MemoryDataSet({{0, 1, 5}, {4, 2, 0}, {1, 3, 8}, {7, 4, 9}}, {11, 12, 13}); }

MemoryDataSet::Prototypes Global()
{
    MemoryDataSet::Prototypes p;
    p.Centroid = {1, 3, 2, 4};
    p.Medoid = {2, 2, 2, 2}; // constant: no correlation with anything
    return p;
}

MemoryDataSet::Prototypes WithClasses()
{
    MemoryDataSet::Prototypes p = Global();
    p.ClassCentroid[0] = {1, 1, 1, 2};
    p.ClassCentroid[1] = {2, 4, 3, 5};
    p.ClassMedoid[0] = {0, 1, 1, 2};
    p.ClassMedoid[1] = {3, 4, 3, 6};
    return p;
}

const StatsCategory* Find(const StatsPaneContent& content, const QString& caption)
{
    for (const auto& c : content)
        if (c.Caption == caption)
            return &c;
    return nullptr;
}

QString Item(const StatsCategory* category, const QString& caption)
{
    if (!category)
        return QStringLiteral("<no category>");
    for (const auto& item : category->Items)
        if (item.Caption == caption)
            return item.Value;
    return QStringLiteral("<no item>");
}

double Number(const StatsCategory* category, const QString& caption)
{
    bool ok = false;
    const double v = Item(category, caption).toDouble(&ok);
    EXPECT_TRUE(ok) << caption.toStdString() << ": " << Item(category, caption).toStdString();
    return v;
}

QStringList Captions(const StatsPaneContent& content)
{
    QStringList captions;
    for (const auto& c : content)
        captions << c.Caption;
    return captions;
}

class RecordStatsPane : public testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(RecordStatsPane, RecordAgainstTheGlobalPrototypesMatchesHandFigures)
{
    MemoryDataSet data = Records();
    data.SetPrototypes(Global());
    RecordStatsInput input{&data, &data, 1, categories::kFunctionFinding};
    const StatsPaneContent content = RecordStatsContent(input);

    const StatsCategory* general = Find(content, QStringLiteral("General"));
    EXPECT_EQ(Item(general, QStringLiteral("Records")), QStringLiteral("3"));
    EXPECT_EQ(Item(general, QStringLiteral("Variables")), QStringLiteral("3"));

    const StatsCategory* point = Find(content, QStringLiteral("Point 2"));
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->Expanded);
    EXPECT_EQ(Item(point, QStringLiteral("Record ID")), QStringLiteral("12"));
    EXPECT_EQ(Item(point, QStringLiteral("Response")), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Minimum")), 1);
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Maximum")), 4);
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Average")), 2.5);
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Median")), 2.5);
    EXPECT_NEAR(Number(point, QStringLiteral("Standard Deviation")), 1.2909944487, 1e-9);
    EXPECT_NEAR(Number(point, QStringLiteral("Correl (vs Global Centroid)")), 0.8, 1e-9);
    EXPECT_NEAR(Number(point, QStringLiteral("R-square (vs Global Centroid)")), 0.64, 1e-9);

    // The centroid against itself correlates perfectly.
    const StatsCategory* centroid = Find(content, QStringLiteral("Global Centroid"));
    EXPECT_NEAR(Number(centroid, QStringLiteral("Correl (vs Global Centroid)")), 1.0, 1e-12);
    // A constant medoid has no correlation and no spread.
    const StatsCategory* medoid = Find(content, QStringLiteral("Global Medoid"));
    EXPECT_EQ(Item(medoid, QStringLiteral("Correl (vs Global Centroid)")), QStringLiteral("UNDEFINED"));
    EXPECT_EQ(Item(medoid, QStringLiteral("R-square (vs Global Centroid)")), QStringLiteral("UNDEFINED"));
    EXPECT_DOUBLE_EQ(Number(medoid, QStringLiteral("Standard Deviation")), 0);
    // Minima 0 0 1 4 and maxima 5 4 8 9, read from the data set's columns.
    const StatsCategory* minima = Find(content, QStringLiteral("Global Minima"));
    EXPECT_DOUBLE_EQ(Number(minima, QStringLiteral("Median")), 0.5);
    EXPECT_NEAR(Number(minima, QStringLiteral("Standard Deviation")), 1.8929694486, 1e-9);
    EXPECT_NEAR(Number(minima, QStringLiteral("Correl (vs Global Centroid)")), 0.7501937734, 1e-9);
    const StatsCategory* maxima = Find(content, QStringLiteral("Global Maxima"));
    EXPECT_DOUBLE_EQ(Number(maxima, QStringLiteral("Average")), 6.5);
    EXPECT_NEAR(Number(maxima, QStringLiteral("R-square (vs Global Centroid)")), 0.1882352941, 1e-9);
}

TEST_F(RecordStatsPane, WithoutTheResponseOnlyTheInputsCount)
{
    MemoryDataSet data = Records();
    data.SetPrototypes(Global());
    RecordStatsInput input{&data, &data, 1, categories::kFunctionFinding};
    input.IncludeResponse = false;
    const StatsCategory* point = Find(RecordStatsContent(input), QStringLiteral("Point 2"));
    // 1 2 3 against 1 3 2.
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Maximum")), 3);
    EXPECT_DOUBLE_EQ(Number(point, QStringLiteral("Average")), 2);
    EXPECT_NEAR(Number(point, QStringLiteral("Correl (vs Global Centroid)")), 0.5, 1e-12);
}

TEST_F(RecordStatsPane, CategoriesFollowThePrototypesAndTheRunKind)
{
    struct Case {
        const char* Name;
        long Category;
        int Prototypes; // 0 none, 1 global, 2 global and class
        bool Model;
        QStringList Expected;
    };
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
        ModelFigures figures{0.5, kNotAvailable, 0.75, 0};
        RecordStatsInput input{&data, &data, 1, c.Category, c.Model ? &figures : nullptr};
        const StatsPaneContent content = RecordStatsContent(input);
        EXPECT_EQ(Captions(content), c.Expected);
        // Without prototypes the point has no correlation items.
        const StatsCategory* point = Find(content, QStringLiteral("Point 2"));
        EXPECT_EQ(Item(point, QStringLiteral("Correl (vs Global Centroid)")) == QStringLiteral("<no item>"),
                  c.Prototypes == 0);
        if (c.Model) {
            const StatsCategory* model = Find(content, QStringLiteral("Active Model"));
            EXPECT_EQ(Item(model, QStringLiteral("Accuracy")), QStringLiteral("0.75"));
            EXPECT_EQ(Item(model, QStringLiteral("Fitness")), QStringLiteral("0.5"));
        }
    }
}

TEST_F(RecordStatsPane, ClassPrototypesAreMeasuredAgainstTheGlobalCentroid)
{
    MemoryDataSet data = MemoryDataSet({{0, 1, 5}, {4, 2, 0}, {1, 3, 8}, {0, 1, 1}});
    data.SetPrototypes(WithClasses());
    RecordStatsInput input{&data, &data, 0, categories::kClassification};
    const StatsPaneContent content = RecordStatsContent(input);
    // Class 1 centroid 2 4 3 5 against 1 3 2 4: a shift, correlation 1.
    const StatsCategory* c1 = Find(content, QStringLiteral("Class 1 Centroid"));
    EXPECT_NEAR(Number(c1, QStringLiteral("Correl (vs Global Centroid)")), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(Number(c1, QStringLiteral("Average")), 3.5);
    const StatsCategory* m0 = Find(content, QStringLiteral("Class 0 Medoid"));
    EXPECT_DOUBLE_EQ(Number(m0, QStringLiteral("Maximum")), 2);
    // The general category counts the classes of the viewed data.
    const StatsCategory* general = Find(content, QStringLiteral("General"));
    EXPECT_EQ(Item(general, QStringLiteral("Positive Records")), QStringLiteral("2"));
    EXPECT_EQ(Item(general, QStringLiteral("Negative Records")), QStringLiteral("1"));
}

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
    for (long row : {-1L, 3L}) {
        RecordStatsInput input{&data, &data, row, categories::kFunctionFinding};
        EXPECT_TRUE(RecordStatsContent(input).empty()) << row;
    }
    RecordStatsInput noOriginal{nullptr, &data, 0, categories::kFunctionFinding};
    EXPECT_TRUE(RecordStatsContent(noOriginal).empty());
    // A time-series record has no response item.
    RecordStatsInput series{&data, &data, 0, categories::kTimeSeries};
    EXPECT_EQ(Item(Find(RecordStatsContent(series), QStringLiteral("Point 1")), QStringLiteral("Response")),
              QStringLiteral("<no item>"));
}

} // namespace
