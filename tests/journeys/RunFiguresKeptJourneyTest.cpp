// What the Run panel shows of a run once it has ended, through the real main
// window: a time series in testing mode is tested on the values it holds
// back (the figures the Predictions panel and the ensemble deployment show
// too), the generation, change rate, time of the last change and best-of-run
// figures come back when the saved run is opened again, and a cleared
// history leaves the model selector with no model.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetSeries.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/charts/ModelSelector.h"
#include "library/deploy/DeploymentRequests.h"
#include "library/deploy/frmDeployEmsembleToExcel.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/runner/ctlRun.h"
#include "library/timeseries/ctlTimeSeriesRes.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/General.h"
#include "shell/BaseChild.h"
#include "support/SheetFigures.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>
#include <map>

namespace journeys {
namespace {

namespace keys = runfile::keys;

// HoldBack types this number into the Settings panel, and the first test uses it again as the
// length of the forecast tail and as the count it asks of GetSeries. The three uses have to agree,
// or the forecasts would be compared with the wrong records.
constexpr int kHeldBackValues = 10;

// The Run panel's labels that tell how the last run went.
const char* const kRunFigures[] = {"lblVal(0)",       "lblVal(1)",       "lblVal(4)",       "lblVal(5)",
                                   "lblTrainFitness", "lblTrainRsquare", "lblTrainMaxFitness",
                                   "lblTestFitness",  "lblTestRsquare",  "lblTestMaxFitness"};

// A figure as a label or a cell shows it; NaN for a text that is none.
double Figure(const QString& text)
{
    // Starts as NaN so that no stray number can come out; a failed parse gives NaN too, which lets
    // the callers tell an empty or worded label from a real zero.
    double value = NAN;
    if (!automation::NumberText::ParseUser(text.trimmed(), value))
        return NAN;
    return value;
}


// The helpers here carry the steps the tests share: HoldBack prepares a series before its run, and
// RunFigures takes a snapshot of label texts that can be compared after the file is closed and
// opened again.
class RunFiguresJourney : public JourneyFixture {
protected:
    void TearDown() override
    {
        // The hook set in the first test captures that test's locals by reference, and a failed
        // ASSERT leaves the test early. Clearing it here, before the fixture's own teardown, keeps
        // a later dialog from calling into variables that are gone.
        deploy::SetEnsembleDialogHook(nullptr);
        JourneyFixture::TearDown();
    }

    // Settings: Prediction Mode "Testing" with the last values held back.
    void HoldBack(shell::BaseChild* window)
    {
        // A failed ASSERT returns from this helper only, not from the test that called it, so the
        // caller wraps the call in ASSERT_NO_FATAL_FAILURE to stop there as well.
        ASSERT_TRUE(ShowView(window, QStringLiteral("Settings")));
        QWidget* settings = VisiblePanel(window);
        ASSERT_NE(settings, nullptr);
        auto* mode = Child<QComboBox>(*settings, keys::kTsIsTesting);
        ASSERT_NE(mode, nullptr);
        const int testing = mode->findText(QStringLiteral("Testing"));
        ASSERT_GE(testing, 0);
        mode->setCurrentIndex(testing);
        // Qt sends activated only for a user's choice, not for setCurrentIndex, so the signal is
        // emitted by hand. The same goes for editingFinished after setText below.
        emit mode->activated(testing);
        auto* count = Child<QLineEdit>(*settings, keys::kTsTestSamples);
        ASSERT_NE(count, nullptr);
        count->setText(QString::number(kHeldBackValues));
        emit count->editingFinished();
        // Asks the run itself rather than the controls, which proves that the edits reached the
        // settings the run works from.
        ASSERT_TRUE(foundation::TimeSeriesHelpers::IsTimeSeriesTesting(RunOf(window).get()));
        ExpectNothingSaid("the Settings panel");
    }

    // ASSERT macros need a void function, so a missing panel is reported with EXPECT and gives an
    // empty map. A later at() on that map throws instead of comparing blanks.
    std::map<QString, QString> RunFigures(shell::BaseChild* window)
    {
        std::map<QString, QString> shown;
        runner::ctlRun* panel = RunPanel(window);
        EXPECT_NE(panel, nullptr);
        if (panel)
            for (const char* name : kRunFigures)
                shown[QLatin1String(name)] = Label(panel, QLatin1String(name));
        return shown;
    }
};

TEST_F(RunFiguresJourney, ATimeSeriesInTestingModeIsTestedOnTheValuesItHoldsBackWhenItsRunEnds)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("LakeHuron.gep"), QStringLiteral("LakeHuronHeldBack.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    const auto run = RunOf(window);
    // The values must be held back before the run starts: the testing figures are read straight
    // after Evolve, with no separate test asked for in between.
    ASSERT_NO_FATAL_FAILURE(HoldBack(window));

    ASSERT_TRUE(Evolve(window, QStringLiteral("30")));
    ExpectNothingSaid("the run");
    const auto model = run->Models()->CurrentModel();
    ASSERT_NE(model, nullptr);
    // Plain copies, taken before the Predictions panel works its figures out again. They are the
    // reference for the labels, the dialog's cells, the model after Refresh and the reopened run.
    const double fitness = model->TestingFitness();
    const double rSquare = model->TestingRSquare();
    const double maxFitness = model->TestingMaxFitness();
    EXPECT_GT(fitness, 0) << "the model was not tested on the values held back";
    EXPECT_GT(maxFitness, 0);
    EXPECT_GE(rSquare, 0);
    EXPECT_LE(rSquare, 1);

    // "Best of Run - Testing" shows the model's testing figures.
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Label(panel, QStringLiteral("lblReportTitles(8)")), QStringLiteral("Best of Run - Testing"));
    EXPECT_TRUE(testsupport::Near(Figure(Label(panel, QStringLiteral("lblTestFitness"))), fitness))
        << Label(panel, QStringLiteral("lblTestFitness")).toStdString() << " for " << fitness;
    EXPECT_TRUE(testsupport::Near(Figure(Label(panel, QStringLiteral("lblTestRsquare"))), rSquare))
        << Label(panel, QStringLiteral("lblTestRsquare")).toStdString() << " for " << rSquare;
    EXPECT_TRUE(testsupport::Near(Figure(Label(panel, QStringLiteral("lblTestMaxFitness"))), maxFitness))
        << Label(panel, QStringLiteral("lblTestMaxFitness")).toStdString();

    // The Predictions panel's testing part, worked out again by its Refresh,
    // gives the same figures; its R-square is that of its forecasts against
    // the values held back.
    ASSERT_TRUE(ShowView(window, QStringLiteral("Predictions")));
    auto* predictions = qobject_cast<timeseries::ctlTimeSeriesRes*>(VisiblePanel(window));
    ASSERT_NE(predictions, nullptr);
    auto* show = qobject_cast<QComboBox*>(predictions->Control(QStringLiteral("cmbResultsToShow")));
    ASSERT_NE(show, nullptr);
    // The entry is found by its stored code, not by its text; findData gives -1 when there is
    // none, hence the check that follows.
    const int testing = show->findData(QVariant::fromValue(qlonglong(timeseries::tsentry::kTesting)));
    ASSERT_GE(testing, 0);
    show->setCurrentIndex(testing);
    emit show->activated(testing);
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdRefresh")));
    ExpectNothingSaid("the Predictions panel");
    const long rows = run->GetDataset(IRun::kTraining)->Rows();
    const std::vector<double>& values = predictions->Presenter().SeriesValues();
    // The series holds one value per training row and then the held-back ones: with 80 rows it
    // would have 90 values, and the forecasts would be those at 80 to 89. The size is checked
    // first because begin() + rows below relies on it.
    ASSERT_EQ(values.size(), std::size_t(rows + kHeldBackValues));
    std::vector<double> heldBack;
    // The cast gives a bare pointer that owns nothing, so it is good only as long as the run keeps
    // its training dataset. It is null when the dataset does not offer the series interface.
    auto* series = dynamic_cast<IDataSetSeries*>(run->GetDataset(IRun::kTraining).get());
    ASSERT_NE(series, nullptr);
    series->GetSeries(0, heldBack, 0, kHeldBackValues);
    const std::vector<double> forecasts(values.begin() + rows, values.end());
    // Squaring drops the sign: a correlation of -0.9 gives 0.81 just as 0.9 does, so this check
    // compares the strength of the fit and not its direction.
    const double correlation = testsupport::Correl(heldBack, forecasts);
    EXPECT_TRUE(testsupport::Near(rSquare, correlation * correlation)) << rSquare << " vs " << correlation * correlation;
    EXPECT_TRUE(testsupport::Near(Figure(Label(predictions, QStringLiteral("lblStats(2)"))), rSquare))
        << Label(predictions, QStringLiteral("lblStats(2)")).toStdString();
    EXPECT_TRUE(testsupport::Near(Figure(Label(predictions, QStringLiteral("lblStats(1)"))), fitness))
        << Label(predictions, QStringLiteral("lblStats(1)")).toStdString();
    // Read from the model again after Refresh: had the panel stored other figures in it, they
    // would no longer match the copies taken after the run.
    EXPECT_TRUE(testsupport::Near(model->TestingFitness(), fitness)) << "the panel tested the model otherwise";
    EXPECT_TRUE(testsupport::Near(model->TestingMaxFitness(), maxFitness));

    // File > Deploy to Excel > Selected Ensemble lists the model with them.
    if (run->Models()->Count() < 2) {
        // Makes sure the history has at least two models before the dialog is opened. The added
        // one shares the chromosome, and the tested model is then made current again, because the
        // reopened run is checked through its current model.
        auto copy = run->Models()->NewModel(*run);
        QString error;
        ASSERT_TRUE(copy->SetChromosomeText(model->ChromosomeText(), error)) << error.toStdString();
        run->Models()->SetCurrentModel(model);
    }
    QStringList row;
    bool shown = false;
    // Runs during the menu click below. It collects the cells of the row whose first column is the
    // model's index; without a list or a matching row it leaves the row empty, while the flag
    // still tells that a dialog came up.
    deploy::SetEnsembleDialogHook([&](deploy::frmDeployEmsembleToExcel& dialog) {
        shown = true;
        auto* list = dialog.findChild<QTreeWidget*>();
        if (!list)
            return;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == QString::number(model->Index()))
                for (int c = 0; c < list->columnCount(); ++c)
                    row << list->topLevelItem(i)->text(c);
    });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeploySelectedEnsemble));
    ASSERT_TRUE(shown) << "no ensemble dialog";
    // Eight cells are needed because the checks read up to row[7].
    ASSERT_GE(row.size(), 8) << "the dialog lists no model " << model->Index();
    EXPECT_TRUE(testsupport::Near(Figure(row[5]), fitness)) << row[5].toStdString();
    EXPECT_TRUE(testsupport::Near(Figure(row[7]), rSquare)) << row[7].toStdString();
    ExpectNothingSaid("the ensemble dialog");

    // Saved and opened again: the figures come back with the model.
    const std::map<QString, QString> before = RunFigures(window);
    const QString path = run->OriginalPath();
    ASSERT_TRUE(Shell().ClickMenu(cmd::kSave));
    // The save may still be going on when the click returns, so the window is closed only once the
    // run no longer counts as changed.
    ASSERT_TRUE(Shell().WaitFor([&] { return !run->Changed(); }));
    ASSERT_TRUE(Shell().ClickMenu(cmd::kClose));
    // From here on the old window must not be used. Waiting until no run window is left makes
    // OpenFile load the figures from the saved file.
    ASSERT_TRUE(Shell().WaitFor([] { return Shell().RunWindows().empty(); }));
    shell::BaseChild* again = OpenFile(path);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(WaitForComplete(again));
    const auto reopened = RunOf(again);
    ASSERT_NE(reopened->Models()->CurrentModel(), nullptr);
    EXPECT_TRUE(testsupport::Near(reopened->Models()->CurrentModel()->TestingFitness(), fitness));
    EXPECT_TRUE(testsupport::Near(reopened->Models()->CurrentModel()->TestingRSquare(), rSquare));
    const std::map<QString, QString> after = RunFigures(again);
    // Compares the exact texts, not the numbers, so a change in the way a figure is written fails
    // as well.
    for (const char* name : {"lblTestFitness", "lblTestRsquare", "lblTestMaxFitness"})
        EXPECT_EQ(after.at(QLatin1String(name)), before.at(QLatin1String(name))) << name;
}

TEST_F(RunFiguresJourney, TheRunPanelShowsTheLastRunAgainWhenTheSavedRunIsOpened)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("DiabetesReopened.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    const auto run = RunOf(window);
    ASSERT_TRUE(Evolve(window, QStringLiteral("40")));
    ExpectNothingSaid("the run");
    const std::map<QString, QString> before = RunFigures(window);
    // The run showed its figures: a generation, a change rate and its time.
    EXPECT_EQ(before.at(QStringLiteral("lblVal(0)")).trimmed(), QStringLiteral("40"));
    EXPECT_TRUE(before.at(QStringLiteral("lblVal(4)")).contains(QStringLiteral(" :: ")))
        << before.at(QStringLiteral("lblVal(4)")).toStdString();
    EXPECT_FALSE(before.at(QStringLiteral("lblVal(5)")).trimmed().isEmpty());
    // Figure gives NaN for a text that is no number, and isfinite turns that into a failure.
    EXPECT_TRUE(std::isfinite(Figure(before.at(QStringLiteral("lblTrainFitness")))));
    EXPECT_TRUE(std::isfinite(Figure(before.at(QStringLiteral("lblTestFitness")))));

    const QString path = run->OriginalPath();
    ASSERT_TRUE(Shell().ClickMenu(cmd::kSave));
    ASSERT_TRUE(Shell().WaitFor([&] { return !run->Changed(); }));
    ASSERT_TRUE(Shell().ClickMenu(cmd::kClose));
    ASSERT_TRUE(Shell().WaitFor([] { return Shell().RunWindows().empty(); }));
    shell::BaseChild* again = OpenFile(path);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(WaitForComplete(again));
    const std::map<QString, QString> after = RunFigures(again);
    // Covers the whole list of labels, training and testing alike, where the time series test
    // compares just its three testing ones.
    for (const char* name : kRunFigures)
        EXPECT_EQ(after.at(QLatin1String(name)), before.at(QLatin1String(name))) << name;
}

TEST_F(RunFiguresJourney, AClearedHistoryLeavesTheRunPanelsModelSelectorWithoutAModel)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("DiabetesCleared.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    ASSERT_TRUE(Evolve(window, QStringLiteral("10")));
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    auto* selector = qobject_cast<chartsui::ModelSelector*>(panel->Control(QStringLiteral("ctlModelSelector")));
    ASSERT_NE(selector, nullptr);
    // The selector has to show a model and be enabled first; otherwise the dashes and the disabled
    // state expected after clearing would prove nothing.
    ASSERT_NE(selector->NumberBox()->text(), QStringLiteral("--")) << "the run made no model";
    ASSERT_TRUE(selector->Enabled());

    ASSERT_TRUE(Shell().ClickMenu(cmd::kClearHistory));
    ASSERT_TRUE(Shell().WaitFor([&] { return !RunOf(window)->HasModels(); }));
    ExpectNothingSaid("Clear History");
    // Compares pointers: the panel in view is still the same object, so the selector fetched
    // before the clearing is the one the user sees now.
    EXPECT_EQ(VisiblePanel(window), panel);
    EXPECT_EQ(selector->NumberBox()->text(), QStringLiteral("--"));
    EXPECT_EQ(selector->ReadOut()->text(), QStringLiteral("--"));
    EXPECT_FALSE(selector->Enabled());
}

} // namespace
} // namespace journeys
