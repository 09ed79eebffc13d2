// After a short run, the report's model history shows every model's working
// statistic (R-square, accuracy) as the History panel shows it: the older
// models' figures too, not only the best model's, and never a 0 for a figure
// the model does not hold.
#include "JourneyFixture.h"

#include "library/document/pages/WebBrowserEx.h"
#include "shell/BaseChild.h"

#include <QApplication>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTreeWidget>

#include <map>

namespace journeys {
namespace {

// One model's row of figures, by heading.
using Figures = std::map<QString, QString>;

QString CellText(QTextTable& table, int row, int column)
{
    const QTextTableCell cell = table.cellAt(row, column);
    QTextCursor at = cell.firstCursorPosition();
    at.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return at.selectedText().remove(QChar(0xA0)).trimmed();
}

// The report's model tables: model id → heading → the text under it.
std::map<QString, Figures> ReportTables(QTextDocument& page)
{
    std::map<QString, Figures> tables;
    QTextCursor from(&page);
    for (;;) {
        QTextCursor heading = page.find(QStringLiteral("Model Id"), from);
        if (heading.isNull())
            break;
        from = heading;
        QTextTable* table = heading.currentTable();
        if (!table)
            continue;
        const QTextTableCell first = table->cellAt(heading);
        Figures figures;
        for (int c = first.column(); c < table->columns(); ++c)
            figures[CellText(*table, first.row(), c)] = CellText(*table, first.row() + 1, c);
        tables[figures[QStringLiteral("Model Id")]] = figures;
    }
    return tables;
}

class ReportHistoryJourney : public JourneyFixture, public testing::WithParamInterface<sampleruns::SampleCase> {};

TEST_P(ReportHistoryJourney, EveryModelsWorkingStatisticReadsAsInTheHistoryPanel)
{
    shell::BaseChild* window = OpenSample(QLatin1String(GetParam().File));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("30")));

    // The report first: the History panel must not be what fills the figures.
    ASSERT_TRUE(ShowView(window, QStringLiteral("RunReport")));
    auto* report = qobject_cast<document::WebBrowserEx*>(VisiblePanel(window));
    ASSERT_NE(report, nullptr);
    // The model tables follow the page in later turns.
    ASSERT_TRUE(Shell().WaitFor([report] { return report->PageComplete(); }));
    const std::map<QString, Figures> tables = ReportTables(*report->Browser()->document());
    ASSERT_FALSE(tables.empty()) << report->Browser()->toPlainText().toStdString();

    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    QWidget* history = VisiblePanel(window);
    ASSERT_NE(history, nullptr);
    auto* list = history->findChild<QTreeWidget*>(QStringLiteral("lstModels"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(list->topLevelItemCount()), tables.size());
    int compared = 0;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        const auto table = tables.find(item->text(0));
        ASSERT_NE(table, tables.end()) << "model " << item->text(0).toStdString() << " is not in the report";
        for (const int column : {6, 7}) {
            const QString heading = list->headerItem()->text(column);
            const auto cell = table->second.find(heading);
            ASSERT_NE(cell, table->second.end()) << "no column " << heading.toStdString() << " in the report";
            if (cell->second == QLatin1String("ne"))
                continue; // the report asks for the model to be tested first
            EXPECT_EQ(cell->second, item->text(column))
                << "model " << item->text(0).toStdString() << ", " << heading.toStdString();
            ++compared;
        }
    }
    EXPECT_GE(compared, list->topLevelItemCount()) << "every model's training figure is compared";
}

INSTANTIATE_TEST_SUITE_P(Samples, ReportHistoryJourney, testing::ValuesIn(sampleruns::kSamples), sampleruns::CaseName);

} // namespace
} // namespace journeys
