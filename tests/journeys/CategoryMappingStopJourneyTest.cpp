// Data > Map Categories on a run of 100,000 records with a categorical
// input: the dialog's edits only change what it shows, its Cancel leaves
// the run and its file as they were, and its OK writes the records and
// reads the data sets back off the window's thread behind a wait form.
// That form's Stop leaves the run and its file as they were and the dialog
// open with its mappings; OK again then writes them, and the Data panel
// shows the records' new numbers.
#include "support/CancelWhileHeld.h"
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetEdit.h"
#include "interfaces/IRun.h"
#include "library/data/ctlData.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/Run.h"
#include "shell/BaseChild.h"
#include "support/GeneratedRun.h"
#include "support/WriteLock.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>

namespace journeys {
namespace {

using testsupport::CancelWhileItRuns;
using testsupport::WaitFormCancel;

constexpr int kRecords = 100000;
// The records of the Data panel's grid compared (the grid shows a screenful).
constexpr long kShownRecords = 12;

class CategoryMappingStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        // x0 is categorical: c1, c2 and c3 stand for 1, 2 and 3.
        s_run = WriteGeneratedRun(QStringLiteral("categories-large.gep"),
                                  {.Records = kRecords,
                                   .Seed = 41,
                                   .Response = [](const std::vector<double>& x) { return x[0] - 2.0 * x[3]; },
                                   .Source = QStringLiteral("categories-large.csv"),
                                   .CategoricalInputs = 1},
                                  "FF_1_3.db");
    }

protected:
    void TearDown() override
    {
        core::Run::RollbackProbe() = nullptr;
        JourneyFixture::TearDown();
    }

    static QString s_run;
};

QString CategoryMappingStopJourney::s_run;

// c1 and c2 swap their numbers in the dialog's table.
void SwapTheFirstTwo(QDialog& dialog)
{
    auto* table = Child<QTableWidget>(dialog, "rcMappings");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    ASSERT_EQ(table->item(0, 1)->text(), QStringLiteral("c1"));
    ASSERT_EQ(table->item(1, 1)->text(), QStringLiteral("c2"));
    table->item(0, 4)->setText(QStringLiteral("2"));
    table->item(1, 4)->setText(QStringLiteral("1"));
}

// The texts of the table's Mapping column.
QStringList MappingTexts(QDialog& dialog)
{
    QStringList texts;
    auto* table = Child<QTableWidget>(dialog, "rcMappings");
    for (int r = 0; table && r < table->rowCount(); ++r)
        texts << table->item(r, 4)->text();
    return texts;
}

// The Data panel's texts of x0 in its first records, read a page of the
// grid at a time as a user scrolls; the grid is left at its first record.
QStringList ShownX0(datapanel::ctlData& panel)
{
    QStringList texts;
    controls::MRVNFlexGrid& grid = *panel.Grid();
    long column = -1;
    for (long c = 0; c < grid.GridCols() && column < 0; ++c)
        if (grid.GridText(0, c) == QLatin1String("x0"))
            column = c;
    EXPECT_GE(column, 0) << "the Data panel shows no x0";
    for (int page = 0; column >= 0 && texts.size() < kShownRecords && page < kShownRecords; ++page) {
        grid.SetTopRow(texts.size() + 1);
        // Each row by its point number, so that a row shown on two pages
        // is read once.
        for (long r = 1; r < grid.GridRows() && texts.size() < kShownRecords; ++r)
            if (grid.GridText(r, 0) == QString::number(texts.size() + 1))
                texts << grid.GridText(r, column);
    }
    grid.SetTopRow(1);
    return texts;
}

TEST_F(CategoryMappingStopJourney, AStoppedOkLeavesTheRunAsItWasAndTheDialogWithItsMappingsASecondOkWritesThem)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("categories.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const QString file = run->Path();
    const auto training = run->GetDataset(IRun::kTraining);
    ASSERT_GE(training->Rows(), kShownRecords);
    // What the Data panel shows of x0 before, and the text of each number.
    ASSERT_TRUE(ShowView(window, QStringLiteral("Data")));
    auto* data = qobject_cast<datapanel::ctlData*>(VisiblePanel(window));
    ASSERT_NE(data, nullptr);
    const QStringList shownBefore = ShownX0(*data);
    ASSERT_EQ(shownBefore.size(), kShownRecords);
    std::map<double, QString> textOf;
    for (long r = 0; r < kShownRecords; ++r)
        textOf[training->GetItem(0, int(r))] = shownBefore[int(r)];
    ASSERT_EQ(textOf.size(), 3u) << "the first records do not hold every category";
    const QByteArray fileBefore = Checksum(file);

    // The dialog's Cancel after the swap: nothing written, nothing read.
    Shell().m_prompts.clear();
    int shown = 0;
    Answer([&](QDialog& dialog) {
        ++shown;
        EXPECT_EQ(Child<QLabel>(dialog, "lblRecords")->text(), QString::number(kRecords));
        SwapTheFirstTwo(dialog);
        EXPECT_EQ(MappingTexts(dialog), (QStringList{"2.0", "1.0", "3.0"}));
        Child<QPushButton>(dialog, "CancelButton")->click();
    });
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMapCategories));
    EXPECT_EQ(shown, 1);
    ExpectNothingSaid("the Cancel");
    EXPECT_EQ(Checksum(file), fileBefore) << "the dialog's Cancel changed the run file";
    EXPECT_EQ(run->GetDataset(IRun::kTraining), training) << "the dialog's Cancel read the data sets again";

    // OK stopped while the records are written: the user is told, the
    // dialog stays with its mappings while the stopped writing still holds
    // the file for its rollback (so the Stop waited for none), and nothing
    // changed; then OK again runs to its end.
    bool visibleAfterStop = false, heldForRollback = false, reachable = false, toldStop = false;
    QStringList mappingsAfterStop;
    QByteArray fileAfterStop;
    std::shared_ptr<IDataSet> trainingAfterStop;
    bool visibleAfterOk = true;
    // The rollback is held at its start until the file was looked at.
    std::promise<void> looked;
    const auto entered = std::make_shared<std::atomic<bool>>(false);
    core::Run::RollbackProbe() = [entered, lookedAt = looked.get_future().share()] {
        *entered = true;
        lookedAt.wait_for(std::chrono::minutes(1));
    };
    bool released = false;
    const auto release = [&] {
        if (!released)
            looked.set_value();
        released = true;
    };
    Answer([&](QDialog& dialog) {
        ++shown;
        SwapTheFirstTwo(dialog);
        CancelWhileItRuns("the mapping", foundation::WaitHelpers::ProgressProbe(), WaitFormCancel, 0.1,
                          [&] { Child<QPushButton>(dialog, "OKButton")->click(); });
        visibleAfterStop = dialog.isVisible();
        heldForRollback = testsupport::WriteLockHeld(file);
        release();
        mappingsAfterStop = MappingTexts(dialog);
        reachable = Child<QPushButton>(dialog, "OKButton")->isEnabled();
        fileAfterStop = Checksum(file);
        trainingAfterStop = run->GetDataset(IRun::kTraining);
        toldStop = Shell().Prompted(QStringLiteral("not mapped"));
        Shell().m_prompts.clear();
        Child<QPushButton>(dialog, "OKButton")->click();
        visibleAfterOk = dialog.isVisible();
    });
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().ClickMenu(cmd::kMapCategories));
    release();
    core::Run::RollbackProbe() = nullptr;
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(*entered) << "the stopped mapping had no rollback";
    EXPECT_TRUE(visibleAfterStop) << "the dialog closed at the Stop";
    EXPECT_TRUE(toldStop) << "the Stop was not told";
    EXPECT_TRUE(heldForRollback) << "the Stop waited for the rollback of the stopped mapping";
    EXPECT_EQ(mappingsAfterStop, (QStringList{"2.0", "1.0", "3.0"})) << "the Stop lost the dialog's mappings";
    EXPECT_TRUE(reachable) << "the dialog's OK stayed disabled after the Stop";
    EXPECT_EQ(fileAfterStop, fileBefore) << "the stopped mapping changed the run file";
    EXPECT_EQ(trainingAfterStop, training) << "the stopped mapping replaced the data sets";
    EXPECT_FALSE(visibleAfterOk) << "the second OK left the dialog open";
    ExpectNothingSaid("the second OK");
    EXPECT_NE(Checksum(file), fileBefore);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kMapCategories));

    // The run and the Data panel hold the new numbers: c1 and c2 swapped.
    const auto mapped = run->GetDataset(IRun::kTraining);
    const std::map<double, double> swapped = {{1, 2}, {2, 1}, {3, 3}};
    for (long r = 0; r < kShownRecords; ++r)
        EXPECT_EQ(mapped->GetItem(0, int(r)), swapped.at(training->GetItem(0, int(r)))) << "record " << r;
    auto* edit = dynamic_cast<IDataSetEdit*>(run.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->CategoryMap(0).at(0).Mapping, 2.0);
    ASSERT_TRUE(ShowView(window, QStringLiteral("Data")));
    data = qobject_cast<datapanel::ctlData*>(VisiblePanel(window));
    ASSERT_NE(data, nullptr);
    const QStringList shownAfter = ShownX0(*data);
    ASSERT_EQ(shownAfter.size(), kShownRecords);
    for (long r = 0; r < kShownRecords; ++r)
        EXPECT_EQ(shownAfter[int(r)], textOf.at(swapped.at(training->GetItem(0, int(r))))) << "record " << r;
}

} // namespace
} // namespace journeys
