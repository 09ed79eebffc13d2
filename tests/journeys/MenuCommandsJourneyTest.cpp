// The File and Data menus' commands that work on the run's model and data:
// File > Deploy to Excel writes a workbook, Data > Delete Records deletes.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/data/frmDeleteRecord.h"
#include "library/deploy/DeploymentRequests.h"
#include "library/deploy/TargetWorkbook.h"
#include "library/deploy/frmDeployModelToExcel.h"
#include "shell/BaseChild.h"
#include "support/DeployHooks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace journeys {
namespace {

long RecordsOf(IRun& run)
{
    long records = 0;
    for (long set : {1L, 2L})
        if (auto data = run.GetDataset(set))
            records += data->Rows();
    return records;
}

class MenuCommandsJourney : public JourneyFixture, public testing::WithParamInterface<sampleruns::SampleCase> {
protected:
    void TearDown() override
    {
        testsupport::DeployWithDialogs();
        JourneyFixture::TearDown();
    }
};

TEST_P(MenuCommandsJourney, DeployToExcelAndDeleteRecordsFromTheMenus)
{
    shell::BaseChild* window = OpenSample(QLatin1String(GetParam().File));
    ASSERT_NE(window, nullptr);
    auto run = RunOf(window);
    // Without a model there is nothing to deploy; the records can go.
    if (!run->HasModels()) {
        EXPECT_FALSE(Shell().MenuReachable(cmd::kDeploySelectedModel));
    }
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeleteRecords));

    ASSERT_TRUE(Evolve(window));
    ASSERT_TRUE(run->HasModels());
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeploySelectedModel));
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeploySelectedEnsemble));

    // File > Deploy to Excel > Selected Model, the dialog's Deploy, a name.
    const QString target = QDir(Folder()).filePath(QStringLiteral("deployed-") + QLatin1String(GetParam().Name));
    bool shown = false;
    deploy::SetDialogHook([&](deploy::frmDeployModelToExcel& dialog) {
        shown = true;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("Deploy")) {
                button->click();
                return;
            }
        ADD_FAILURE() << "the deployment dialog has no Deploy button";
    });
    deploy::TargetWorkbook::SetAskHook([&](const QString&, const QString&) { return target; });
    QString opened;
    deploy::TargetWorkbook::SetOpenHook([&](const QString& path) { opened = path; });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeploySelectedModel));
    EXPECT_TRUE(shown);
    QString written;
    for (const char* extension : {".xlsx", ".xlsm"})
        if (QFileInfo::exists(target + QLatin1String(extension)))
            written = target + QLatin1String(extension);
    ASSERT_FALSE(written.isEmpty()) << "no workbook was written";
    QFile workbook(written);
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    EXPECT_EQ(workbook.read(2), QByteArray("PK")) << "a workbook is a zip package";

    // Data > Delete Records: the first two records.
    const long records = RecordsOf(*run);
    bool asked = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<datapanel::frmDeleteRecord*>(top); dialog && dialog->isVisible()) {
                asked = true;
                QTest::keyClicks(dialog->txtMin, QStringLiteral("1 2"));
                dialog->OKButton->click();
                return;
            }
    });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeleteRecords));
    EXPECT_TRUE(asked);
    EXPECT_EQ(RecordsOf(*run), records - 2);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeleteRecords)) << "the menus are on again";
}

// History > Update All Thresholds and Update Current Threshold work on the
// rounding thresholds of runs with classes: grey in function-finding and
// time-series runs, where the History panel's own menu leaves them out.
TEST_P(MenuCommandsJourney, TheThresholdCommandsAreOnForRunsWithClassesOnly)
{
    shell::BaseChild* window = OpenSample(QLatin1String(GetParam().File));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window));
    const long category = RunOf(window)->ProblemCategory();
    const bool classes = category != categories::kFunctionFinding && category != categories::kTimeSeries;
    EXPECT_EQ(Shell().MenuReachable(cmd::kUpdateAllThresholds), classes);
    EXPECT_EQ(Shell().MenuReachable(cmd::kUpdateCurrentThreshold), classes);
}

INSTANTIATE_TEST_SUITE_P(Samples, MenuCommandsJourney, testing::ValuesIn(sampleruns::kSamples), sampleruns::CaseName);

} // namespace
} // namespace journeys
