/*
 * Feeds sample data and a least-squares fit through the chart adapters, renders each chart
 * offscreen and checks both the computed figures and the pixels. ReadSample loads a CSV into a
 * Table, LeastSquares turns chosen columns into one fitted value per row, and these go with the
 * target column and the record ids to an adapter's SetData1 or to a RunChartsHelpers call. An
 * adapter is bound to its control with Init before it gets properties or data. Picture then
 * renders the control, and ExpectSeriesDrawn counts the pixels near each series colour.
 */
#include "library/charts/ResultsChartAdapters.h"
#include "library/charts/RunChartAdapters.h"
#include "library/charts/RunChartsHelpers.h"

#include "library/foundation/FakeRun.h"
#include "platform/charts/BlockPanel.h"
#include "platform/core/runfile/keys/Data.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

using namespace chartsui;

// The six model charts drawn offscreen from the sample runs' data, with a
// least-squares model standing in for an evolved one. With
// MRVN_CHART_PICTURES naming a folder the pictures are also saved there.
namespace {

// Data is held by column: Columns[c][r] is the cell of data row r under Names[c], so both lists
// must keep the same order.
struct Table {
    QStringList Names;
    std::vector<std::vector<double>> Columns;
    // An unknown name makes indexOf return -1, which becomes a huge size_t, so at() throws instead
    // of handing back a wrong column.
    const std::vector<double>& Column(const char* name) const
    {
        return Columns.at(static_cast<size_t>(Names.indexOf(QString::fromLatin1(name))));
    }
    // The first column's length stands for the whole table, because ReadSample adds a row to all
    // columns or to none.
    int Rows() const { return Columns.empty() ? 0 : static_cast<int>(Columns[0].size()); }
};

Table ReadSample(const char* file)
{
    QFile in(QStringLiteral(MRVN_SOURCE_DIR "/samples/data/") + QString::fromLatin1(file));
    Table table;
    // A file that can't be opened gives a table without columns, whose Rows() is 0.
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    QTextStream text(&in);
    table.Names = text.readLine().split(QLatin1Char(','));
    table.Columns.resize(static_cast<size_t>(table.Names.size()));
    while (!text.atEnd()) {
        const QStringList cells = text.readLine().split(QLatin1Char(','));
        // A line with another number of cells than the header, such as a blank last line in a file
        // of several columns, is skipped whole. A partial row would leave the columns unequal in
        // length and shift later rows against each other.
        if (cells.size() != table.Names.size())
            continue;
        for (int c = 0; c < cells.size(); ++c)
            table.Columns[static_cast<size_t>(c)].push_back(cells[c].toDouble());
    }
    return table;
}

// y ~ b0 + b1 x1 + ... by the normal equations.
std::vector<double> LeastSquares(const Table& table, const std::vector<const char*>& inputs, const char* response)
{
    // One coefficient more than there are inputs, for the constant term. Each row of a holds k
    // sums of input products and, in the extra last column, the sum of input times response.
    const size_t k = inputs.size() + 1;
    std::vector<std::vector<double>> a(k, std::vector<double>(k + 1, 0.0));
    const std::vector<double>& y = table.Column(response);
    for (int r = 0; r < table.Rows(); ++r) {
        std::vector<double> x{1.0};
        for (const char* name : inputs)
            x.push_back(table.Column(name)[static_cast<size_t>(r)]);
        for (size_t i = 0; i < k; ++i) {
            for (size_t j = 0; j < k; ++j)
                a[i][j] += x[i] * x[j];
            a[i][k] += x[i] * y[static_cast<size_t>(r)];
        }
    }
    // Forward elimination clears the entries below each pivot. No rows are exchanged, which works
    // while the inputs are linearly independent: the matrix is then positive definite and each
    // pivot is above zero. Naming an input twice would bring a pivot to zero, apart from rounding,
    // and spoil the division.
    for (size_t i = 0; i < k; ++i) {
        for (size_t r = i + 1; r < k; ++r) {
            const double f = a[r][i] / a[i][i];
            for (size_t c = i; c <= k; ++c)
                a[r][c] -= f * a[i][c];
        }
    }
    std::vector<double> b(k);
    // Back substitution runs from the last coefficient to the first, since each one needs those
    // after it. The test compares before it decrements, so the unsigned index goes from k - 1 down
    // to 0 without wrapping.
    for (size_t i = k; i-- > 0;) {
        double s = a[i][k];
        for (size_t j = i + 1; j < k; ++j)
            s -= a[i][j] * b[j];
        b[i] = s / a[i][i];
    }
    std::vector<double> fitted(static_cast<size_t>(table.Rows()));
    for (int r = 0; r < table.Rows(); ++r) {
        double v = b[0];
        for (size_t i = 0; i < inputs.size(); ++i)
            v += b[i + 1] * table.Column(inputs[i])[static_cast<size_t>(r)];
        fitted[static_cast<size_t>(r)] = v;
    }
    return fitted;
}

// Ids count from 1 while the vectors count from 0: for n = 3 they are 1, 2, 3.
std::vector<std::int32_t> RecordIds(int n)
{
    std::vector<std::int32_t> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ids[static_cast<size_t>(i)] = i + 1;
    return ids;
}

// A pixel counts when each of its channels is less than 30 away: for red 200 a pixel with 229
// passes and one with 230 does not. Blended edge pixels therefore count only while they stay close
// to the colour.
int PixelsNear(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30
                && std::abs(c.blue() - colour.blue()) < 30)
                ++count;
        }
    return count;
}

// Hands the image back unchanged, so that a render can be saved and checked in one expression. An
// unset or empty variable writes nothing.
QImage Save(const QImage& image, const char* name)
{
    const QString folder = qEnvironmentVariable("MRVN_CHART_PICTURES");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
    }
    return image;
}

QImage Picture(charts::ChartControl& chart, const char* name, QSize size = QSize(640, 440))
{
    return Save(chart.RenderImage(size), name);
}

// Every visible series with points shows in its colour.
void ExpectSeriesDrawn(const QImage& image, const charts::ChartModel& model, int minimum)
{
    for (int s = 0; s < model.SeriesCount(); ++s) {
        const charts::ChartSeries& series = model.Series(s);
        if (series.Visible && series.PointCount() > 0) {
            EXPECT_GT(PixelsNear(image, series.Color), minimum) << series.Name.toStdString();
        }
    }
}

// Breast cancer: benign (1) against a linear score of three measures.
struct Classifier {
    // The member initializer reads the file before the constructor body runs, so the fit below
    // already has its rows.
    Table Data = ReadSample("breast_cancer.csv");
    std::vector<double> Model;
    std::vector<double> Target;
    std::vector<std::int32_t> Ids;
    Classifier()
    {
        Model = LeastSquares(Data, {"worst_concave_points", "worst_radius", "mean_texture"}, "benign");
        // A straight-line fit to 0 and 1 can leave that range, so a score of 1.08 becomes 1 and
        // one of -0.05 becomes 0.
        for (double& m : Model)
            m = std::clamp(m, 0.0, 1.0);
        Target = Data.Column("benign");
        Ids = RecordIds(Data.Rows());
    }
    int Count() const { return static_cast<int>(Model.size()); }
};

} // namespace

TEST(ModelChartPictures, ScatterAndResidualsOfAFunctionFindingModel)
{
    const Table diabetes = ReadSample("diabetes.csv");
    // Stops the test here when the sample was not read, before the fit asks for columns that would
    // not exist.
    ASSERT_GT(diabetes.Rows(), 400);
    const std::vector<double> model = LeastSquares(diabetes, {"bmi", "s5", "bp"}, "progression");
    const std::vector<double>& target = diabetes.Column("progression");
    const int n = diabetes.Rows();
    const std::vector<std::int32_t> ids = RecordIds(n);

    charts::ScatterPlotControl scatter;
    ScatterPlotRunChart scatterAdapter;
    scatterAdapter.Init(&scatter);
    scatterAdapter.SetProperty("Results", {});
    scatterAdapter.SetProperty("StartAt", 1);
    scatterAdapter.SetProperty("EndAt", n);
    scatterAdapter.SetData1(n, model, target, ids);
    EXPECT_GT(scatter.RSquare(), 0.4);
    ExpectSeriesDrawn(Picture(scatter, "model-scatter-plot"), scatter.Content(), 100);

    charts::ScatterPlotControl residuals;
    ResidualPlotRunAdapter residualAdapter;
    residualAdapter.Init(&residuals);
    residualAdapter.SetProperty("Run", {});
    // With a constant term in the fit, the residuals sum to zero and are orthogonal to each input,
    // and so to the fitted values as well. The slope checked next can differ from zero only by
    // rounding.
    residualAdapter.SetData1(n, model, target, ids);
    // Least-squares residuals have no trend along the model.
    EXPECT_NEAR(residuals.Slope(), 0, 1e-9);
    ExpectSeriesDrawn(Picture(residuals, "model-residual-plot"), residuals.Content(), 100);

    charts::CurveFittingControl curve;
    CurveFittingResultsChart curveAdapter;
    curveAdapter.Init(&curve);
    curveAdapter.SetProperty("TemplateToLoad", 0);
    curveAdapter.SetProperty("StartAt", 0);
    curveAdapter.SetProperty("EndAt", 99);
    curveAdapter.SetData1(n, model, target, ids);
    ExpectSeriesDrawn(Picture(curve, "model-curve-fitting", QSize(760, 400)), curve.Content(), 100);
}

TEST(ModelChartPictures, ClassifierCharts)
{
    Classifier c;
    ASSERT_GT(c.Count(), 500);

    charts::ClScatterPlotControl scatter;
    ClScatterPlotAdapter scatterAdapter;
    scatterAdapter.Init(&scatter);
    scatterAdapter.SetProperty("Results", {});
    scatterAdapter.SetProperty("CreateRandomValues", 1000);
    scatterAdapter.SetProperty("TargetMax", 1.0);
    scatterAdapter.SetProperty("RoundingThreshold", 0.5);
    scatterAdapter.SetProperty("ShowLegend", true);
    scatterAdapter.SetData1(c.Count(), c.Model, c.Target, c.Ids);
    const auto counts = scatter.CategoryCounts();
    // Integer arithmetic that multiplies first: for 501 records the bound is 4008 / 10 = 400, so
    // more than about 80 percent must be classified rightly.
    EXPECT_GT(counts[charts::kTruePositive] + counts[charts::kTrueNegative], c.Count() * 8 / 10);
    ExpectSeriesDrawn(Picture(scatter, "model-classification-scatter-plot"), scatter.Content(), 30);

    charts::RocChartControl roc;
    RocRunChart rocAdapter;
    rocAdapter.Init(&roc);
    rocAdapter.SetProperty("HeightPercent", "100");
    const int positives = static_cast<int>(std::count(c.Target.begin(), c.Target.end(), 1.0));
    // Takes the last record's index, Count() - 1, where SetData1 takes the count itself.
    RunChartsHelpers::ShowRocDuringRun(rocAdapter, c.Count() - 1, c.Model, c.Target, positives, 1.0);
    EXPECT_GT(roc.Area(), 0.9);
    ExpectSeriesDrawn(Picture(roc, "model-roc-chart", QSize(480, 440)), roc.Content(), 100);

    charts::CurveFittingControl curve;
    CurveFittingRunChart curveAdapter;
    curveAdapter.Init(&curve);
    curveAdapter.SetProperty("TemplateToLoad", 1);
    curveAdapter.SetProperty("EndAt", c.Count() - 1);
    curveAdapter.SetProperty("UseBinomialFixedYAxis", true);
    curveAdapter.SetProperty("SetThreshold", 0.5);
    curveAdapter.SetProperty("ShowThreshold", {});
    curveAdapter.SetData1(c.Count(), c.Model, c.Target, c.Ids);
    // Set after the data, unlike the properties above; the list of misclassified records is
    // checked straight afterwards.
    curveAdapter.SetProperty("ShowMisclassifications", 0.5);
    EXPECT_FALSE(curve.Misclassified().empty());
    ExpectSeriesDrawn(Picture(curve, "model-binomial-fit"), curve.Content(), 30);

    charts::StackedDistributionControl stacked;
    StackedDistrAdapter stackedAdapter;
    stackedAdapter.Init(&stacked);
    stackedAdapter.SetProperty("ShowLabels", true);
    stackedAdapter.SetData1(c.Count(), c.Model, c.Target, c.Ids);
    ExpectSeriesDrawn(Picture(stacked, "model-stacked-distribution"), stacked.Content(), 300);
}

TEST(ModelChartPictures, ConfusionAndClassBlockPanels)
{
    Classifier c;
    FakeRun run;
    charts::BlockPanel negatives, positives;
    RunChartsHelpers::ShowConfusionBlocks(negatives, positives, 0.5, true, c.Count() - 1, run, c.Target, c.Model,
                                          c.Ids);
    const QImage n = Save(negatives.RenderImage(QSize(480, 160)), "model-blocks-negatives");
    const QImage p = Save(positives.RenderImage(QSize(480, 160)), "model-blocks-positives");
    const QColor correct = charts::BlockPanel::ColourOf(charts::BlockPanel::kCorrect, false);
    const QColor wrong = charts::BlockPanel::ColourOf(charts::BlockPanel::kMisclassified, false);
    // This check would also pass with no misclassified pixels at all, so the sum below demands
    // some in the two panels together.
    for (const QImage* image : {&n, &p})
        EXPECT_GT(PixelsNear(*image, correct), 5 * PixelsNear(*image, wrong));
    EXPECT_GT(PixelsNear(n, wrong) + PixelsNear(p, wrong), 0);

    auto training = std::make_shared<FakeDataSet>();
    // One terminal and two columns: the model's scores serve as the only input and the target
    // follows them.
    training->Terminals = 1;
    training->Columns = {c.Model, c.Target};
    run.DataSets[IRun::kTraining] = training;
    run.Params.Put(QLatin1String(runfile::keys::kTrainSamples), c.Count(), kParamLong);
    charts::BlockPanel classNegatives, classPositives;
    RunChartsHelpers::ShowClassBlocks(classNegatives, classPositives, run, true);
    // The helper is given a panel for each class, but only the positive one is rendered and
    // checked.
    const QImage classes = Save(classPositives.RenderImage(QSize(480, 160)), "model-blocks-class-view");
    EXPECT_GT(PixelsNear(classes, charts::BlockPanel::ColourOf(charts::BlockPanel::kPositiveClass, true)), 1000);
}
