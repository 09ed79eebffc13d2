// A time-series sample put in testing mode on the Settings panel (ten values
// held back), evolved by START, then deployed by File > Deploy to Excel as a
// model and as an ensemble. LibreOffice recalculates both workbooks running
// their code modules. The held-back values it shows are the Predictions
// panel's. The sheet's forecasts continue the series from the model's own
// output for the last training record (the panel starts from that record's
// value): they are worked out here by the engine from the saved model, and
// the correlation, R-square and the lists of testing predictions follow them.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetSeries.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/timeseries/ctlTimeSeriesRes.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/StoredModelOutputs.h"
#include "shell/BaseChild.h"
#include "support/DeployHooks.h"
#include "support/LibreOfficeBooks.h"
#include "support/SheetFigures.h"
#include "support/MissingTools.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace journeys {
namespace {

namespace keys = runfile::keys;

constexpr int kHeldBack = 10;

// What the Predictions panel shows of the testing part for one model: the
// held-back values and the forecasts (its grid's rows past the training
// records, and the presenter's values behind them), and its statistics.
struct TestingFigures {
    std::vector<double> Targets, Forecasts;
    QStringList TargetTexts, ForecastTexts;
    QString Correlation, RSquare;
};

using testsupport::Correl;

// The forecasts of the sheet for one model, as its forecast rows make them:
// the window of the last training record moves one step with the model's
// output for that record as its newest input, then each forecast is fed
// back the same way. Worked out by the engine from the run file.
std::vector<double> SheetForecasts(const QString& runPath, long modelIndex, int count)
{
    std::vector<double> forecasts;
    const engine::Problem problem = engine::LoadProblem(runPath.toStdString());
    std::optional<runfile::StoredModel> model;
    for (runfile::StoredModel& m : runfile::RunFileReader(runPath.toStdString()).ReadModels(true, false))
        if (m.Index == modelIndex)
            model = std::move(m);
    EXPECT_TRUE(model) << "no model " << modelIndex << " in the run file";
    const engine::Dataset& training = problem.Training;
    if (!model || training.Rows == 0 || training.Variables == 0)
        return forecasts;
    engine::Dataset row;
    row.Rows = 1;
    row.Variables = training.Variables;
    row.Target.assign(1, 0.0);
    for (std::size_t v = 0; v < training.Variables; ++v)
        row.Inputs.push_back(training.At(v, training.Rows - 1));
    std::vector<double> output;
    for (int i = 0; i <= count; ++i) {
        EXPECT_TRUE(engine::EvaluateStoredModel(problem, *model, row, output)) << "model " << modelIndex;
        if (output.size() != 1)
            return {};
        if (i > 0)
            forecasts.push_back(output[0]);
        std::rotate(row.Inputs.begin(), row.Inputs.begin() + 1, row.Inputs.end());
        row.Inputs.back() = output[0];
    }
    return forecasts;
}

using testsupport::Near;

// The cells of one sheet of a workbook as LibreOffice computed them.
class Cells {
public:
    Cells(const testsupport::OdsBook& book, const std::string& sheet)
    {
        const auto it = book.sheets.find(sheet);
        EXPECT_NE(it, book.sheets.end()) << "no sheet " << sheet;
        if (it != book.sheets.end())
            m_cells = &it->second;
    }
    // NaN for a cell that holds no number (empty, text or an error).
    double Number(int row, int column) const
    {
        const auto* cell = Find(row, column);
        return cell && cell->number ? cell->value : NAN;
    }
    std::string Text(int row, int column) const
    {
        const auto* cell = Find(row, column);
        return cell ? (cell->number ? QString::number(cell->value).toStdString() : cell->text) : std::string();
    }

private:
    const testsupport::OdsBook::Cell* Find(int row, int column) const
    {
        if (!m_cells)
            return nullptr;
        const auto it = m_cells->find({row, column});
        return it == m_cells->end() ? nullptr : &it->second;
    }
    const std::map<std::pair<int, int>, testsupport::OdsBook::Cell>* m_cells = nullptr;
};

class SeriesTestingDeployJourney : public JourneyFixture {
protected:
    void TearDown() override
    {
        testsupport::DeployWithDialogs();
        JourneyFixture::TearDown();
    }

    // The Predictions panel's testing part for the run's current model,
    // worked out again by its Refresh.
    TestingFigures PanelFigures(shell::BaseChild* window, long trainingRows)
    {
        TestingFigures figures;
        EXPECT_TRUE(ShowView(window, QStringLiteral("Predictions")));
        auto* panel = qobject_cast<timeseries::ctlTimeSeriesRes*>(VisiblePanel(window));
        EXPECT_NE(panel, nullptr) << "the Predictions panel is not shown";
        if (!panel)
            return figures;
        auto* show = qobject_cast<QComboBox*>(panel->Control(QStringLiteral("cmbResultsToShow")));
        EXPECT_NE(show, nullptr);
        if (!show)
            return figures;
        const int testing = show->findData(QVariant::fromValue(qlonglong(timeseries::tsentry::kTesting)));
        EXPECT_GE(testing, 0) << "the panel offers no testing part";
        show->setCurrentIndex(testing);
        emit show->activated(testing);
        EXPECT_TRUE(ClickButton(window, QStringLiteral("cmdRefresh")));
        const timeseries::TimeSeriesPresenter& presenter = panel->Presenter();
        EXPECT_EQ(presenter.ResultsToShow(), timeseries::tsentry::kTesting);
        const std::vector<double>& values = presenter.SeriesValues();
        EXPECT_EQ(values.size(), std::size_t(trainingRows + kHeldBack));
        auto* series = dynamic_cast<IDataSetSeries*>(RunOf(window)->GetDataset(IRun::kTraining).get());
        EXPECT_NE(series, nullptr);
        if (!series || values.size() != std::size_t(trainingRows + kHeldBack))
            return figures;
        series->GetSeries(0, figures.Targets, 0, kHeldBack);
        figures.Forecasts.assign(values.begin() + trainingRows, values.end());
        for (long i = 0; i < kHeldBack; ++i) {
            figures.TargetTexts << panel->Grid()->TextMatrix(trainingRows + i, 0);
            figures.ForecastTexts << panel->Grid()->TextMatrix(trainingRows + i, 1);
        }
        figures.Correlation = Label(panel, QStringLiteral("lblStats(22)"));
        figures.RSquare = Label(panel, QStringLiteral("lblStats(2)"));
        return figures;
    }
};

// The testing rows of a deployed sheet: the held-back value in
// `targetColumn` as the panel shows it, and the forecast in `modelColumn`
// of rows R+2 to R+11.
void ExpectTestingRows(const Cells& sheet, int trainingRows, int targetColumn, int modelColumn,
                       const TestingFigures& panel, const std::vector<double>& forecasts)
{
    ASSERT_EQ(forecasts.size(), std::size_t(kHeldBack));
    for (int i = 0; i < kHeldBack; ++i) {
        SCOPED_TRACE(testing::Message() << "testing row " << i + 1);
        const int row = trainingRows + 2 + i;
        const double target = sheet.Number(row, targetColumn);
        EXPECT_EQ(target, panel.Targets[std::size_t(i)]) << sheet.Text(row, targetColumn);
        EXPECT_EQ(QLocale().toString(target, 'g', 15), QLocale().toString(panel.TargetTexts[i].toDouble(), 'g', 15))
            << panel.TargetTexts[i].toStdString();
        const double forecast = sheet.Number(row, modelColumn);
        EXPECT_TRUE(Near(forecast, forecasts[std::size_t(i)]))
            << sheet.Text(row, modelColumn) << " where the model gives " << forecasts[std::size_t(i)];
    }
}

// A correlation and its R-square as LibreOffice computed them, against the
// held-back values and the forecasts.
void ExpectCorrelation(double correlation, double rSquare, const TestingFigures& panel,
                       const std::vector<double>& forecasts)
{
    const double expected = Correl(panel.Targets, forecasts);
    EXPECT_TRUE(Near(correlation, expected)) << correlation << " vs " << expected;
    EXPECT_TRUE(Near(rSquare, expected * expected)) << rSquare;
}

TEST_F(SeriesTestingDeployJourney, TheWorkbooksOfATestingRunHoldThePanelsHeldBackValuesAndTheModelsForecasts)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        MRVN_TOOL_MISSING() << "LibreOffice (soffice) is not installed (Debian package libreoffice-calc-nogui)";
    shell::BaseChild* window = OpenSample(QStringLiteral("LakeHuron.gep"), QStringLiteral("LakeHuronTesting.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    const auto run = RunOf(window);
    ASSERT_EQ(run->Models()->Count(), 0) << "the sample opens with models";

    // Settings: Prediction Mode "Testing", then 10 testing predictions.
    ASSERT_TRUE(ShowView(window, QStringLiteral("Settings")));
    QWidget* settings = VisiblePanel(window);
    ASSERT_NE(settings, nullptr);
    auto* mode = Child<QComboBox>(*settings, keys::kTsIsTesting);
    ASSERT_NE(mode, nullptr);
    const int testingMode = mode->findText(QStringLiteral("Testing"));
    ASSERT_GE(testingMode, 0);
    mode->setCurrentIndex(testingMode);
    emit mode->activated(testingMode);
    auto* count = Child<QLineEdit>(*settings, keys::kTsTestSamples);
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(count->isEnabled()) << "Testing Predictions stays off in testing mode";
    count->setText(QString::number(kHeldBack));
    emit count->editingFinished();
    ASSERT_TRUE(foundation::TimeSeriesHelpers::IsTimeSeriesTesting(run.get()));
    ASSERT_EQ(foundation::RunHelper::GetParam(QLatin1String(keys::kTsTestSamples), run.get(), 0).toInt(), kHeldBack);
    auto* series = dynamic_cast<IDataSetSeries*>(run->GetDataset(IRun::kTraining).get());
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->WindowCount(), kHeldBack) << "the run holds back other values than asked";
    ExpectNothingSaid("the Settings panel");

    ASSERT_TRUE(Evolve(window, QStringLiteral("30")));
    ExpectNothingSaid("the run");
    std::vector<std::shared_ptr<IModel>> models = run->Models()->Items();
    ASSERT_FALSE(models.empty()) << "no model";
    // An ensemble needs two models: a copy of the best when the run kept one.
    if (models.size() < 2) {
        auto copy = run->Models()->NewModel(*run);
        QString error;
        ASSERT_TRUE(copy->SetChromosomeText(models.front()->ChromosomeText(), error)) << error.toStdString();
        models = run->Models()->Items();
    }
    const long rows = run->GetDataset(IRun::kTraining)->Rows();
    const int columns = run->GetDataset(IRun::kTraining)->Columns();

    // The panel's testing figures of every model.
    std::map<long, TestingFigures> shown;
    for (const auto& model : models) {
        run->Models()->SetCurrentModel(model);
        shown[model->Index()] = PanelFigures(window, rows);
        ASSERT_EQ(shown[model->Index()].Targets.size(), std::size_t(kHeldBack)) << "model " << model->Index();
    }
    // The model deployed is the first one of the history.
    const auto deployed = models.front();
    run->Models()->SetCurrentModel(deployed);
    ASSERT_NO_FATAL_FAILURE(PanelFigures(window, rows));

    // File > Deploy to Excel: the model, then the ensemble of every model.
    const QString folder = QDir(Folder()).filePath(QStringLiteral("series-testing"));
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    testsupport::DeployWithoutDialogs(QDir(folder).filePath(QStringLiteral("model")),
                                      [] { ADD_FAILURE() << "the deployment dialog has no Deploy button"; });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeploySelectedModel));
    testsupport::DeployWithoutDialogs(QDir(folder).filePath(QStringLiteral("ensemble")),
                                      [] { ADD_FAILURE() << "the deployment dialog has no Deploy button"; });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeploySelectedEnsemble));
    ExpectNothingSaid("the deployments");
    const QStringList files{QStringLiteral("model.xlsm"), QStringLiteral("ensemble.xlsm")};
    for (const QString& file : files)
        ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath(file))) << file.toStdString() << " was not written";

    // The models as the run file holds them, for the forecasts of the sheets.
    ASSERT_TRUE(Shell().ClickMenu(cmd::kSave));
    ASSERT_FALSE(run->Changed()) << "the run was not saved";
    std::map<long, std::vector<double>> sheetForecasts;
    for (const auto& model : models)
        sheetForecasts[model->Index()] = SheetForecasts(run->Path(), model->Index(), kHeldBack);

    QString why;
    qint64 elapsed = 0;
    ASSERT_TRUE(testsupport::ConvertAll(soffice, folder, files, why, elapsed, true)) << why.toStdString();
    testsupport::OdsBook modelBook, ensembleBook;
    ASSERT_TRUE(testsupport::ReadOds(QDir(folder).filePath(QStringLiteral("out/model.ods")), modelBook));
    ASSERT_TRUE(testsupport::ReadOds(QDir(folder).filePath(QStringLiteral("out/ensemble.ods")), ensembleBook));

    const int r = int(rows), c = columns, k = kHeldBack;
    {
        SCOPED_TRACE("the model's workbook");
        const TestingFigures& panel = shown[deployed->Index()];
        const std::vector<double>& forecasts = sheetForecasts[deployed->Index()];
        const Cells sheet(modelBook, "Predictions");
        // Held-back values beside the forecasts of the testing rows.
        ExpectTestingRows(sheet, r, c, c + 1, panel, forecasts);
        // The correlation summary's testing row (column S = C + 4).
        const int s = c + 4;
        EXPECT_EQ(sheet.Text(11, s), "Testing");
        ExpectCorrelation(sheet.Number(11, s + 2), sheet.Number(11, s + 1), panel, forecasts);
        // The list of testing predictions: Target and gepModel.
        EXPECT_EQ(sheet.Text(14, s), "Testing Predictions:");
        EXPECT_EQ(sheet.Number(14, s + 2), k);
        for (int i = 1; i <= k; ++i) {
            SCOPED_TRACE(testing::Message() << "list entry " << i);
            EXPECT_EQ(sheet.Number(17 + i, s), i);
            EXPECT_EQ(sheet.Number(17 + i, s + 1), panel.Targets[std::size_t(i - 1)]);
            EXPECT_TRUE(Near(sheet.Number(17 + i, s + 2), forecasts[std::size_t(i - 1)]));
        }
    }
    {
        SCOPED_TRACE("the ensemble's workbook");
        const Cells sheet(ensembleBook, "Predictions");
        const Cells summary(ensembleBook, "Summary");
        const int n = int(models.size()), m = n * (c + 1) + 1;
        std::vector<double> average(std::size_t(k), 0.0);
        std::vector<double> targets;
        for (int b = 1; b <= n; ++b) {
            const int mk = b * (c + 1), tk = mk - 1;
            const std::string header = sheet.Text(1, mk);
            ASSERT_EQ(header.rfind("Model ", 0), 0u) << header;
            const long index = std::stol(header.substr(6));
            ASSERT_EQ(shown.count(index), 1u) << header;
            const TestingFigures& panel = shown[index];
            const std::vector<double>& forecasts = sheetForecasts[index];
            SCOPED_TRACE(header);
            // Each block: its own recursive forecasts beside the held-back values.
            ExpectTestingRows(sheet, r, tk, mk, panel, forecasts);
            // The "Testing:" statistics of the model.
            EXPECT_EQ(sheet.Text(10 + b, m + 18), header);
            ExpectCorrelation(sheet.Number(10 + b, m + 17), sheet.Number(10 + b, m + 16), panel, forecasts);
            for (int i = 0; i < k && std::size_t(i) < forecasts.size(); ++i)
                average[std::size_t(i)] += forecasts[std::size_t(i)] / n;
            targets = panel.Targets;
        }
        EXPECT_EQ(sheet.Text(2, m + 16), "Testing:");
        // The Target column and the combined model over the testing rows.
        for (int i = 0; i < k; ++i) {
            SCOPED_TRACE(testing::Message() << "testing row " << i + 1);
            EXPECT_EQ(sheet.Number(r + 2 + i, m + 7), targets[std::size_t(i)]);
            EXPECT_TRUE(Near(sheet.Number(r + 2 + i, m + 5), average[std::size_t(i)]));
        }
        const double averageCorrel = Correl(targets, average);
        EXPECT_TRUE(Near(sheet.Number(5, m + 19), averageCorrel)) << sheet.Text(5, m + 19);
        EXPECT_TRUE(Near(sheet.Number(4, m + 19), averageCorrel * averageCorrel)) << sheet.Text(4, m + 19);
        // The testing predictions lists: on the sheet and on the summary.
        EXPECT_EQ(sheet.Text(5, m + 22), "Testing Predictions:");
        EXPECT_EQ(sheet.Number(5, m + 24), k);
        EXPECT_EQ(summary.Text(6, 13), "Testing Predictions:");
        for (int i = 1; i <= k; ++i) {
            SCOPED_TRACE(testing::Message() << "list entry " << i);
            EXPECT_EQ(sheet.Number(9 + i, m + 23), targets[std::size_t(i - 1)]);
            EXPECT_TRUE(Near(sheet.Number(9 + i, m + 24), average[std::size_t(i - 1)]));
            EXPECT_EQ(summary.Number(9 + i, 14), targets[std::size_t(i - 1)]);
            EXPECT_TRUE(Near(summary.Number(9 + i, 15), average[std::size_t(i - 1)]));
        }
        // The summary's testing block links the AverageModel's figures.
        EXPECT_EQ(summary.Text(8, 8), "Testing Data Summary:");
        EXPECT_TRUE(Near(summary.Number(10, 10), averageCorrel)) << summary.Text(10, 10);
    }
}

} // namespace
} // namespace journeys
