// The run panel's chart lists, menus and read-outs, driven through the real
// widgets on the sample runs.
#include "library/runner/ctlRun.h"

#include "RunPanelFixture.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "library/charts/ChartWrapper.h"
#include "library/charts/ModelSelector.h"
#include "library/foundation/RunHelper.h"
#include "library/runner/RunChartLists.h"
#include "library/runner/DLLcomm.h"
#include "library/runner/BridgeEngine.h"
#include "library/foundation/InterfaceHelpers.h"
#include "interfaces/IRunPersist.h"
#include "library/runner/UsagePanel.h"
#include "platform/charts/BlockPanel.h"
#include "platform/charts/ChartControl.h"
#include "platform/charts/ChartModel.h"
#include "platform/charts/CurveFittingControl.h"
#include "platform/charts/ScatterPlotControl.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/shellbase/ConfigurationSettings.h"
#include "platform/shellbase/EventArgs.h"
#include "library/foundation/LibraryServices.h"
#include "tests/support/MissingSamples.h"

#include <cmath>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QProgressDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace runner;
using runnertest::SampleRun;
namespace c = runner::chartcode;

namespace {

QString Text(ctlRun& panel, const QString& name)
{
    auto* label = qobject_cast<QLabel*>(panel.Control(name));
    return label ? label->text() : QStringLiteral("<none>");
}

void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

void RunGenerations(ctlRun& panel, const char* generations)
{
    auto* list = qobject_cast<QComboBox*>(panel.Control(QStringLiteral("cmbStopCondition")));
    const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(stop::kGenerationNumber)));
    list->setCurrentIndex(index);
    emit list->activated(index);
    auto* box = qobject_cast<QLineEdit*>(panel.Control(QStringLiteral("txtStopValue")));
    box->setText(QLatin1String(generations));
    emit box->editingFinished();
    qobject_cast<QPushButton*>(panel.Control(QStringLiteral("cmdStart")))->click();
    panel.Presenter().WaitForSeries();
    QApplication::processEvents();
}

std::vector<long> ListCodes(ctlRun& panel, const char* name)
{
    auto* list = qobject_cast<QComboBox*>(panel.Control(QLatin1String(name)));
    std::vector<long> codes;
    for (int i = 0; i < list->count(); ++i)
        codes.push_back(list->itemData(i).toLongLong());
    return codes;
}

// A panel on an opened sample run, shown offscreen.
struct OpenPanel {
    explicit OpenPanel(SampleRun& sample)
    {
        panel.InformHook = [this](const QString& text, bool) { messages.push_back(text); };
        QVariantList arguments{ObjectToVariant<IRun>(sample.Run), QVariant::fromValue(0L)};
        init = panel.Init(arguments);
        panel.resize(1200, 800);
        panel.show();
        QApplication::processEvents();
    }
    void Command(long id)
    {
        QString none;
        panel.ProcessCommand(PanelSender(&panel), id, none);
        QApplication::processEvents();
    }
    ctlRun panel;
    bool init = false;
    std::vector<QString> messages;
};

std::optional<long> Checked(ctlRun& panel, long asked)
{
    shellbase::EventArgs query;
    query.SetEventId(hubevent::kQueryCheckboxGroupStatus);
    query.SetValue(QVariant::fromValue(static_cast<qlonglong>(asked)));
    auto answers = std::make_shared<QVariantList>();
    query.SetRefValue(ObjectToVariant<QVariantList>(answers));
    QString value;
    panel.ProcessCommand(PanelSender(&query), hubevent::kQueryCheckboxGroupStatus, value);
    if (answers->isEmpty()) {
        EXPECT_FALSE(query.Handled());
        return std::nullopt;
    }
    EXPECT_TRUE(query.Handled());
    return answers->value(0).toLongLong();
}

TEST(ctlRunCharts, FunctionFindingListsNavigationAndTheModelOutsideARun)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    auto& run = *sample.Run;
    const long records = std::min<long>(1000, run.GetDataset(1)->Rows());
    {
        OpenPanel open(sample);
        ctlRun& panel = open.panel;
        ASSERT_TRUE(open.init);
        EXPECT_EQ(ListCodes(panel, "cmbRightCharts"),
                  (std::vector<long>{c::kCurveFitting, c::kTargetSortedFitting, c::kModelSortedFitting,
                                     c::kStackedDistributions, c::kScatterPlot, c::kResidualsPlot, c::kAvgBestSize}));
        EXPECT_EQ(ListCodes(panel, "cmbLeftCharts").size(), 5u);

        // The host's chart command, then the navigation labels.
        open.Command(c::kCurveFitting);
        EXPECT_EQ(panel.SelectedRightChart(), c::kCurveFitting);
        EXPECT_EQ(panel.ShownRightChart(), panel.CurveChart());
        auto* back = qobject_cast<QLabel*>(panel.Control(QStringLiteral("lblRightChartsNav(0)")));
        auto* forward = qobject_cast<QLabel*>(panel.Control(QStringLiteral("lblRightChartsNav(1)")));
        EXPECT_FALSE(back->isEnabled());
        EXPECT_FALSE(back->font().bold());
        EXPECT_TRUE(forward->isEnabled());
        EXPECT_TRUE(forward->font().bold());
        Click(back);
        EXPECT_EQ(panel.SelectedRightChart(), c::kCurveFitting) << "nothing before the first chart";
        Click(forward);
        EXPECT_EQ(panel.SelectedRightChart(), c::kTargetSortedFitting);
        EXPECT_TRUE(back->isEnabled());
        EXPECT_TRUE(back->font().bold());
        // The last chart: ">>" is off.
        auto* right = qobject_cast<QComboBox*>(panel.Control(QStringLiteral("cmbRightCharts")));
        right->setCurrentIndex(right->count() - 1);
        EXPECT_EQ(panel.ShownRightChart(), panel.SizesChart());
        EXPECT_FALSE(forward->isEnabled());
        Click(forward);
        EXPECT_EQ(panel.SelectedRightChart(), c::kAvgBestSize);

        // A left chart by command: shown, selected, the others hidden.
        open.Command(c::kAllFitnesses);
        EXPECT_EQ(panel.SelectedLeftChart(), c::kAllFitnesses);
        EXPECT_TRUE(panel.LeftChart(c::kAllFitnesses)->isVisible());
        EXPECT_FALSE(panel.LeftChart(c::kSubProgramSizes)->isVisible());
        EXPECT_EQ(Checked(panel, c::kSubProgramSizes), c::kAllFitnesses);
        EXPECT_EQ(Checked(panel, c::kCurveFitting), c::kAvgBestSize);
        EXPECT_EQ(Checked(panel, 1065), std::nullopt);

        // Without a model the fit chart shows the training targets alone.
        if (!run.HasModels()) {
            open.Command(c::kCurveFitting);
            const charts::ChartModel& fit = panel.CurveChart()->Content();
            ASSERT_GE(fit.SeriesCount(), 2);
            EXPECT_EQ(fit.Series(0).PointCount(), records);
            EXPECT_NEAR(fit.Series(0).Point(0).Value, run.GetDataset(1)->GetItem(run.GetDataset(1)->Columns() - 1, 0),
                        1e-9);
        }

        RunGenerations(panel, "10");
        ASSERT_TRUE(open.messages.empty()) << open.messages[0].toStdString();
        ASSERT_TRUE(run.HasModels());
        // After the run the scatter plot draws the current model.
        open.Command(c::kScatterPlot);
        ASSERT_EQ(panel.ShownRightChart()->objectName(), QStringLiteral("ScatterPlot"));
        auto* scatter = qobject_cast<charts::ScatterPlotControl*>(panel.ShownRightChart());
        EXPECT_EQ(scatter->Content().Series(0).PointCount(), records);
        EXPECT_EQ(
            foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kRightChartsSelection), &run, 0).toLongLong(),
            c::kScatterPlot);
    }

    // The run opened again shows its model before START: the stored right
    // chart, the usage of the variables, the model's curve.
    OpenPanel again(sample);
    ctlRun& panel = again.panel;
    EXPECT_EQ(panel.SelectedRightChart(), c::kScatterPlot);
    EXPECT_EQ(panel.SelectedLeftChart(), c::kAllFitnesses);
    auto* usage = qobject_cast<UsagePanel*>(panel.Control(QStringLiteral("bpUsage")));
    ASSERT_NE(usage, nullptr);
    long used = 0, literals = 0;
    for (int u : usage->Usage()) {
        used += u > 0;
        literals += u;
    }
    EXPECT_GT(used, 0);
    EXPECT_EQ(Text(panel, QStringLiteral("lblVal(8)")), QStringLiteral(" ") + QString::number(used));
    EXPECT_EQ(Text(panel, QStringLiteral("lblVal(9)")), QStringLiteral(" ") + QString::number(literals));
    const auto model = run.Models()->CurrentModel();
    EXPECT_EQ(Text(panel, QStringLiteral("lblVal(7)")), QStringLiteral(" ") + QString::number(model->ProgramSize()));
    auto* bar = qobject_cast<QProgressBar*>(panel.Control(QStringLiteral("chrtProgTotLength")));
    EXPECT_EQ(bar->value(), model->ProgramSize());
    again.Command(c::kCurveFitting);
    const charts::ChartModel& fit = panel.CurveChart()->Content();
    EXPECT_EQ(fit.Series(0).PointCount(), records);
    EXPECT_EQ(fit.Series(1).PointCount(), records) << "the current model's curve";
    // The stored dynamics chart is back.
    EXPECT_GT(panel.FitnessChart()->content().Series(1).PointCount(), 0);
    EXPECT_FALSE(qobject_cast<QCheckBox*>(panel.Control(QStringLiteral("chkCFShowInPercentage")))->isEnabled());

    // The model selector makes another model of the history current, and
    // the panel shows that one.
    auto* selector = qobject_cast<chartsui::ModelSelector*>(panel.Control(QStringLiteral("ctlModelSelector")));
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(selector->Enabled());
    ASSERT_GT(run.Models()->Count(), 1) << "the sample's models and the new ones";
    const long before = run.Models()->CurrentIndex();
    if (before > 0)
        selector->GotoPrevious();
    else
        selector->GotoNext();
    ASSERT_NE(run.Models()->CurrentIndex(), before);
    const auto shown = run.Models()->CurrentModel();
    EXPECT_EQ(Text(panel, QStringLiteral("lblVal(7)")), QStringLiteral(" ") + QString::number(shown->ProgramSize()));
    EXPECT_EQ(bar->value(), shown->ProgramSize());
    EXPECT_EQ(fit.Series(1).PointCount(), records);
    EXPECT_EQ(Text(panel, QStringLiteral("lblConfMatrix2(0)")), QStringLiteral("--"));

    // The help context names the stop inputs, the charts and the statistics
    // as shown, each value percent-encoded.
    const QString context = panel.Context();
    EXPECT_TRUE(context.startsWith(QStringLiteral("sc=%1&sv=").arg(panel.Presenter().Inputs().Condition())))
        << context.toStdString();
    EXPECT_TRUE(context.contains(QStringLiteral("&lc=%1&rc=%2&g=").arg(c::kAllFitnesses).arg(c::kCurveFitting)));
    EXPECT_TRUE(context.contains(QStringLiteral("&sz=%20") + QString::number(shown->ProgramSize())));
    EXPECT_FALSE(context.contains(QLatin1Char(' ')));
    EXPECT_TRUE(context.endsWith(QStringLiteral("&upd=1")));
}

TEST(ctlRunCharts, MenusShareLegendAndMarkersAndFollowTheCategory)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    OpenPanel open(sample);
    ctlRun& panel = open.panel;
    open.Command(c::kCurveFitting);

    // A left click opens nothing; the right button opens the chart's menu.
    QMenu* curveMenu = panel.MenuFor(panel.CurveChart());
    ASSERT_NE(curveMenu, nullptr);
    emit panel.CurveChart()->MouseDown(1, 0, 5, 5);
    EXPECT_FALSE(curveMenu->isVisible());
    emit panel.CurveChart()->MouseDown(2, 0, 5, 5);
    EXPECT_TRUE(curveMenu->isVisible());
    curveMenu->hide();

    // Function finding: no cutoff point, no misclassifications; no Print.
    EXPECT_FALSE(panel.MenuItem(QStringLiteral("mnuCurveFittingShowCutoffPoint"))->isVisible());
    EXPECT_FALSE(panel.MenuItem(QStringLiteral("mnuCurveFittingSep03"))->isVisible());
    EXPECT_FALSE(panel.MenuItem(QStringLiteral("mnuCurveFitShowMisclassifications"))->isVisible());
    for (const char* print : {"mnuPrintChart", "mnuClScatterPrint", "mnuCurveFittingPrint", "mnuStackedDistrPrint",
                              "mnuSizesChartPrint", "mnuDynamicsChartPrint", "mnuLeftChartsPrint"})
        EXPECT_FALSE(panel.MenuItem(QLatin1String(print))->isVisible()) << print;
    EXPECT_TRUE(panel.MenuItem(QStringLiteral("mnuCurveFittingCopyChart"))->isEnabled());

    // "Show Legend" of the scatter menu: every chart that shares it.
    open.Command(c::kScatterPlot);
    QWidget* scatter = panel.ShownRightChart();
    panel.MenuFor(scatter);
    QAction* legend = panel.MenuItem(QStringLiteral("mnuShowLegend"));
    EXPECT_TRUE(legend->isChecked());
    legend->trigger();
    EXPECT_FALSE(panel.LegendShown());
    EXPECT_FALSE(panel.CurveChart()->Content().LegendVisible());
    panel.MenuFor(panel.CurveChart());
    EXPECT_FALSE(panel.MenuItem(QStringLiteral("mnuCurveFittingShowLegend"))->isChecked());
    panel.MenuFor(panel.SizesChart());
    EXPECT_FALSE(panel.MenuItem(QStringLiteral("mnuSizesChartShowLegend"))->isChecked());
    EXPECT_FALSE(panel.SizesChart()->content().Series(0).ShowInLegend);
    // The dynamics chart's legend is its own.
    EXPECT_TRUE(panel.FitnessChart()->content().Series(1).ShowInLegend);
    panel.MenuFor(panel.FitnessChart());
    panel.MenuItem(QStringLiteral("mnuDynamicsChartShowLegend"))->trigger();
    EXPECT_FALSE(panel.FitnessChart()->content().Series(1).ShowInLegend);
    EXPECT_FALSE(panel.LegendShown());
    panel.MenuFor(panel.SizesChart());
    panel.MenuItem(QStringLiteral("mnuSizesChartShowLegend"))->trigger();
    EXPECT_TRUE(panel.LegendShown());
    EXPECT_FALSE(panel.FitnessChart()->content().Series(1).ShowInLegend) << "the dynamics chart keeps its own";

    // "Show Markers" of the sizes menu switches the curve's markers too.
    panel.MenuFor(panel.SizesChart());
    panel.MenuItem(QStringLiteral("mnuSizesChartShowMarkers"))->trigger();
    EXPECT_FALSE(panel.MarkersShown());
    panel.MenuFor(panel.CurveChart());
    EXPECT_FALSE(panel.MenuItem(QStringLiteral("mnuCurveFittingShowMarkers"))->isChecked());

    // Copy Chart Data copies the visible scatter plot's table.
    RunGenerations(panel, "5");
    open.Command(c::kResidualsPlot);
    QApplication::clipboard()->clear();
    panel.MenuFor(panel.ShownRightChart());
    panel.MenuItem(QStringLiteral("mnuCopyChartData"))->trigger();
    const QString residuals = QApplication::clipboard()->text();
    EXPECT_TRUE(residuals.startsWith(QStringLiteral("Record ID\tModel\tResidual")));
    // Each line names a training record by its ID (from 1, as the Data panel
    // shows it) and its residual is that record's target less the model.
    const auto training = sample.Run->GetDataset(IRun::kTraining);
    const QStringList lines = residuals.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 10);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1\t"))) << lines[1].toStdString();
    for (const QString& line : lines.mid(1)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        const int row = f[0].toInt() - 1;
        ASSERT_TRUE(row >= 0 && row < training->Rows()) << line.toStdString();
        const double target = training->GetItem(training->TerminalCount(), row);
        EXPECT_NEAR(f[2].toDouble(), target - f[1].toDouble(), 1e-6 * std::max(1.0, std::abs(target)))
            << line.toStdString();
    }
    panel.MenuItem(QStringLiteral("mnuCopySlopeIntercept"))->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Slope\tIntercept")));
}

TEST(ctlRunCharts, ClassificationConfusionMatrixAndTapestry)
{
    SampleRun sample("BreastCancer.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    OpenPanel open(sample);
    ctlRun& panel = open.panel;
    EXPECT_EQ(ListCodes(panel, "cmbRightCharts"),
              (std::vector<long>{c::kBinomialByTarget, c::kBinomialByModel, c::kBinomialByBoth, c::kRocCurve,
                                 c::kClScatterPlot, c::kTapestry, c::kAvgBestSize}));
    open.Command(c::kTapestry);
    RunGenerations(panel, "10");
    ASSERT_TRUE(open.messages.empty()) << open.messages[0].toStdString();

    // The tapestry of the current model: every drawn record in the panel of
    // its class.
    auto* negatives = qobject_cast<charts::BlockPanel*>(panel.Control(QStringLiteral("bpNegatives")));
    auto* positives = qobject_cast<charts::BlockPanel*>(panel.Control(QStringLiteral("bpPositives")));
    ASSERT_TRUE(negatives->isVisible());
    long blocks = 0;
    for (auto* p : {negatives, positives})
        for (const auto& [value, count] : p->Counts())
            blocks += count;
    EXPECT_EQ(blocks, std::min(1000, sample.Run->GetDataset(1)->Rows()));

    // The confusion matrix of the current model, as counts and in percent.
    const ConfusionMatrix m = sample.Run->Models()->CurrentModel()->TrainingConfusionMatrix();
    EXPECT_EQ(Text(panel, QStringLiteral("lblConfMatrix2(0)")), QString::number(m.TP));
    EXPECT_EQ(Text(panel, QStringLiteral("lblConfMatrix2(3)")), QString::number(m.TN));
    auto* percent = qobject_cast<QCheckBox*>(panel.Control(QStringLiteral("chkCFShowInPercentage")));
    ASSERT_TRUE(percent->isEnabled());
    percent->click();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Text(panel, QStringLiteral("lblConfMatrix2(%1)").arg(i)).endsWith(QLatin1Char('%')));
    EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kShowCFinPercentages), sample.Run.get(), 0)
                  .toLongLong(),
              1);
    // The copy menu on a cell: the cells as shown.
    QWidget* cell = panel.Control(QStringLiteral("lblConfMatrix2(1)"));
    QMenu* menu = panel.MenuFor(cell);
    ASSERT_NE(menu, nullptr);
    Click(cell, Qt::RightButton);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    panel.MenuItem(QStringLiteral("mnuCopyConfusionMatrix"))->trigger();
    const QString expected =
        QStringLiteral("\tYes (predicted)\tNo (predicted)\r\nYes (actual)\t%1\t%2\r\nNo (actual)\t%3\t%4")
            .arg(Text(panel, QStringLiteral("lblConfMatrix2(0)")), Text(panel, QStringLiteral("lblConfMatrix2(1)")),
                 Text(panel, QStringLiteral("lblConfMatrix2(2)")), Text(panel, QStringLiteral("lblConfMatrix2(3)")));
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // Classification: the curve menu offers the cutoff point and the
    // misclassifications; the binomial fit draws every sampled record.
    open.Command(c::kBinomialByModel);
    panel.MenuFor(panel.CurveChart());
    EXPECT_TRUE(panel.MenuItem(QStringLiteral("mnuCurveFittingShowCutoffPoint"))->isVisible());
    EXPECT_TRUE(panel.MenuItem(QStringLiteral("mnuCurveFitShowMisclassifications"))->isVisible());
    EXPECT_GT(panel.CurveChart()->Content().Series(1).PointCount(), 0);
}

// A configuration whose progress threshold shows the validation window for
// any testing set.
class SmallProgressThreshold {
public:
    SmallProgressThreshold()
    {
        QFile file(m_folder.filePath(QStringLiteral("config.xml")));
        if (file.open(QIODevice::WriteOnly))
            file.write("<configuration><appSettings>"
                       "<add key=\"Results.ShowProgressRowColumnProductThreshold\" value=\"0\"/>"
                       "</appSettings></configuration>");
        file.close();
        m_configuration.Load(file.fileName());
        foundation::LibraryServices::SetConfiguration(&m_configuration);
    }
    ~SmallProgressThreshold() { foundation::LibraryServices::SetConfiguration(nullptr); }

private:
    QTemporaryDir m_folder;
    shellbase::ConfigurationSettings m_configuration;
};

TEST(ctlRunCharts, TheValidationShowsItsProgressAndItsStopBlanksTheValidationFigures)
{
    SampleRun sample("BreastCancer.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    ASSERT_NE(sample.Run->GetDataset(IRun::kValidation), nullptr);
    SmallProgressThreshold threshold;
    auto engine = std::make_shared<runnertest::ScriptedEngine>();
    engine->ValidationRecords = 20000;
    engine->ValidationDelayMs = 1;
    ctlRun panel(nullptr, engine);
    std::vector<QString> messages;
    panel.InformHook = [&](const QString& text, bool) { messages.push_back(text); };
    QVariantList arguments{ObjectToVariant<IRun>(sample.Run), QVariant::fromValue(0L)};
    ASSERT_TRUE(panel.Init(arguments));
    panel.show();
    panel.Presenter().Inputs().Choose(stop::kGenerationNumber);
    panel.Presenter().Inputs().EditValue(QStringLiteral("5"));
    panel.Presenter().Start();

    // The window comes with the validation and counts its records.
    QElapsedTimer waited;
    waited.start();
    while ((!panel.ValidationWindow() || panel.ValidationWindow()->value() < 10) && waited.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    QProgressDialog* window = panel.ValidationWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Evaluating Testing Performance..."));
    EXPECT_EQ(window->maximum(), panel.Presenter().TestRecords());
    EXPECT_TRUE(window->labelText().endsWith(QStringLiteral(" processed records.")));
    EXPECT_EQ(Text(panel, QStringLiteral("lblVal(3)")), QStringLiteral("Validating..."));

    // Its Stop ends the validation at the next record; the run ends, and
    // the validation figures are not shown.
    auto* stopButton = window->findChild<QPushButton*>();
    ASSERT_NE(stopButton, nullptr);
    EXPECT_EQ(stopButton->text(), QStringLiteral("Stop"));
    stopButton->click();
    panel.Presenter().WaitForSeries();
    QApplication::processEvents();
    EXPECT_LT(engine->ValidatedRecords.load(), engine->ValidationRecords);
    EXPECT_EQ(panel.ValidationWindow(), nullptr);
    EXPECT_EQ(Text(panel, QStringLiteral("lblTestFitness")), QStringLiteral(" --"));
    EXPECT_EQ(Text(panel, QStringLiteral("lblTestRsquare")), QStringLiteral(" --"));
    EXPECT_EQ(Text(panel, QStringLiteral("lblTestMaxFitness")), QStringLiteral(" --"));

    // A validation left to its end shows its figures.
    engine->ValidationRecords = 50;
    engine->ValidationDelayMs = 0;
    panel.Presenter().Start();
    panel.Presenter().WaitForSeries();
    QApplication::processEvents();
    EXPECT_EQ(engine->ValidatedRecords.load(), 50);
    EXPECT_NE(Text(panel, QStringLiteral("lblTestFitness")), QStringLiteral(" --"));
    EXPECT_EQ(panel.ValidationWindow(), nullptr);
}

} // namespace

namespace {

std::vector<double> Bars(ctlRun& panel, long code)
{
    std::vector<double> values;
    for (const charts::ChartPoint& p : std::as_const(panel.LeftChart(code)->content()).Series(0).Points())
        values.push_back(p.Value);
    return values;
}

LiveSnapshot Population(std::vector<double> fitnesses, std::vector<int> sizes, std::vector<int> genes)
{
    LiveSnapshot s;
    s.AllFitnesses = std::move(fitnesses);
    s.AllSizes = std::move(sizes);
    s.GeneSizes = std::move(genes);
    return s;
}

TEST(ctlRunCharts, TheCurveDrawnAtTheEndOfARunIsTheOneTheBridgeReadsBack)
{
    struct Case {
        const char* File;
        long Chart;
    };
    const Case cases[] = {
        {"Diabetes.gep", c::kCurveFitting},
        {"Diabetes.gep", c::kTargetSortedFitting},
        {"Sunspots.gep", c::kModelSortedFitting},
        {"Multiplexer6.gep", c::kTargetModelFit},
    };
    for (const Case& k : cases) {
        SampleRun sample(k.File);
        if (!sample.Exists())
            MRVN_SAMPLES_NOT_BUILT();
        sample.Open();
        auto& run = *sample.Run;
        OpenPanel open(sample);
        ctlRun& panel = open.panel;
        ASSERT_TRUE(open.init) << k.File;
        open.Command(k.Chart);
        ASSERT_EQ(panel.SelectedRightChart(), k.Chart) << k.File;
        // Without the live charts only the end of the series draws the curve.
        qobject_cast<QCheckBox*>(panel.Control(QStringLiteral("chlUpdateCharts")))->setChecked(false);
        RunGenerations(panel, "5");
        QApplication::processEvents();
        ASSERT_TRUE(open.messages.empty()) << k.File << ": " << open.messages[0].toStdString();
        const auto model = run.Models()->CurrentModel();
        ASSERT_NE(model, nullptr) << k.File;
        // The end drew from the outputs the engine left with the model (the
        // bridge would have put its sample of at most 1000 records there).
        EXPECT_EQ(model->ResultCount(), run.GetDataset(IRun::kTraining)->Rows()) << k.File;
        const QString atTheEnd = panel.CurveChart()->DataText();
        EXPECT_GT(atTheEnd.count(QLatin1Char('\n')), 5) << k.File;

        // The same model drawn again through the bridge, which saves the run
        // and tests the model on the training records once more.
        panel.CurrentModelChanged();
        EXPECT_LE(model->ResultCount(), DLLcomm::kMaxSampleRecords + 1) << k.File;
        EXPECT_EQ(panel.CurveChart()->DataText().toStdString(), atTheEnd.toStdString()) << k.File;
    }
}

} // namespace

// Only the shown left chart is drawn at each generation; the others show the
// newest population as soon as they are shown, when the charts are stored
// and when the series ends: the same picture as if they had been drawn all
// along.
TEST(ctlRunCharts, HiddenLeftChartsShowTheNewestPopulationWhenShownStoredOrAtTheEnd)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    OpenPanel open(sample);
    ctlRun& panel = open.panel;
    ASSERT_TRUE(open.init);
    open.Command(c::kSubProgramSizes);
    panel.PrepareRun(sample.Run->ProblemCategory(), 1000, 100, true);
    for (charts::ChartControl* chart : panel.findChildren<charts::ChartControl*>())
        EXPECT_EQ(chart->FrameInterval(), ctlRun::kLiveChartFrameMs);

    panel.ShowLive(Population({1, 2, 3}, {4, 5, 6}, {7, 8}));
    panel.ShowLive(Population({10, 20, 30, 40}, {11, 12, 13, 14}, {9, 3}));
    EXPECT_EQ(Bars(panel, c::kSubProgramSizes), (std::vector<double>{9, 3}));
    // Shown during the run.
    open.Command(c::kAllFitnesses);
    EXPECT_EQ(Bars(panel, c::kAllFitnesses), (std::vector<double>{10, 20, 30, 40}));
    // Stored during the run.
    const QString stored = panel.SaveState(runfile::keys::kAllSizesChart);
    EXPECT_EQ(Bars(panel, c::kAllSizes), (std::vector<double>{11, 12, 13, 14}));
    EXPECT_TRUE(stored.contains(QStringLiteral("13")));

    // The series ends: every left chart shows the last population.
    panel.ShowLive(Population({5, 6}, {21, 22}, {1, 1}));
    EXPECT_EQ(Bars(panel, c::kAllFitnesses), (std::vector<double>{5, 6}));
    panel.ShowCurrentModel();
    EXPECT_EQ(Bars(panel, c::kAllSizes), (std::vector<double>{21, 22}));
    EXPECT_GT(panel.LeftChart(c::kFitnessDistribution)->content().Series(0).PointCount(), 0);
    EXPECT_GT(panel.LeftChart(c::kSizeDistribution)->content().Series(0).PointCount(), 0);
    for (charts::ChartControl* chart : panel.findChildren<charts::ChartControl*>())
        EXPECT_EQ(chart->FrameInterval(), charts::ChartControl::kDefaultFrameMs);

    // A stored chart read back is not overwritten by what the run left.
    panel.ShowLive(Population({7, 7, 7}, {30}, {2}));
    panel.RestoreState(runfile::keys::kAllSizesChart, stored);
    panel.ShowCurrentModel();
    EXPECT_EQ(Bars(panel, c::kAllSizes), (std::vector<double>{11, 12, 13, 14}));
    EXPECT_EQ(Bars(panel, c::kAllFitnesses), (std::vector<double>{7, 7, 7}));
}

// The model's curve after a run (drawn in the event-loop turn after the end of
// the series, the live charts off) and after picking another model of the history (drawn at once)
// holds the outputs of that model on the training records, point by point.
TEST(ctlRunCharts, TheCurveAfterARunAndAfterPickingAModelHoldsThatModelsOutputs)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    auto& run = *sample.Run;
    OpenPanel open(sample);
    ctlRun& panel = open.panel;
    ASSERT_TRUE(open.init);
    open.Command(c::kCurveFitting);
    const auto expectCurveOf = [&](const char* when) {
        const auto model = run.Models()->CurrentModel();
        ASSERT_NE(model, nullptr) << when;
        ASSERT_TRUE(DLLcomm::SampleModelOutputs(&run, model.get())) << when;
        const std::vector<double> outputs = model->ResultValues();
        const charts::ChartModel& fit = panel.CurveChart()->Content();
        ASSERT_GE(fit.SeriesCount(), 2) << when;
        const auto& curve = fit.Series(1);
        ASSERT_GT(curve.PointCount(), 0) << when;
        ASSERT_LE(static_cast<std::size_t>(curve.PointCount()), outputs.size()) << when;
        for (int i = 0; i < curve.PointCount(); ++i)
            ASSERT_DOUBLE_EQ(curve.Point(i).Value, outputs[static_cast<std::size_t>(i)]) << when << ", point " << i;
    };

    // Without the live charts only the end of the series draws the new
    // model's curve.
    auto* live = qobject_cast<QCheckBox*>(panel.Control(QStringLiteral("chlUpdateCharts")));
    ASSERT_NE(live, nullptr);
    live->setChecked(false);
    RunGenerations(panel, "5");
    ASSERT_TRUE(open.messages.empty()) << open.messages[0].toStdString();
    ASSERT_TRUE(run.HasModels());
    expectCurveOf("after the run");

    // A short run can end with a single model in the history (no better
    // one turned up after the first generation); a second run adds its own.
    if (run.Models()->Count() < 2) {
        RunGenerations(panel, "5");
        ASSERT_TRUE(open.messages.empty()) << open.messages[0].toStdString();
        expectCurveOf("after a second run");
    }
    auto* selector = qobject_cast<chartsui::ModelSelector*>(panel.Control(QStringLiteral("ctlModelSelector")));
    ASSERT_NE(selector, nullptr);
    ASSERT_GT(run.Models()->Count(), 1);
    const long before = run.Models()->CurrentIndex();
    if (before > 0)
        selector->GotoPrevious();
    else
        selector->GotoNext();
    ASSERT_NE(run.Models()->CurrentIndex(), before);
    // No event-loop turn in between: the selector's model is drawn at once.
    expectCurveOf("after picking another model");
}

namespace {

// The current model's outputs on every training record, from the engine's
// test of the whole training set (the run saved first).
std::vector<double> WholeSetOutputs(IRun& run)
{
    foundation::InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(&run), run.Path(),
                                          foundation::InterfaceHelpers::SaveDocument);
    const auto model = run.Models()->CurrentModel();
    std::vector<double> outputs;
    if (!model)
        return outputs;
    const bool withConstants = enginekind::HasConstants(run.EngineKind());
    const std::vector<double> constants = withConstants ? model->Constants() : std::vector<double>();
    const std::vector<int> chromosome = model->Chromosome();
    std::vector<double> statistics(45);
    long out = 0;
    const std::string path = run.Path().toStdString();
    const long result = BridgeEngine::Default().TestingMainFF(
        [&](long, double&, double& value, long, long&) { outputs.push_back(value); }, dataset::kTraining, 0, 0,
        model->ModelId(), path, path, 0, out, statistics, chromosome,
        withConstants ? std::span<const double>(constants) : std::span<const double>(), {});
    if (result != 0)
        outputs.clear();
    return outputs;
}

std::vector<double> CurvePoints(ctlRun& panel)
{
    const charts::ChartModel& fit = panel.CurveChart()->Content();
    std::vector<double> points;
    if (fit.SeriesCount() < 2)
        return points;
    for (int i = 0; i < fit.Series(1).PointCount(); ++i)
        points.push_back(fit.Series(1).Point(i).Value);
    return points;
}

} // namespace

// A panel of a run window that another panel covers (moved out of sight)
// leaves the curve of a new current model for later: the chart keeps what it
// showed. Back in sight, it draws the curve of the model current then, the
// outputs of the engine's test of the whole training set, record by record.
TEST(ctlRunCharts, APanelOutOfSightDrawsTheNewModelsCurveWhenShown)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    auto& run = *sample.Run;
    QWidget window;
    window.resize(1200, 800);
    auto* panel = new ctlRun(&window);
    std::vector<QString> messages;
    panel->InformHook = [&](const QString& text, bool) { messages.push_back(text); };
    QVariantList arguments{ObjectToVariant<IRun>(sample.Run), QVariant::fromValue(0L)};
    ASSERT_TRUE(panel->Init(arguments));
    panel->setGeometry(0, 0, 1200, 800);
    window.show();
    QApplication::processEvents();
    QString none;
    panel->ProcessCommand(PanelSender(panel), c::kCurveFitting, none);
    QApplication::processEvents();
    RunGenerations(*panel, "5");
    if (run.Models()->Count() < 2)
        RunGenerations(*panel, "5");
    ASSERT_TRUE(messages.empty()) << messages[0].toStdString();
    ASSERT_GT(run.Models()->Count(), 1);
    QApplication::processEvents();
    EXPECT_FALSE(panel->CurveStale());
    const std::vector<double> shown = CurvePoints(*panel);
    ASSERT_FALSE(shown.empty());

    // Another panel in front: the current model changes, the curve waits.
    panel->move(-100000, 0);
    QApplication::processEvents();
    const long before = run.Models()->CurrentIndex();
    run.Models()->SetCurrentIndex(before > 1 ? before - 1 : before + 1);
    panel->CurrentModelChanged();
    QApplication::processEvents();
    EXPECT_TRUE(panel->CurveStale());
    EXPECT_EQ(CurvePoints(*panel), shown);

    // In sight again: the new model's curve.
    panel->move(0, 0);
    QApplication::processEvents();
    EXPECT_FALSE(panel->CurveStale());
    const std::vector<double> expected = WholeSetOutputs(run);
    const std::vector<double> drawn = CurvePoints(*panel);
    ASSERT_FALSE(drawn.empty());
    ASSERT_LE(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i)
        ASSERT_DOUBLE_EQ(drawn[i], expected[i]) << "point " << i;
    EXPECT_NE(drawn, shown) << "the curve is still the former model's";
}
