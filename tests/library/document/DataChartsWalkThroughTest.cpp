// A user's walk through the Data panel's charts: each sample run opened in
// the real shell, the Data view chosen from the main menu, and every chart
// kind shown for chosen variables, zoomed, switched to other options,
// copied and printed through the chart's own pop-up menu. What the charts
// show is read back from the charts themselves.
#include "DocumentShellFixture.h"
#include "interfaces/CommandIds.h"
#include "interfaces/IChartAdapter.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/charts/ChartWrapper.h"
#include "library/data/ctlData.h"
#include "library/document/Base.h"
#include "platform/charts/ChartControl.h"
#include "shell/BaseChild.h"
#include "tests/support/PopupMenus.h"
#include "tests/support/SampleRuns.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace documenttest {
namespace {

using namespace datapanel;

// One chart of the panel and what its menu is expected to offer. Slot serves both as the code
// stored in the chart list and as the page index in the chart stack.
struct Kind {
    int Slot;
    int ChartType; // dcdVariables or dcdRecords
    const char* Name;
    bool Zooms;   // has the points entries
    bool Markers; // has "Show Markers"
};

const Kind kKinds[] = {
    {chartslot::kSequentialDistribution, dcdVariables, "sequential", true, true},
    {chartslot::kBivariateLine, dcdVariables, "bivariate", true, true},
    {chartslot::kHistogram, dcdVariables, "histogram", false, false},
    {chartslot::kScatterPlot, dcdVariables, "scatter", true, false},
    {chartslot::kStatistics, dcdVariables, "statistics", false, false},
    {chartslot::kRecordSequence, dcdRecords, "record-sequential", true, true},
    {chartslot::kRecordHistogram, dcdRecords, "record-histogram", false, false},
    {chartslot::kRecordScatterPlot, dcdRecords, "record-scatter", true, false},
};

// Finds the entry by its stored code, not by its text. setCurrentIndex alone does not emit
// activated, which Qt keeps for choices made by the user, so the signal is emitted by hand.
// Returns false and leaves the list as it was if the code is not offered.
bool Choose(QComboBox* combo, long code)
{
    const int index = combo->findData(QVariant::fromValue(static_cast<qlonglong>(code)));
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    QApplication::processEvents();
    return true;
}

// Adds up the points of all series, so a chart counts as drawn even if only one of its series has
// points.
int Points(const charts::ChartModel& content)
{
    int points = 0;
    for (int i = 0; i < content.SeriesCount(); ++i)
        points += content.Series(i).PointCount();
    return points;
}

class DataChartsWalkThrough : public DocumentShellFixture, public testing::WithParamInterface<sampleruns::SampleCase> {
protected:
    // Accepts the next print dialog with its printer writing a PDF file.
    void PrintToFileWhenAsked(const QString& file)
    {
        // The print dialog is modal and holds up the code that opened it, so the answer has to
        // come from a timer running in the dialog's own event loop. It looks every 10 ms until a
        // print dialog is the active modal widget. m_sender is its parent and deletes it if no
        // dialog ever comes.
        auto* timer = new QTimer(&m_sender);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, file] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped first, so that no further tick can answer a dialog a second time.
            timer->stop();
            timer->deleteLater();
            // The printer is set up before done, because accepting the dialog lets the waiting
            // code go on and print.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(file);
            dialog->done(QDialog::Accepted);
        });
        timer->start();
    }

    // Emits the signal that asks for the chart's context menu and picks the entry from the menu
    // that opens. The test passes an empty entry when it only wants to read the menu's texts and
    // check marks.
    popupmenus::Picked ChartMenu(ctlData* panel, int slot, const QString& entry)
    {
        chartsui::ChartWrapper* host = panel->ChartHost(slot);
        return popupmenus::Pick([host] { emit host->customContextMenuRequested(QPoint(40, 40)); }, {entry});
    }
};

TEST_P(DataChartsWalkThrough, EveryChartKindIsShownZoomedSwitchedCopiedAndPrinted)
{
    Start();
    OpenWithCommand(Sample(QString::fromLatin1(GetParam().File)));
    auto windows = RunWindows();
    // back() on an empty list would be undefined, so the test ends here if no run was opened.
    ASSERT_FALSE(windows.empty());
    shell::BaseChild* window = windows.back();
    std::shared_ptr<IRun> run = RunOf(window);
    // The main menu's Training Data shows the Data view.
    Execute(cmd::kTrainingData);
    QApplication::processEvents();
    auto* panel = qobject_cast<ctlData*>(BaseOf(window)->PanelWidget(document::Base::Data));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    window->resize(1400, 900);
    QApplication::processEvents();
    const auto data = run->GetDataset(IRun::kTraining);
    ASSERT_TRUE(data && data->Rows() > 10);
    const bool timeSeries = GetParam().Category == categories::kTimeSeries;
    // Pictures of the panel are saved only if this variable names a folder.
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");

    int shown = 0;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        // Choose the chart as the user does: the chart type, then the kind.
        (kind.ChartType == dcdVariables ? panel->optVariables : panel->optRecords)->setChecked(true);
        QApplication::processEvents();
        QComboBox* list = kind.ChartType == dcdVariables ? panel->cmbCharts : panel->cmbChartsRecords;
        if (!Choose(list, kind.Slot)) {
            EXPECT_TRUE(timeSeries) << "every kind is offered outside time-series runs";
            continue;
        }
        ++shown;
        // Ends the test on a mismatch, since the steps below would otherwise work on a chart that
        // is not the one shown.
        ASSERT_EQ(panel->chartStack->currentIndex(), kind.Slot) << "the kind's chart is shown";
        // Chosen variables or records.
        switch (kind.Slot) {
        case chartslot::kSequentialDistribution:
        case chartslot::kHistogram:
            panel->udVariableSequence->setValue(panel->udVariableSequence->minimum() + 1);
            break;
        case chartslot::kBivariateLine:
            // Offsets of 1 and 2 from the minimum give the two lines different variables; the
            // scatter plot's axes are set in the same way.
            panel->udLine1->setValue(panel->udLine1->minimum() + 1);
            panel->udLine2->setValue(panel->udLine2->minimum() + 2);
            break;
        case chartslot::kScatterPlot:
            panel->udX->setValue(panel->udX->minimum() + 1);
            panel->udY->setValue(panel->udY->minimum() + 2);
            break;
        case chartslot::kStatistics: panel->udStats->setValue(3); break;
        // The record scatter plot takes two records: Y becomes 4 here, and falling through to the
        // default sets the other one to 3.
        case chartslot::kRecordScatterPlot: panel->udYScattRec->setValue(4); [[fallthrough]];
        default: panel->udRecordSequence->setValue(3); break;
        }
        QApplication::processEvents();
        chartsui::ChartWrapper* host = panel->ChartHost(kind.Slot);
        charts::ChartModel& content = host->content();
        EXPECT_GT(Points(content), 0) << "the chart draws points";
        EXPECT_TRUE(host->isVisible());

        // The chart's menu offers copying, printing and its options.
        const popupmenus::Picked menu = ChartMenu(panel, kind.Slot, QString());
        for (const char* entry : {"&Copy Chart", "Copy Chart &Data", "&Print Chart", "Show Gridlines", "Show Titles"})
            EXPECT_TRUE(menu.Entries.contains(QString::fromLatin1(entry))) << entry;
        EXPECT_EQ(menu.Entries.contains(QStringLiteral("Show Markers")), kind.Markers);

        // Zoom: a window of 10 (or 50) points.
        if (kind.Zooms) {
            // Takes the first entry of the form "Show 10 Points", whose second word is the size of
            // the window. If the menu has no such entry the text is empty and the zoom check is
            // skipped.
            const QString first =
                menu.Entries.filter(QRegularExpression(QStringLiteral("^Show \\d+ Points$"))).value(0);
            if (!first.isEmpty()) {
                const long window = first.section(QLatin1Char(' '), 1, 1).toLong();
                EXPECT_TRUE(ChartMenu(panel, kind.Slot, first).Found);
                IChartAdapter* adapter = panel->Presenter().ChartAdapter(kind.Slot);
                ASSERT_NE(adapter, nullptr);
                EXPECT_EQ(adapter->GetProperty(QStringLiteral("RecordsToPlot")).toLongLong(), window);
                // An upper limit and not an exact count, since a series can have fewer points than
                // the window allows.
                EXPECT_LE(content.Series(0).PointCount(), window);
                EXPECT_TRUE(ChartMenu(panel, kind.Slot, QString()).Checked.contains(first)) << "the window is checked";
            }
        }

        // Options: the gridlines switch, and the menu remembers it.
        const bool grid = menu.Checked.contains(QStringLiteral("Show Gridlines"));
        // The entry is a toggle, so the opposite of the starting state is expected, both in the
        // chart and in a menu opened afresh.
        EXPECT_TRUE(ChartMenu(panel, kind.Slot, QStringLiteral("Show Gridlines")).Found);
        EXPECT_EQ(content.Diagram().Y.GridLines, !grid);
        EXPECT_EQ(ChartMenu(panel, kind.Slot, QString()).Checked.contains(QStringLiteral("Show Gridlines")), !grid);

        // Copy the data and the picture.
        QApplication::clipboard()->clear();
        EXPECT_TRUE(ChartMenu(panel, kind.Slot, QStringLiteral("Copy Chart &Data")).Found);
        const QString copied = QApplication::clipboard()->text();
        // One line break means at least two lines of text; on failure the first 200 characters are
        // shown.
        EXPECT_GE(copied.count(QLatin1Char('\n')), 1) << copied.left(200).toStdString();
        QApplication::clipboard()->clear();
        EXPECT_TRUE(ChartMenu(panel, kind.Slot, QStringLiteral("&Copy Chart")).Found);
        const QImage image = QApplication::clipboard()->image();
        EXPECT_FALSE(image.isNull());

        // Print, to a PDF file through the print dialog.
        const QString pdf = m_dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(kind.Name)));
        // Has to be set up before the menu entry is chosen, because that call does not return
        // until the print dialog has been closed.
        PrintToFileWhenAsked(pdf);
        EXPECT_TRUE(ChartMenu(panel, kind.Slot, QStringLiteral("&Print Chart")).Found);
        QApplication::processEvents();
        EXPECT_GT(QFileInfo(pdf).size(), 1000) << "the chart was printed";

        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            panel->grab().save(
                shots
                + QStringLiteral("/walk-%1-%2.png").arg(QLatin1String(GetParam().Name), QLatin1String(kind.Name)));
        }
    }
    // Eight is the whole table, so outside time-series runs no kind may have been skipped, while a
    // time-series run must still offer two.
    EXPECT_GE(shown, timeSeries ? 2 : 8);
}

INSTANTIATE_TEST_SUITE_P(Samples, DataChartsWalkThrough, testing::ValuesIn(sampleruns::kSamples),
                         [](const testing::TestParamInfo<sampleruns::SampleCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the dashes are removed; the names must still differ from
                             // each other afterwards.
                             QString name = QString::fromLatin1(info.param.Name);
                             return name.remove(QLatin1Char('-')).toStdString();
                         });

} // namespace
} // namespace documenttest
