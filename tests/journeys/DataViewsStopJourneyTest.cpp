// The Data panel's "History Models" view of a run of 100,000 records with
// the models of a short run: every model is tested on the records behind the
// progress form, off the window's thread. Cancelled as the form shows, the
// models keep their figures, the panel shows the view it showed, the
// user's file is as it was and the window answers; picked again, the view shows a column
// of outputs for every model beside the response.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/data/DataPanelPresenter.h"
#include "library/data/DataPanelRules.h"
#include "library/data/ctlData.h"
#include "library/datasets/frmCalculateModels.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "shell/BaseChild.h"
#include "support/GeneratedRun.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace journeys {
namespace {

testsupport::GeneratedRun Records()
{
    testsupport::GeneratedRun spec;
    spec.Records = 100000;
    spec.Inputs = 5;
    spec.Seed = 61;
    spec.Source = QStringLiteral("views.csv");
    spec.Response = [](const std::vector<double>& x) { return x[1] * x[3] - x[0]; };
    return spec;
}

// What a model shows of its tests.
struct Figures {
    double TrainingFitness = 0, TrainingRSquare = 0, TestingFitness = 0;
    bool operator==(const Figures&) const = default;
};

std::vector<Figures> FiguresOf(IRun& run)
{
    std::vector<Figures> figures;
    for (const auto& m : run.Models()->Items())
        figures.push_back({m->TrainingFitness(), m->TrainingRSquare(), m->TestingFitness()});
    return figures;
}

// Counts the turns of the window's event loop while it lives; with
// `cancel`, clicks the Cancel of the first models' progress form as it
// shows.
class ModelsFormProbe {
public:
    explicit ModelsFormProbe(bool cancel) : m_cancel(cancel)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++Turns;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<datasets::frmCalculateModels*>(top); form && form->isVisible()) {
                    Shown = true;
                    if (m_cancel && !Clicked) {
                        form->cmdStop->click();
                        Clicked = true;
                    }
                }
        });
        m_timer.start();
    }
    long Turns = 0;
    bool Shown = false;
    bool Clicked = false;

private:
    bool m_cancel;
    QTimer m_timer;
};

class DataViewsStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedRun(QStringLiteral("views.gep"), Records(), "FF_1_3.db");
    }

protected:
    // Picks the entry of the panel's variables list, as a user does.
    static void PickVariables(datapanel::ctlData& panel, long code)
    {
        auto* list = panel.findChild<QComboBox*>(QStringLiteral("cmbVariables"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible() && list->isEnabled());
        const int index = list->findData(QVariant::fromValue(qlonglong(code)));
        ASSERT_GE(index, 0) << "no such entry";
        list->setCurrentIndex(index);
        emit list->activated(index);
        QApplication::processEvents();
    }

    static QString s_run;
};

QString DataViewsStopJourney::s_run;

TEST_F(DataViewsStopJourney, HistoryModelsCancelledLeavesTheRunAsItWasThenShowsEveryModel)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("views-copy.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("3")));
    const auto run = RunOf(window);
    const long models = run->Models()->Count();
    ASSERT_GE(models, 2);
    ASSERT_TRUE(ShowView(window, QStringLiteral("Data")));
    auto* panel = qobject_cast<datapanel::ctlData*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->Presenter().ShownDataSet(), nullptr);
    const std::vector<Figures> figuresBefore = FiguresOf(*run);
    const QByteArray userFile = Checksum(run->OriginalPath());
    // What the panel shows before: the view, the entry of its list and the
    // grid's records and headers.
    auto* variables = panel->findChild<QComboBox*>(QStringLiteral("cmbVariables"));
    ASSERT_NE(variables, nullptr);
    const auto shownBefore = panel->Presenter().ShownDataSet();
    const QString choiceBefore = variables->currentText();
    const long gridRowsBefore = panel->Grid()->Rows();
    const auto headers = [panel] {
        QStringList texts;
        for (long c = 0; c < panel->Grid()->GridCols(); ++c)
            texts << panel->Grid()->GridText(0, c);
        return texts;
    };
    const QStringList headersBefore = headers();
    Shell().m_prompts.clear();

    {
        ModelsFormProbe probe(true);
        ASSERT_NO_FATAL_FAILURE(PickVariables(*panel, datapanel::variableschoice::kHistoryModels));
        EXPECT_TRUE(probe.Clicked) << "no progress form showed";
        EXPECT_GT(probe.Turns, 1) << "the window's thread took no turn during the work";
    }
    ExpectNothingSaid("a cancelled view");
    EXPECT_EQ(FiguresOf(*run), figuresBefore) << "a cancelled view changed the models' figures";
    EXPECT_EQ(panel->Presenter().ShownDataSet(), shownBefore) << "a cancelled fill changed the view";
    EXPECT_EQ(variables->currentText(), choiceBefore) << "the list names another view than the one shown";
    EXPECT_EQ(panel->Grid()->Rows(), gridRowsBefore);
    EXPECT_EQ(headers(), headersBefore);
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kPartitionDataSets)) << "the window does not answer";

    // Picked again, to its end.
    {
        ModelsFormProbe probe(false);
        ASSERT_NO_FATAL_FAILURE(PickVariables(*panel, datapanel::variableschoice::kHistoryModels));
        EXPECT_TRUE(probe.Shown) << "no progress form showed";
        EXPECT_GT(probe.Turns, 1) << "the window's thread took no turn during the work";
    }
    ExpectNothingSaid("the view");
    const auto shown = panel->Presenter().ShownDataSet();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Columns(), models + 1) << "a column for each model and the response";
    EXPECT_EQ(shown->Rows(), run->GetDataset(IRun::kTraining)->Rows());
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "the user's file changed without a save";
}

} // namespace
} // namespace journeys
