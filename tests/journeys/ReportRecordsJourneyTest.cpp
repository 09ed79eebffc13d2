// The Run Report on screen while the data sets are partitioned anew: once
// the dialog is closed, the report shows the new record counts, without
// being shown again.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "library/document/pages/WebBrowserEx.h"
#include "shell/BaseChild.h"

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace journeys {
namespace {

// The text of the cell right of the cell that reads `caption`; empty when
// the page has no such cell.
QString ValueBeside(QTextDocument& page, const QString& caption)
{
    const QTextCursor found = page.find(caption);
    QTextTable* table = found.isNull() ? nullptr : found.currentTable();
    if (!table)
        return {};
    const QTextTableCell at = table->cellAt(found);
    if (at.column() + 1 >= table->columns())
        return {};
    const QTextTableCell cell = table->cellAt(at.row(), at.column() + 1);
    QTextCursor text = cell.firstCursorPosition();
    text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return text.selectedText().remove(QChar(0xA0)).trimmed();
}

class ReportRecordsJourney : public JourneyFixture {};

TEST_F(ReportRecordsJourney, TheReportOnScreenShowsTheRecordsOfANewPartition)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("BreastCancer.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(run->HasTestingSet());
    ASSERT_TRUE(ShowView(window, QStringLiteral("RunReport")));
    auto* report = qobject_cast<document::WebBrowserEx*>(VisiblePanel(window));
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(Shell().WaitFor([report] { return report->PageComplete(); }));
    const int training = run->GetDataset(IRun::kTraining)->Rows();
    const int validation = run->GetDataset(IRun::kValidation)->Rows();
    ASSERT_EQ(ValueBeside(*report->Browser()->document(), QStringLiteral("Training Records:")),
              QString::number(training));

    // Odds and evens: every other record for validation.
    Answer([](QDialog& dialog) {
        Child<QRadioButton>(dialog, "optPartitionType2")->click();
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kPartitionDataSets));
    const int newTraining = run->GetDataset(IRun::kTraining)->Rows();
    const int newValidation = run->GetDataset(IRun::kValidation)->Rows();
    ASSERT_NE(newTraining, training) << "the partition kept the sizes: nothing to see";
    ASSERT_EQ(newTraining + newValidation, training + validation);

    ASSERT_EQ(VisiblePanel(window), report) << "the report is no longer on screen";
    ASSERT_TRUE(Shell().WaitFor([report] { return report->PageComplete(); }));
    QTextDocument& page = *report->Browser()->document();
    EXPECT_EQ(ValueBeside(page, QStringLiteral("Training Records:")), QString::number(newTraining))
        << page.toPlainText().toStdString();
    EXPECT_EQ(ValueBeside(page, QStringLiteral("Validation Records:")), QString::number(newValidation))
        << page.toPlainText().toStdString();
}

} // namespace
} // namespace journeys
