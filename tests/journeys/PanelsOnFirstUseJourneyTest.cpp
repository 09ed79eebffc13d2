// A run window makes its panels when they are first used: a run opens with
// its report and its Run panel alone. Commands that work through a panel not yet shown,
// and what changed in the run before a panel was first shown, still reach
// it.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/data/frmDeleteRecord.h"
#include "library/document/Base.h"
#include "library/history/ctlHistory.h"
#include "shell/BaseChild.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace journeys {
namespace {

using document::Base;

class PanelsOnFirstUseJourney : public JourneyFixture {};

std::vector<int> MadePanels(const Base& base)
{
    std::vector<int> made;
    for (int i = 0; i < Base::PanelCount; ++i)
        if (base.PanelMade(i))
            made.push_back(i);
    return made;
}

TEST_F(PanelsOnFirstUseJourney, CommandsAndChangesReachPanelsNotYetShown)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    Base* base = Shell().BaseOf(window);
    ASSERT_NE(base, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(WaitForComplete(window));
    EXPECT_EQ(MadePanels(*base), (std::vector<int>{Base::Report, Base::RunPanel}))
        << "a run opens with its report and its Run panel alone";

    // A run's end changes the history, the results and the data's model
    // columns while those panels are not made yet.
    ASSERT_TRUE(Evolve(window, QStringLiteral("10")));
    ASSERT_GT(run->Models()->Count(), 0);
    EXPECT_FALSE(base->PanelMade(Base::History));

    // Data > Delete Records with the Data panel never shown.
    const long records = run->GetDataset(IRun::kTraining)->Rows();
    bool asked = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<datapanel::frmDeleteRecord*>(top); dialog && dialog->isVisible()) {
                asked = true;
                QTest::keyClicks(dialog->txtMin, QStringLiteral("1 2 3"));
                dialog->OKButton->click();
                return;
            }
    });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeleteRecords));
    EXPECT_TRUE(asked);
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->Rows(), records - 3);
    EXPECT_FALSE(base->PanelMade(Base::Data));
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeleteRecords)) << "the menus are on again";

    // A History command from the menu, the History panel never shown: the
    // panel is made with the run's models and carries it out.
    const long models = run->Models()->Count();
    // The panel asks first; Yes.
    QString question;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            }
    });
    answer.start(20);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeleteActiveModel));
    answer.stop();
    EXPECT_FALSE(question.isEmpty()) << "the panel did not ask before it deleted";
    EXPECT_TRUE(base->PanelMade(Base::History));
    EXPECT_EQ(run->Models()->Count(), models - 1);

    // Shown now, each panel reads the run as it is.
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    auto* history = qobject_cast<history::ctlHistory*>(VisiblePanel(window));
    ASSERT_NE(history, nullptr);
    if (run->Models()->Count() > 0) {
        ASSERT_NE(history->List(), nullptr);
        EXPECT_EQ(history->List()->topLevelItemCount(), run->Models()->Count());
    }
    ASSERT_TRUE(ShowView(window, QStringLiteral("Data")));
    EXPECT_TRUE(base->PanelMade(Base::Data));
    EXPECT_EQ(VisiblePanel(window), base->PanelWidget(Base::Data));
    EXPECT_FALSE(base->PanelMade(Base::Scoring)) << "a panel never used is never made";
}

} // namespace
} // namespace journeys
