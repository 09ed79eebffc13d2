// The Results panel's charts reached as a user reaches them: a sample run
// opened in the real shell, a model evolved on the Run panel, the Results
// view chosen, charts shown one kind after the other.
#include "DocumentShellFixture.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/StopCondition.h"
#include "library/document/Base.h"
#include "library/results/ctlResults.h"
#include "library/runner/ctlRun.h"
#include "platform/charts/BlockPanel.h"
#include "platform/charts/ClScatterPlotControl.h"
#include "platform/charts/ChartControl.h"
#include "platform/charts/ChartModel.h"
#include "platform/charts/RocChartControl.h"
#include "shell/BaseChild.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace documenttest {
namespace {

// Each test goes through ShowEveryChart, which starts the shell, opens a sample, evolves a model
// and then walks the chart list. The helpers depend on that order: Evolve and View both need the
// window that Open returned.
class ResultsPanelShellTest : public DocumentShellFixture {
protected:
    shell::BaseChild* Open(const QString& path)
    {
        // The count taken before the command tells a new window from one already open. With 1
        // window before and 2 after, the last is returned; with 1 and 1 the result is null, which
        // the caller must check.
        const size_t before = RunWindows().size();
        OpenWithCommand(path);
        auto windows = RunWindows();
        return windows.size() > before ? windows.back() : nullptr;
    }
    // Switches views by sending the hub event with the run attached, then lets pending events run
    // before fetching the panel at index. The name and the index must denote the same view, since
    // nothing here ties them together.
    QWidget* View(shell::BaseChild* window, const char* name, int index)
    {
        document::Base* base = BaseOf(window);
        Send(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"), QStringLiteral("View_Name"),
             QLatin1String(name), ObjectToVariant<IRun>(base->Run()));
        QApplication::processEvents();
        return base->PanelWidget(index);
    }
    // A model evolved for a few generations on the Run panel.
    void Evolve(shell::BaseChild* window)
    {
        auto* panel = qobject_cast<runner::ctlRun*>(View(window, "Run", document::Base::RunPanel));
        ASSERT_NE(panel, nullptr);
        auto* list = qobject_cast<QComboBox*>(panel->Control(QStringLiteral("cmbStopCondition")));
        const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(stop::kGenerationNumber)));
        list->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is raised by
        // hand. The same holds for editingFinished after setText below.
        emit list->activated(index);
        auto* box = qobject_cast<QLineEdit*>(panel->Control(QStringLiteral("txtStopValue")));
        box->setText(QStringLiteral("10"));
        emit box->editingFinished();
        qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdStart")))->click();
        // The series must be over before the caller looks for a current model; the event pass
        // after it delivers whatever was queued meanwhile.
        panel->Presenter().WaitForSeries();
        QApplication::processEvents();
    }

    void ShowEveryChart(const QString& sample)
    {
        Start();
        shell::BaseChild* window = Open(Sample(sample));
        ASSERT_NE(window, nullptr);
        Evolve(window);
        std::shared_ptr<IRun> run = RunOf(window);
        // A fatal assertion inside Evolve only leaves Evolve, so this check also stops the walk
        // when no model came out of it.
        ASSERT_TRUE(run->Models()->HasCurrentModel());
        auto* results = qobject_cast<results::ctlResults*>(View(window, "Results", document::Base::Results));
        ASSERT_NE(results, nullptr) << "the run document hosts the Results panel";
        ASSERT_TRUE(results->isVisible());
        qobject_cast<QRadioButton*>(results->Control(QStringLiteral("optMode(1)")))->setChecked(true);
        QApplication::processEvents();
        auto* list = qobject_cast<QComboBox*>(results->Control(QStringLiteral("cmbDataMode")));
        // With an empty list the loop below would run zero times and the test would pass without
        // having seen a chart.
        ASSERT_GT(list->count(), 0);
        for (int i = 0; i < list->count(); ++i) {
            results->SelectChart(i);
            QApplication::processEvents();
            SCOPED_TRACE(list->itemText(i).toStdString());
            int shown = 0;
            for (const char* name : {"CurveFitting", "ScatterPlot", "ResidualPlot", "StackedDistributionChart",
                                     "CLScatterPlot", "rChart", "bpNegatives"}) {
                QWidget* control = results->Control(QLatin1String(name));
                // isVisible is also false when a parent is hidden, so the count relies on the
                // panel itself being visible, as asserted above.
                if (!control || !control->isVisible())
                    continue;
                ++shown;
                if (auto* roc = qobject_cast<charts::RocChartControl*>(control))
                    EXPECT_GT(roc->CurvePointCount(), 2);
                else if (auto* blocks = qobject_cast<charts::BlockPanel*>(control))
                    EXPECT_FALSE(blocks->Values().empty());
                else if (auto* scatter = qobject_cast<charts::ClScatterPlotControl*>(control)) {
                    const auto counts = scatter->CategoryCounts();
                    // Only the sum matters: counts of 0, 5, 0 and 3 give 8 and pass, while four
                    // empty categories fail.
                    EXPECT_GT(counts[0] + counts[1] + counts[2] + counts[3], 0);
                } else if (auto* chart = qobject_cast<charts::ChartControl*>(control)) {
                    long points = 0;
                    for (int s = 0; s < chart->Content().SeriesCount(); ++s)
                        points += chart->Content().Series(s).PointCount();
                    EXPECT_GT(points, 0);
                }
            }
            // Zero means the choice showed nothing; two means an earlier chart stayed visible
            // beside the new one.
            EXPECT_EQ(shown, 1);
            results->Copy();
        }
    }
};

TEST_F(ResultsPanelShellTest, EveryChartOfAClassificationRunShowsFromTheShell)
{
    ShowEveryChart(QStringLiteral("BreastCancer.gep"));
}

// The chart list is read from the panel at run time, so this run may offer other entries than the
// classification run without changes to the walk.
TEST_F(ResultsPanelShellTest, EveryChartOfAFunctionFindingRunShowsFromTheShell)
{
    ShowEveryChart(QStringLiteral("Diabetes.gep"));
}

} // namespace
} // namespace documenttest
