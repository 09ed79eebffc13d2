// Long pieces of work on a generated run of 100,000 records, each cancelled
// from its progress form: the Data panel's "Calculate Prototypes" on a
// classification run, its bivariate line's reading of the records, and the
// logistic regression analysis window's test of the model on a logistic
// regression run. Meanwhile the window's thread turns; afterwards the run is
// as it was (no prototypes, the same model and threshold, the user's file
// unchanged), the window answers and the same work runs to its end.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/data/IDataPanelChartAdapter.h"
#include "library/data/ctlData.h"
#include "library/datacharts/DataChartAdapter.h"
#include "library/datacharts/DataRecordChart.h"
#include "library/datacharts/DataSequenceCharts.h"
#include "library/datasets/frmCalculateStats.h"
#include "library/datasets/frmReadRecords.h"
#include "library/foundation/frmWait.h"
#include "library/results/LogisticAnalysis.h"
#include "library/results/ResultsControlHelper.h"
#include "shell/BaseChild.h"
#include "support/EventLoopProbes.h"
#include "support/GeneratedRun.h"
#include "support/PopupMenus.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QThread>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
// The records the generated runs train on (the rest validate).
constexpr long kTraining = kRecords - kRecords / 10;

// A run wide enough that its training records deserve the progress forms
// of the data's statistics and of a model's test.
void MakeRun(const QString& path, bool logistic)
{
    const long long threshold = std::max(results::ResultsControlHelper::ResultsProgressThreshold(),
                                         results::ResultsControlHelper::DataProgressThreshold());
    testsupport::GeneratedRun spec;
    spec.Records = kRecords;
    spec.Inputs = int(threshold / kTraining) + 1;
    spec.Seed = 23;
    spec.Classes = true;
    spec.Logistic = logistic;
    spec.Source = QStringLiteral("classes.csv");
    spec.Response = [](const std::vector<double>& x) { return x[0] + 0.5 * x[1] - x[2] > 0 ? 1.0 : 0.0; };
    testsupport::WriteGeneratedRun(spec,
                                   logistic ? QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db")
                                            : QStringLiteral(MRVN_BIN_DIR "/templates/CL_1_3.db"),
                                   path);
}

using testsupport::FormStopper;

class LongWorkCancelJourney : public JourneyFixture {
protected:
    // The Data panel's records chart of a large data set that has no record
    // statistics yet.
    struct RecordsChart {
        datapanel::ctlData* Panel = nullptr;
        QWidget* Chart = nullptr;
        std::shared_ptr<IDataSet> Data;
        // Opens the chart's right-click menu.
        void PopUp() const { emit Chart->customContextMenuRequested(QPoint(10, 10)); }
    };
    void ShowRecordsChart(shell::BaseChild* window, RecordsChart& shown)
    {
        ASSERT_TRUE(ShowView(window, QStringLiteral("Data")));
        shown.Panel = qobject_cast<datapanel::ctlData*>(VisiblePanel(window));
        ASSERT_NE(shown.Panel, nullptr);
        auto* records = shown.Panel->findChild<QRadioButton*>(QStringLiteral("optChartType1"));
        ASSERT_NE(records, nullptr);
        records->click();
        QApplication::processEvents();
        ASSERT_EQ(shown.Panel->Presenter().ChartKind(), datapanel::chartslot::kRecordSequence);
        shown.Chart =
            shown.Panel->findChild<QWidget*>(QStringLiteral("ChartControl%1").arg(datapanel::chartslot::kRecordSequence));
        ASSERT_NE(shown.Chart, nullptr);
        shown.Data = shown.Panel->Presenter().ShownDataSet();
        ASSERT_NE(shown.Data, nullptr);
        ASSERT_TRUE(results::ResultsControlHelper::NeedsDataProgress(shown.Data.get()));
        ASSERT_FALSE(shown.Data->HasGlobalRecordStatistics());
    }

    // Picks the entry of the records chart's menu, the progress form of the
    // statistics cancelled as it shows: the entry was there to pick, the
    // form showed and the window's thread took its turns meanwhile.
    static void PickCancelled(const RecordsChart& shown, const QString& entry)
    {
        FormStopper<datasets::frmCalculateStats> probe(true);
        const auto picked = popupmenus::Pick([&shown] { shown.PopUp(); }, {entry});
        probe.Finish();
        ASSERT_TRUE(picked.Found && picked.Enabled) << picked.Entries.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(probe.Clicked) << "no progress form showed";
        EXPECT_GT(probe.Turns, 1) << "the window's thread took no turn during the work";
    }
};

TEST_F(LongWorkCancelJourney, PrototypesCancelledLeaveTheDataSetWithoutThemAndTheWindowAnswers)
{
    const QString path = Folder() + QStringLiteral("/prototypes.gep");
    MakeRun(path, false);
    shell::BaseChild* window = OpenFile(path);
    ASSERT_NE(window, nullptr) << "the generated run did not open";
    const QByteArray fileBefore = Checksum(path);

    // The Data panel's records chart: the record's values and, once
    // calculated, the prototypes.
    RecordsChart shown;
    ASSERT_NO_FATAL_FAILURE(ShowRecordsChart(window, shown));
    const std::shared_ptr<IDataSet>& data = shown.Data;
    const auto popUp = [&shown] { shown.PopUp(); };

    // Cancel as the progress form shows: no prototype, the menu still
    // offers them, the window took its turns.
    ASSERT_NO_FATAL_FAILURE(PickCancelled(shown, QStringLiteral("Calculate Prototypes")));
    EXPECT_FALSE(data->HasGlobalRecordStatistics());
    EXPECT_FALSE(data->HasClassRecordStatistics());
    EXPECT_TRUE(popupmenus::Pick(popUp, {QString()}).Entries.contains(QStringLiteral("Calculate Prototypes")));
    EXPECT_EQ(Checksum(path), fileBefore);

    // The window answers: the same command runs to its end, off the
    // window's thread, and the centroid is the column's mean.
    {
        FormStopper<datasets::frmCalculateStats> probe(false);
        const auto picked = popupmenus::Pick(popUp, {QStringLiteral("Calculate Prototypes")});
        probe.Finish();
        ASSERT_TRUE(picked.Found && picked.Enabled);
        EXPECT_TRUE(probe.Shown) << "no progress form showed";
    }
    ASSERT_TRUE(data->HasGlobalRecordStatistics());
    EXPECT_TRUE(data->HasClassRecordStatistics());
    double sum = 0;
    for (int r = 0; r < data->Rows(); ++r)
        sum += data->GetItem(0, r);
    EXPECT_NEAR(data->GetGlobalCentroid(0), sum / data->Rows(), 1e-9);
    EXPECT_FALSE(popupmenus::Pick(popUp, {QString()}).Entries.contains(QStringLiteral("Calculate Prototypes")));
    EXPECT_EQ(Checksum(path), fileBefore) << "the user's file changed without a save";
}

// The records chart shown normalised on a run whose records have no
// statistics yet: the statistics are worked out off the window's thread
// behind the progress form; cancelled, the run is as it was and the chart
// draws the record without prototypes; toggled again, they are calculated
// and the chart draws the prototypes from them.
TEST_F(LongWorkCancelJourney, NormalisedRecordsChartCancelledLeavesTheRunThenDrawsTheStatistics)
{
    const QString path = Folder() + QStringLiteral("/normalised.gep");
    MakeRun(path, false);
    shell::BaseChild* window = OpenFile(path);
    ASSERT_NE(window, nullptr) << "the generated run did not open";
    const QByteArray fileBefore = Checksum(path);

    RecordsChart shown;
    ASSERT_NO_FATAL_FAILURE(ShowRecordsChart(window, shown));
    auto* panel = shown.Panel;
    auto* adapter =
        dynamic_cast<datacharts::DataChartAdapter*>(panel->Presenter().ChartAdapter(datapanel::chartslot::kRecordSequence));
    ASSERT_NE(adapter, nullptr);
    const charts::ChartModel& content = adapter->Content();
    const std::shared_ptr<IDataSet>& data = shown.Data;
    const auto popUp = [&shown] { shown.PopUp(); };
    const QStringList normalised{QStringLiteral("Show Normalized [0, 1]")};
    const int recordSeries = datacharts::DataSeqlDistriRowChart::kRecordSeries;
    // The first variable of a record, scaled by the variable's extremes.
    const auto scaled = [&](double value) { return (value - data->GetMin(0)) / (data->GetMax(0) - data->GetMin(0)); };

    // Cancel as the progress form shows: no statistics, the window took its
    // turns, the record drawn normalised without prototypes.
    ASSERT_NO_FATAL_FAILURE(PickCancelled(shown, normalised.front()));
    EXPECT_FALSE(data->HasGlobalRecordStatistics());
    EXPECT_FALSE(data->HasClassRecordStatistics());
    EXPECT_EQ(Checksum(path), fileBefore);
    ASSERT_GT(content.Series(recordSeries).PointCount(), 0);
    EXPECT_NEAR(content.Series(recordSeries).Point(0).Value, scaled(data->GetItem(0, 0)), 1e-12);
    EXPECT_EQ(content.Series(0).PointCount(), 0) << "a prototype drawn without statistics";

    // The window answers: another record is drawn at once, and the
    // cancelled statistics are not asked for again.
    {
        FormStopper<datasets::frmCalculateStats> probe(false);
        auto* record = panel->findChild<QSpinBox*>(QStringLiteral("udRecordSequence"));
        ASSERT_NE(record, nullptr);
        record->setValue(2);
        QApplication::processEvents();
        probe.Finish();
        EXPECT_FALSE(probe.Shown) << "the cancelled statistics were asked for again";
        EXPECT_EQ(content.Title(1).Text, QStringLiteral("Point 2"));
        ASSERT_GT(content.Series(recordSeries).PointCount(), 0);
        EXPECT_NEAR(content.Series(recordSeries).Point(0).Value, scaled(data->GetItem(0, 1)), 1e-12);
    }
    EXPECT_FALSE(data->HasGlobalRecordStatistics());

    // Normalised off and on again: the statistics run to their end behind
    // the form, and the chart draws the global centroid from them.
    {
        FormStopper<datasets::frmCalculateStats> probe(false);
        ASSERT_TRUE(popupmenus::Pick(popUp, normalised).Found);
        EXPECT_FALSE(probe.Shown) << "statistics asked for the values as they are";
        ASSERT_TRUE(popupmenus::Pick(popUp, normalised).Found);
        probe.Finish();
        EXPECT_TRUE(probe.Shown) << "no progress form showed";
    }
    ASSERT_TRUE(data->HasGlobalRecordStatistics());
    EXPECT_TRUE(data->HasClassRecordStatistics());
    double sum = 0;
    for (int r = 0; r < data->Rows(); ++r)
        sum += data->GetItem(0, r);
    ASSERT_GT(content.Series(0).PointCount(), 0) << "no global centroid drawn";
    EXPECT_NEAR(content.Series(0).Point(0).Value, scaled(sum / data->Rows()), 1e-9);
    EXPECT_NEAR(content.Series(recordSeries).Point(0).Value, scaled(data->GetItem(0, 1)), 1e-12);
    EXPECT_EQ(Checksum(path), fileBefore) << "the user's file changed without a save";
}

// The bivariate line of a run of 100,000 records: its reading of the records
// runs off the window's thread behind the progress form. Cancelled while it
// reads (the reading held until the click), the chart draws nothing and says
// why, the run and the user's file are as they were, and the window answers:
// another line is drawn at once without asking again. Picked again, the
// records are read to their end and drawn in the order of the second line.
TEST_F(LongWorkCancelJourney, BivariateLineCancelledWhileReadingSaysWhyThenDrawsWhenPickedAgain)
{
    const QString path = Folder() + QStringLiteral("/bivariate.gep");
    MakeRun(path, false);
    shell::BaseChild* window = OpenFile(path);
    ASSERT_NE(window, nullptr) << "the generated run did not open";
    const QByteArray fileBefore = Checksum(path);
    ASSERT_TRUE(ShowView(window, QStringLiteral("Data")));
    auto* panel = qobject_cast<datapanel::ctlData*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    const std::shared_ptr<IDataSet> data = panel->Presenter().ShownDataSet();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(results::ResultsControlHelper::NeedsDataProgress(data.get()));
    auto* adapter = dynamic_cast<datacharts::DataBivariateLineChart*>(
        panel->Presenter().ChartAdapter(datapanel::chartslot::kBivariateLine));
    ASSERT_NE(adapter, nullptr);
    const charts::ChartModel& content = adapter->Content();
    const auto pickTheChart = [panel] {
        const int index = panel->cmbCharts->findData(
            QVariant::fromValue(static_cast<qlonglong>(datapanel::chartslot::kBivariateLine)));
        ASSERT_GE(index, 0);
        panel->cmbCharts->setCurrentIndex(index);
        emit panel->cmbCharts->activated(index);
    };

    // Cancel while the records are read: the reading waits at its first step
    // until the click, which comes after the window's thread took a few turns
    // meanwhile.
    std::atomic<bool> reading{false}, clicked{false};
    datasets::frmReadRecords::ProgressProbe() = [&](double) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            return;
        reading = true;
        for (int waited = 0; !clicked.load() && waited < 20000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    {
        long turnsWhileReading = 0;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<datasets::frmReadRecords*>(top);
                if (!form || !form->isVisible() || !reading.load() || clicked.load())
                    continue;
                if (++turnsWhileReading >= 3) {
                    form->cmdStop->click();
                    clicked = true;
                }
            }
        });
        poll.start();
        ASSERT_NO_FATAL_FAILURE(pickTheChart());
        poll.stop();
        datasets::frmReadRecords::ProgressProbe() = nullptr;
        EXPECT_TRUE(clicked.load()) << "no progress form showed while the records were read";
        EXPECT_GE(turnsWhileReading, 3);
    }
    ASSERT_EQ(panel->Presenter().ChartKind(), datapanel::chartslot::kBivariateLine);
    EXPECT_TRUE(panel->Presenter().LastError().isEmpty()) << panel->Presenter().LastError().toStdString();
    EXPECT_EQ(content.Series(0).PointCount(), 0);
    EXPECT_EQ(content.Series(1).PointCount(), 0);
    EXPECT_TRUE(content.Title(1).Text.contains(QStringLiteral("cancelled"))) << content.Title(1).Text.toStdString();
    EXPECT_EQ(Checksum(path), fileBefore);

    // The window answers: another line redraws at once, without the form.
    {
        FormStopper<datasets::frmReadRecords> probe(false);
        auto* line2 = panel->findChild<QSpinBox*>(QStringLiteral("udLine2"));
        ASSERT_NE(line2, nullptr);
        line2->setValue(line2->minimum());
        QApplication::processEvents();
        probe.Finish();
        EXPECT_FALSE(probe.Shown) << "the cancelled reading was asked for again";
        EXPECT_EQ(content.Series(1).PointCount(), 0);
    }

    // Picked again: read to its end behind the form, then drawn sorted by
    // the second line.
    {
        FormStopper<datasets::frmReadRecords> probe(false);
        ASSERT_NO_FATAL_FAILURE(pickTheChart());
        QApplication::processEvents();
        probe.Finish();
        EXPECT_TRUE(probe.Shown) << "no progress form showed";
    }
    EXPECT_TRUE(panel->Presenter().LastError().isEmpty()) << panel->Presenter().LastError().toStdString();
    const auto& presenter = panel->Presenter();
    const int second = static_cast<int>(presenter.Line2.Value - presenter.Line1.Minimum);
    const charts::ChartSeries& drawn = content.Series(0);
    ASSERT_GT(drawn.PointCount(), 1);
    double smallest = data->GetItem(second, 0);
    for (int r = 1; r < data->Rows(); ++r)
        smallest = std::min(smallest, data->GetItem(second, r));
    EXPECT_DOUBLE_EQ(drawn.Point(0).Value, smallest);
    for (int k = 1; k < drawn.PointCount(); ++k)
        ASSERT_LE(drawn.Point(k - 1).Value, drawn.Point(k).Value) << "not in the order of the second line at " << k;
    EXPECT_EQ(adapter->PlottedIds().size(), static_cast<std::size_t>(data->Rows()));
    EXPECT_FALSE(content.Title(1).Text.contains(QStringLiteral("cancelled")));
    EXPECT_EQ(Checksum(path), fileBefore) << "the user's file changed without a save";
}

// What the analysis window showed while it was open.
struct Seen {
    bool Open = false;
    bool Analysed = false, Stopped = false;
    bool StatusVisible = false;
    QString Status;
};

// Waits (bounded) for the analysis window to be in front, then looks at it
// and closes it.
void Look(Seen& seen, int attempts = 1200)
{
    auto* window = qobject_cast<results::LogisticAnalysisWindow*>(QApplication::activeModalWidget());
    if (!window) {
        if (attempts > 0)
            QTimer::singleShot(50, [&seen, attempts] { Look(seen, attempts - 1); });
        return;
    }
    seen.Open = true;
    seen.Analysed = window->Presenter().Analysed();
    seen.Stopped = window->Presenter().Stopped();
    seen.StatusVisible = window->Status()->isVisibleTo(window);
    seen.Status = window->Status()->text();
    window->reject();
}

TEST_F(LongWorkCancelJourney, AnalysisTestStoppedShowsWhyAndLeavesTheModelAndTheFileAsTheyWere)
{
    const QString path = Folder() + QStringLiteral("/logistic.gep");
    MakeRun(path, true);
    shell::BaseChild* window = OpenFile(path);
    ASSERT_NE(window, nullptr) << "the generated run did not open";
    ASSERT_TRUE(Evolve(window, QStringLiteral("3")));
    const auto run = RunOf(window);
    const auto model = run->Models()->CurrentModel();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(results::ResultsControlHelper::NeedsResultsProgress(run.get(), IRun::kTraining));
    const double threshold = model->RoundingThreshold();
    const QByteArray fileBefore = Checksum(path);

    // Stop as the wait form shows: the window opens and says why it shows nothing.
    {
        Seen seen;
        QTimer::singleShot(0, [&] { Look(seen); });
        FormStopper<foundation::frmWait> probe(true);
        ASSERT_TRUE(Shell().ClickMenu(cmd::kCutoffPoints));
        ASSERT_TRUE(Shell().WaitFor([&] { return seen.Open; }, 60000));
        probe.Finish();
        EXPECT_TRUE(probe.Clicked) << "no wait form showed";
        EXPECT_GT(probe.Turns, 1) << "the window's thread took no turn during the test";
        EXPECT_TRUE(seen.Stopped);
        EXPECT_FALSE(seen.Analysed);
        EXPECT_TRUE(seen.StatusVisible);
        EXPECT_TRUE(seen.Status.contains(QStringLiteral("was stopped"))) << seen.Status.toStdString();
    }
    EXPECT_EQ(run->Models()->CurrentModel(), model);
    EXPECT_EQ(model->RoundingThreshold(), threshold);
    EXPECT_EQ(Checksum(path), fileBefore);

    // The window answers: the analysis runs to its end.
    {
        Seen seen;
        QTimer::singleShot(0, [&] { Look(seen); });
        FormStopper<foundation::frmWait> probe(false);
        ASSERT_TRUE(Shell().ClickMenu(cmd::kCutoffPoints));
        ASSERT_TRUE(Shell().WaitFor([&] { return seen.Open; }, 60000));
        probe.Finish();
        EXPECT_TRUE(probe.Shown) << "no wait form showed";
        EXPECT_TRUE(seen.Analysed);
        EXPECT_FALSE(seen.StatusVisible);
    }
    EXPECT_EQ(run->Models()->CurrentModel(), model);
    EXPECT_EQ(model->RoundingThreshold(), threshold);
    EXPECT_EQ(Checksum(path), fileBefore) << "the user's file changed without a save";
}

} // namespace
} // namespace journeys
