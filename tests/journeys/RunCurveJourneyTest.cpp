// The Run panel's model curve after History's Test All on a generated run of
// 100,000 records: the panel out of sight leaves its curve for later, the
// window answers while Test All runs and while the panel, shown again,
// draws the curve, and the curve then holds the current model's outputs on
// the first training records, as a test of the model on the whole training
// set gives them.
#include "JourneyFixture.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/document/Base.h"
#include "library/runner/BridgeEngine.h"
#include "library/runner/RunChartLists.h"
#include "library/runner/ctlRun.h"
#include "platform/charts/ChartModel.h"
#include "platform/charts/CurveFittingControl.h"
#include "shell/BaseChild.h"
#include "support/EventLoopProbes.h"
#include "support/GeneratedRun.h"

#include <QApplication>
#include <QComboBox>

#include <vector>

namespace journeys {
namespace {

constexpr int kRecords = 100000;

using testsupport::TurnCounter;

class RunCurveJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedRun(QStringLiteral("curve.gep"),
                                  {.Records = kRecords,
                                   .Inputs = 5,
                                   .Seed = 23,
                                   .Response = [](const std::vector<double>& x) { return x[0] * x[1] - x[2]; },
                                   .Source = QStringLiteral("curve.csv")},
                                  "FF_1_3.db");
    }

protected:
    static QString s_run;
};

QString RunCurveJourney::s_run;

TEST_F(RunCurveJourney, AfterTestAllTheRunPanelDrawsTheCurrentModelsCurveWhenShown)
{
    shell::BaseChild* window = OpenFile(s_run);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("3"))) << "the generated run did not evolve";
    const auto run = RunOf(window);
    ASSERT_GT(run->Models()->Count(), 0);
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    // The curve in record order, picked from the right charts' list.
    auto* charts = qobject_cast<QComboBox*>(panel->Control(QStringLiteral("cmbRightCharts")));
    ASSERT_NE(charts, nullptr);
    const int fitting = charts->findData(QVariant::fromValue(static_cast<qlonglong>(runner::chartcode::kCurveFitting)));
    ASSERT_GE(fitting, 0);
    charts->setCurrentIndex(fitting);
    QApplication::processEvents();
    ASSERT_EQ(panel->SelectedRightChart(), runner::chartcode::kCurveFitting);

    // Test All with the Run panel out of sight: the window answers, and the
    // panel leaves the curve of the models delivered for when it is shown.
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    {
        TurnCounter counter;
        ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdResAction(1)")));
        EXPECT_GT(counter.Turns, 1) << "the window's thread took no turn during Test All";
    }
    EXPECT_TRUE(panel->CurveStale()) << "the panel out of sight tested the model for its curve";

    // Shown again, the panel draws the curve while the window answers.
    {
        TurnCounter counter;
        ASSERT_TRUE(ShowView(window, QStringLiteral("Run")));
        ASSERT_TRUE(Shell().WaitFor([&] { return !panel->CurveStale(); }, 60000)) << "the curve was not drawn";
        EXPECT_GT(counter.Turns, 1) << "the window's thread took no turn while the curve was drawn";
    }

    // The curve holds the current model's outputs on the first training
    // records, as the model's test on the whole training set gives them.
    const auto model = run->Models()->CurrentModel();
    ASSERT_NE(model, nullptr);
    std::vector<double> whole;
    std::vector<double> statistics(45);
    long out = 0;
    const std::vector<double> constants =
        runner::enginekind::HasConstants(run->EngineKind()) || model->HasConstants() ? model->Constants()
                                                                                      : std::vector<double>();
    const std::string path = run->Path().toStdString();
    const std::vector<int> chromosome = model->Chromosome();
    ASSERT_EQ(runner::BridgeEngine::Default().TestingMainFF(
                  [&](long, double&, double& value, long, long&) { whole.push_back(value); },
                  runner::dataset::kTraining, 0, 0, model->ModelId(), path, path, 0, out, statistics, chromosome,
                  runner::enginekind::HasConstants(run->EngineKind()) ? std::span<const double>(constants)
                                                                      : std::span<const double>(),
                  {}),
              0);
    const charts::ChartModel& fit = panel->CurveChart()->Content();
    ASSERT_GE(fit.SeriesCount(), 2);
    const auto& curve = fit.Series(1);
    ASSERT_GT(curve.PointCount(), 0);
    ASSERT_LE(static_cast<std::size_t>(curve.PointCount()), whole.size());
    for (int i = 0; i < curve.PointCount(); ++i)
        ASSERT_DOUBLE_EQ(curve.Point(i).Value, whole[static_cast<std::size_t>(i)]) << "point " << i;
}

} // namespace
} // namespace journeys
