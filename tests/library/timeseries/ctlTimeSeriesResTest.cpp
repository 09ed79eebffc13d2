// The Predictions panel as a user drives it on the Sunspots sample: predict,
// page, change the chart, copy, save and print.
#include "SunspotsSample.h"

#include "library/foundation/PromptRecorder.h"
#include "library/timeseries/ctlTimeSeriesRes.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "platform/charts/ChartControl.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "tests/support/MissingSamples.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "library/foundation/RunHelper.h"
#include "library/results/StatsFormatters.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace timeseries;

namespace {

// Matches either the object name or the visible text, so callers can pass "mnuShowGridlines" as
// well as "Show All Points". Only the menu's own actions are searched, not those of submenus. The
// first match wins, and null means there is none.
QAction* Find(QMenu* menu, const QString& name)
{
    for (QAction* action : menu->actions())
        if (action->objectName() == name || action->text() == name)
            return action;
    return nullptr;
}

// Sends each character as its own press and release, since a field that filters keys has to see
// them one at a time. The key code is 0, so the character travels only in the event's text.
// sendEvent() is synchronous, so the widget has handled the whole text on return.
void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Does nothing unless the environment variable names a folder, so an ordinary run writes no
// pictures. Pending events are handled before the chart is synchronised and again after it, so the
// grab shows the finished layout and drawing.
void Picture(QWidget& panel, const char* name)
{
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    QApplication::processEvents();
    if (auto* chart = panel.findChild<charts::ChartControl*>())
        chart->Synchronise();
    QApplication::processEvents();
    panel.grab().save(shots + QStringLiteral("/%1.png").arg(QLatin1String(name)));
}

class ctlTimeSeriesResTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sample.OpenWithRecurrence())
            MRVN_SAMPLES_NOT_BUILT();
        // A fixed size gives the paging and layout checks the same room on each run.
        panel.resize(1100, 820);
        // isVisible() on a child is false while its window is hidden, so the panel has to be shown
        // before the tests look at the statistics pane and its menu.
        panel.show();
    }

    // qobject_cast gives null for a control of another class, so a wrong type shows up as a null
    // pointer and not as a bad cast.
    template <class T>
    T* Control(const char* name)
    {
        return qobject_cast<T*>(panel.Control(QLatin1String(name)));
    }

    // Members are destroyed in reverse order: the panel goes first, while the sample's run and the
    // prompt recorder still exist. Keep the panel last.
    PromptRecorder prompts;
    tstest::SunspotsSample sample;
    ctlTimeSeriesRes panel;
};

} // namespace

TEST_F(ctlTimeSeriesResTest, PredictPageChangeCopySaveAndPrint)
{
    // Restore takes this text and rewrites it: "1085" goes in and "TABLE1" comes out.
    QString status = QStringLiteral("1085");
    panel.Restore(nullptr, sample.Run, status);
    EXPECT_EQ(status, "TABLE1");
    auto* count = Control<QLineEdit>("txtPrediction");
    auto* predict = Control<QPushButton>("cmdPredict");
    auto* entries = Control<QComboBox>("cmbResultsToShow");
    auto* which = Control<QComboBox>("cmbWhich");
    ASSERT_TRUE(count && predict && entries && which);
    EXPECT_TRUE(count->isEnabled());
    EXPECT_EQ(count->text(), "10"); // as the sample stores it
    // The index matters below: activated(2) stands for picking "Prediction".
    EXPECT_EQ(entries->count(), 3);
    EXPECT_EQ(entries->itemText(2), "Prediction");

    // Twenty predictions past the end of the series.
    count->setText(QString());
    count->setFocus();
    Type(count, "2x0"); // the letter is refused
    EXPECT_EQ(count->text(), "20");
    predict->click();
    // The series holds one value for each training row plus one for each prediction, so its size
    // shows how many predictions were really made.
    const long rows = sample.TrainingRows();
    EXPECT_EQ(panel.Presenter().SeriesValues().size(), std::size_t(rows + 20));
    EXPECT_NE(panel.Control("lblStats(16)")->property("text").toString(), "--");
    // The labels in the strip and the statistics pane under it.
    EXPECT_TRUE(panel.Control("lblStats(16)")->isVisibleTo(&panel));
    EXPECT_TRUE(panel.Control("StatsPanel")->isVisibleTo(&panel));
    EXPECT_FALSE(panel.Presenter().StatsText().isEmpty());
    Picture(panel, "predictions-all");

    // The grid pages with the wheel.
    controls::MRVNFlexGrid* grid = panel.Grid();
    // Row 1 is the first record and column 0 its ID.
    EXPECT_EQ(grid->GridText(1, 0), "1");
    // In Qt's units 120 is one notch of the wheel, and a negative value turns it towards the user,
    // which scrolls down. The opposite notch must lead back to row 0.
    panel.MouseWheel(0, -120, 0, 0);
    EXPECT_GT(grid->TopRow(), 0);
    panel.MouseWheel(0, 120, 0, 0);
    EXPECT_EQ(grid->TopRow(), 0);

    // The prediction part: "Which" is off, the grid starts past the series.
    emit entries->activated(2);
    EXPECT_EQ(panel.Presenter().ResultsToShow(), tsentry::kPrediction);
    EXPECT_FALSE(which->isEnabled());
    // Predictions are numbered on from the training records: after 100 rows the first would be
    // "101".
    EXPECT_EQ(grid->GridText(1, 0), QString::number(rows + 1));
    Picture(panel, "predictions-prediction");

    // Chart options from the chart's menu.
    QMenu* menu = panel.ChartMenu();
    QAction* gridlines = Find(menu, "mnuShowGridlines");
    ASSERT_TRUE(gridlines);
    EXPECT_FALSE(gridlines->isChecked());
    gridlines->trigger();
    EXPECT_TRUE(panel.Chart()->Content().Diagram().Y.GridLines);
    // The legend starts out visible, so one trigger hides it. The menu is asked for again at each
    // later step, so the checks do not rest on an action pointer kept across a change.
    Find(panel.ChartMenu(), "mnuShowLegend")->trigger();
    EXPECT_FALSE(panel.Chart()->Content().LegendVisible());
    EXPECT_FALSE(Find(panel.ChartMenu(), "mnuShowLegend")->isChecked());
    // N = 20 predictions: "Show All Points" only, checked.
    QAction* all = Find(panel.ChartMenu(), "Show All Points");
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->isChecked());
    EXPECT_FALSE(all->isEnabled());

    // Back to everything, then copies.
    emit entries->activated(0);
    panel.Copy();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Record ID\tTarget\tModel\tResidual\r\n1\t"));
    // With false the chart goes to the clipboard as text, headed by the part's name and without
    // the Residual column. With true it goes as an image.
    panel.CopyChart(false);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Training:\r\nRecord ID\tTarget\tModel\r\n1\t"));
    panel.CopyChart(true);
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());

    // Save...: the chart data, replacing an older file whole.
    QTemporaryDir dir;
    const QString path = dir.filePath("chart.txt");
    {
        // The old content is long, so a save that did not truncate the file would leave a tail of
        // "x" after a shorter text. The inner block closes the file before the panel writes to it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    // Stands in for the file dialog. The lambda holds path by reference, which works because path
    // lives until the test ends.
    panel.AskSavePath = [&] { return path; };
    panel.SaveClicked();
    QFile saved(path);
    // Opened without the Text flag, so line ends are compared exactly as written.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), panel.Presenter().ChartDataText());
    // A cancelled dialog writes nothing; a folder that is not there is told.
    panel.AskSavePath = [] { return QString(); };
    panel.SaveClicked();
    panel.AskSavePath = [&] { return dir.filePath("missing/chart.txt"); };
    panel.SaveClicked();
    // A single prompt after three saves shows that the good save and the cancelled one were both
    // silent, and that only the missing folder was reported. The size is asserted first because
    // front() needs an element.
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_TRUE(prompts.Shown.front().startsWith("The chart data could not be saved"));

    // Printing: the shell's print command stays off for this panel, and
    // the chart still goes on paper (a PDF here) when asked.
    EXPECT_FALSE(panel.CanPrint());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("chart.pdf"));
    panel.PrintContents(&printer);
    // The size only shows that something substantial was written, not what the page looks like.
    EXPECT_GT(QFileInfo(dir.filePath("chart.pdf")).size(), 1000);
    // The count is still 1, so printing raised no message.
    EXPECT_EQ(prompts.Shown.size(), 1);

    EXPECT_TRUE(panel.Supports(1));
    EXPECT_FALSE(panel.Supports(2));
    EXPECT_EQ(panel.GetCaption(1), "&Copy Data");
    EXPECT_EQ(panel.FeatureName(), "Predictions");
}

// A lower-case "l" in the count box predicts as Enter does, and neither it
// nor any other letter goes into the box.
TEST_F(ctlTimeSeriesResTest, TheLetterLPredictsAndOtherLettersAreDiscarded)
{
    QString status = QStringLiteral("1085");
    panel.Restore(nullptr, sample.Run, status);
    auto* count = Control<QLineEdit>("txtPrediction");
    ASSERT_TRUE(count);
    const long rows = sample.TrainingRows();
    // Restore has already made the 10 predictions stored with the sample. This is the size that
    // must stay unchanged until the test asks for a prediction.
    ASSERT_EQ(panel.Presenter().SeriesValues().size(), std::size_t(rows + 10));
    // Unlike Type(), this sends the real key code and modifiers, so Return and Shift+L arrive as a
    // keyboard would send them.
    const auto press = [&](Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(count, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(count, &up);
    };
    count->setFocus();
    count->setText(QString());
    press(Qt::Key_1, "1");
    press(Qt::Key_5, "5");
    // A capital "L" is discarded like "k". Only the lower-case letter starts a prediction.
    press(Qt::Key_L, "L", Qt::ShiftModifier);
    press(Qt::Key_K, "k");
    EXPECT_EQ(count->text(), "15");
    // Typing a count does not predict by itself: the box says 15 while the series still has the 10
    // earlier predictions.
    EXPECT_EQ(panel.Presenter().SeriesValues().size(), std::size_t(rows + 10)) << "no prediction yet";
    press(Qt::Key_L, "l");
    EXPECT_EQ(count->text(), "15");
    EXPECT_EQ(panel.Presenter().SeriesValues().size(), std::size_t(rows + 15));
    // Enter does the same.
    count->clear();
    press(Qt::Key_7, "7");
    press(Qt::Key_Return, "\r");
    EXPECT_EQ(count->text(), "7");
    // A new prediction replaces the last one and does not add to it: rows + 7 after rows + 15, not
    // rows + 22.
    EXPECT_EQ(panel.Presenter().SeriesValues().size(), std::size_t(rows + 7));
}

TEST_F(ctlTimeSeriesResTest, TestingModeShowsTheHeldOutPart)
{
    IRun* run = sample.Run.get();
    // The transform and the parameters come before Restore, because the panel's testing state
    // asserted below follows from the run as it is then.
    ASSERT_TRUE(foundation::TimeSeriesHelpers::ApplyTimeSeriesTransform(run, int(sample.E), int(sample.D), 20));
    foundation::RunHelper::SetParam(QLatin1String(runfile::keys::kTsIsTesting), 1, run);
    foundation::RunHelper::SetParam(QLatin1String(runfile::keys::kTsTestSamples), 20, run);
    ASSERT_EQ(foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kTsTestSamples), run, 0).toInt(), 20);
    // The row count is read after the transform, so that the parameter agrees with the training
    // dataset the run now has.
    foundation::RunHelper::SetParam(QLatin1String(runfile::keys::kTrainSamples),
                                    qlonglong(run->GetDataset(IRun::kTraining)->Rows()), run);
    QString status = QStringLiteral("1084");
    panel.Restore(nullptr, sample.Run, status);
    EXPECT_FALSE(Control<QLineEdit>("txtPrediction")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>("cmdPredict")->isEnabled());
    EXPECT_EQ(Control<QComboBox>("cmbResultsToShow")->currentText(), "Testing");
    // 20 held-out records give 21 points in this series, one more than the test count.
    EXPECT_EQ(panel.Chart()->Content().Series(tsseries::kTargetAfter).PointCount(), 21);
    Picture(panel, "predictions-testing");
    // Entry 0 must still bring up the training target, although the panel opened on "Testing".
    emit Control<QComboBox>("cmbResultsToShow")->activated(0);
    EXPECT_GT(panel.Chart()->Content().Series(tsseries::kTarget).PointCount(), 0);
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join('|').toStdString();
}

// The statistics pane stands under the strip, whole, filled from the
// template of the run's fitness function: the error families show their hits
// (the records less the outliers), and "Copy Statistics" on the pane's menu
// copies the figures it shows.
TEST_F(ctlTimeSeriesResTest, TheStatisticsPaneShowsTheHitsOfTheErrorFamilies)
{
    namespace fitness = runfile::fitness;
    const struct {
        long Fitness;
        bool Hits;
    } cases[] = {{fitness::kRMSE, false}, {fitness::kRelativeErrorWithSR, true}, {fitness::kAbsoluteErrorHits, true}};
    // The same panel is restored for each case, so a pass also checks that the pane is refilled:
    // the Hits row has to appear on a panel that showed none under RMSE.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fitness);
        foundation::RunHelper::SetParam(QLatin1String(runfile::keys::kErrorType), static_cast<int>(c.Fitness), sample.Run.get());
        QString status = QStringLiteral("1085");
        panel.Restore(nullptr, sample.Run, status);
        // Lets the layout settle before positions and heights are read.
        QApplication::processEvents();
        auto* pane = Control<QLabel>("StatsPanel");
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(pane->isVisible());
        EXPECT_GE(pane->height(), pane->sizeHint().height()) << "rows of the pane are cut";
        auto* strip = Control<QLabel>("lblStats(16)");
        // mapTo() brings both widgets into the panel's coordinates. A strip that starts at 40 and
        // is 20 high ends at 60, so the pane may start at 60 or lower.
        EXPECT_GE(pane->mapTo(&panel, QPoint(0, 0)).y(), strip->mapTo(&panel, QPoint(0, strip->height())).y())
            << "the pane covers the strip";
        EXPECT_LE(pane->mapTo(&panel, QPoint(0, pane->height())).y(), panel.Grid()->mapTo(&panel, QPoint(0, 0)).y())
            << "the pane covers the grid";
        EXPECT_FALSE(pane->text().contains(QLatin1Char('@'))) << "a placeholder is left";
        EXPECT_TRUE(pane->text().contains(QStringLiteral("MSE:")));
        // Captures the text of the cell after the "Hits:" label, up to the next tag: "<td>95</td>"
        // gives "95".
        static const QRegularExpression hitsCell(QStringLiteral("Hits:</b></td><td>([^<]*)<"));
        const auto shown = hitsCell.match(pane->text());
        // Checks both ways: the row must be there for the error families and absent for RMSE.
        ASSERT_EQ(shown.hasMatch(), c.Hits) << pane->text().toStdString();

        // "Copy Statistics" from the pane's own menu.
        QApplication::clipboard()->clear();
        // Stands in for a right click. The handler has to return with the menu still open, since a
        // menu run with exec() would hold the test here.
        emit pane->customContextMenuRequested(QPoint(4, 4));
        auto* menu = panel.findChild<QMenu*>(QStringLiteral("statsCtx"));
        ASSERT_NE(menu, nullptr);
        QAction* copy = Find(menu, QStringLiteral("Copy Statistics"));
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_TRUE(copy->isEnabled());
        // An action can be triggered with its menu closed. Hiding the menu first keeps an open
        // popup from reaching into the next pass.
        menu->hide();
        copy->trigger();
        const QString copied = QApplication::clipboard()->text();
        EXPECT_TRUE(copied.startsWith(QStringLiteral("Fitness\t"))) << copied.toStdString();
        if (c.Hits) {
            const long records = results::ResultsTSStatsFormatter::RecordCount(sample.Run.get(), 0);
            // toLong() gives 0 for text that is not a number. With 100 records and 4 outliers the
            // pane must show 96 hits.
            const long outliers = panel.Control("lblStats(15)")->property("text").toString().toLong();
            EXPECT_EQ(shown.captured(1).toStdString(), QString::number(records - outliers).toStdString());
            EXPECT_TRUE(copied.contains(QStringLiteral("Hits\t") + shown.captured(1)))
                << copied.toStdString();
        } else {
            EXPECT_FALSE(copied.contains(QStringLiteral("Hits")));
        }
    }

    // In a narrow panel the table folds to half its width and stays in the
    // room the user sees, although the strip above makes the body wider.
    panel.resize(480, 560);
    QApplication::processEvents();
    auto* pane = Control<QLabel>("StatsPanel");
    auto* body = panel.findChild<QScrollArea*>(QStringLiteral("scrPredictionsBody"));
    ASSERT_TRUE(pane && body);
    // Measured against the viewport, not the scrolled body: the body can be wider than what is
    // visible, and a pane inside it could still be out of sight.
    const int paneRight = pane->mapTo(body->viewport(), QPoint(pane->width(), 0)).x();
    EXPECT_LE(paneRight, body->viewport()->width()) << "the pane reaches out of sight";
    EXPECT_GE(pane->width(), pane->sizeHint().width()) << "the folded table is cut";
    EXPECT_TRUE(pane->text().contains(QStringLiteral("Hits:"))) << "a row was lost in the fold";
    EXPECT_TRUE(pane->text().contains(QStringLiteral("Correl. Coef.:"))) << "a row was lost in the fold";
}
