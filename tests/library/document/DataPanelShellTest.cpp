// The Data panel reached as a user reaches it: a sample run opened in the
// real shell, the Data view chosen through the hub, and records deleted from
// the panel's menu through the run document's dialog.
#include "DocumentShellFixture.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "library/data/ctlData.h"
#include "library/data/frmDeleteRecord.h"
#include "library/document/Base.h"
#include "library/foundation/frmWait.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "shell/BaseChild.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace documenttest {
namespace {

class DataPanelShellTest : public DocumentShellFixture {
protected:
    datapanel::ctlData* ShowData(shell::BaseChild* window)
    {
        document::Base* base = BaseOf(window);
        Send(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"), QStringLiteral("View_Name"),
             QStringLiteral("Data:1"), ObjectToVariant<IRun>(base->Run()));
        QApplication::processEvents();
        return qobject_cast<datapanel::ctlData*>(base->PanelWidget(document::Base::Data));
    }

    // Answers the deletion dialog when it shows: the text, then OK or Cancel.
    void AnswerDialog(const QString& text, bool ok)
    {
        auto* timer = new QTimer(&m_sender);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, text, ok] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<datapanel::frmDeleteRecord*>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                timer->stop();
                timer->deleteLater();
                dialog->txtMin->setText(text);
                (ok ? dialog->OKButton : dialog->CancelButton)->click();
                return;
            }
        });
        timer->start();
    }
};

TEST_F(DataPanelShellTest, TheDataViewShowsTheTrainingDataAndDeletesRecords)
{
    Start();
    OpenWithCommand(Sample(QStringLiteral("Diabetes.gep")));
    auto windows = RunWindows();
    ASSERT_FALSE(windows.empty());
    shell::BaseChild* window = windows.back();
    std::shared_ptr<IRun> run = RunOf(window);
    datapanel::ctlData* panel = ShowData(window);
    ASSERT_NE(panel, nullptr) << "the run document hosts the Data panel";
    ASSERT_TRUE(panel->isVisible());
    const long rows = run->GetDataset(IRun::kTraining)->Rows();
    EXPECT_EQ(panel->Grid()->Rows(), rows);

    // Cancel deletes nothing.
    AnswerDialog(QStringLiteral("1 2"), false);
    panel->RequestDeleteRecords();
    QApplication::processEvents();
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->Rows(), rows);
    EXPECT_FALSE(run->Changed());

    // Records 1 and 2 (training records) go; the panel shows what is left.
    // Meanwhile the wait form's bar moves up to its end.
    AnswerDialog(QStringLiteral("1 2 2"), true);
    std::vector<long> shown;
    long maximum = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* wait = qobject_cast<foundation::frmWait*>(w); wait && wait->isVisible()) {
                if (shown.empty() || shown.back() != wait->Value())
                    shown.push_back(wait->Value());
                maximum = wait->MaxValue();
            }
    });
    probe.start();
    panel->RequestDeleteRecords();
    QApplication::processEvents();
    probe.stop();
    ASSERT_GE(shown.size(), 2u) << "the bar never moved";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), maximum);
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->Rows(), rows - 2);
    EXPECT_TRUE(run->Changed());
    EXPECT_EQ(panel->Grid()->Rows(), rows - 2);
    EXPECT_EQ(panel->Grid()->GridText(1, 1), QString::number(run->GetDataset(IRun::kTraining)->GetRowOriginalIndex(0)));
    EXPECT_TRUE(panel->Grid()->isEnabled()) << "unlocked again";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->GetRowOriginalIndex(0), 3);
}

} // namespace
} // namespace documenttest
