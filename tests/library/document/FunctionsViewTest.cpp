// The Functions view in a real run window: reached by the workbench's
// commands, edited through its widgets, saved with the run.
#include "DocumentShellFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IPanel.h"
#include "interfaces/IRun.h"
#include "library/document/Base.h"
#include "library/functions/ctlFunctionList.h"
#include "library/functions/ctlFunctions.h"
#include "platform/core/Run.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QCoreApplication>
#include <QTabWidget>
#include <QTreeWidget>

using namespace documenttest;

namespace {

class FunctionsViewTest : public DocumentShellFixture {
protected:
    functions::ctlFunctions* Panel(document::Base* base) const
    {
        return qobject_cast<functions::ctlFunctions*>(base->PanelWidget(document::Base::Functions));
    }
    // The run window's answer when the shell asks whether Copy applies.
    bool CanCopy()
    {
        auto args = Send(hubevent::kQueryCopyStatus, QStringLiteral("BM_QUERY_COPY_STATUS"));
        return args->RetValueType() == QLatin1String("BM_QUERY_COPY_STATUS") && args->RetValue().toBool();
    }
};

} // namespace

TEST_F(FunctionsViewTest, TheCommandsShowTheViewAndItsChangesAreSavedWithTheRun)
{
    Start();
    const QString path = Sample(QStringLiteral("Diabetes.gep"));
    OpenWithCommand(path);
    auto windows = RunWindows();
    ASSERT_EQ(windows.size(), 1u);
    document::Base* base = BaseOf(windows.back());
    functions::ctlFunctions* panel = Panel(base);
    ASSERT_TRUE(panel);

    Execute(cmd::kBuiltInFunctions);
    EXPECT_EQ(dynamic_cast<IPanel*>(base->GetActivePanel()), static_cast<IPanel*>(panel));
    EXPECT_EQ(panel->Tabs()->currentIndex(), 0);
    QTreeWidget* tree = panel->MathFuncs()->InnerList();
    ASSERT_GT(tree->topLevelItemCount(), 60);

    // Check Tangent in the list.
    QTreeWidgetItem* tangent = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(1) == QLatin1String("Tangent"))
            tangent = tree->topLevelItem(i);
    ASSERT_TRUE(tangent);
    tangent->setCheckState(0, Qt::Checked);
    QCoreApplication::processEvents();
    EXPECT_TRUE(base->Run()->Changed());

    // The static UDFs of the sample: none, so nothing to copy there. The tab
    // change tells the shell, which asks the run window again.
    Execute(cmd::kUserFunctions);
    EXPECT_EQ(panel->Tabs()->currentIndex(), 1);
    EXPECT_EQ(panel->Status(), "1");
    EXPECT_FALSE(CanCopy());
    const int before = m_spy.Count(hubevent::kCopyStatusChanged);
    const int queries = m_spy.Count(hubevent::kQueryCopyStatus);
    Execute(cmd::kBuiltInFunctions);
    EXPECT_EQ(panel->Tabs()->currentIndex(), 0);
    EXPECT_EQ(m_spy.Count(hubevent::kCopyStatusChanged), before + 1);
    EXPECT_EQ(m_spy.Count(hubevent::kQueryCopyStatus), queries + 1);
    EXPECT_TRUE(CanCopy());

    // Save writes the user's file.
    Execute(cmd::kSave);
    core::Run saved;
    saved.OpenFile(path);
    EXPECT_TRUE(saved.FunctionSet()->GetFunctionByName("Tan").selected);
}
