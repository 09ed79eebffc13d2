// Results, Settings, Scoring and Data after a run, in small windows (700 and
// 800 px wide, 560 high; the main window is at least 640 wide), a middling
// one and a usual one: every caption, figure and box is shown whole, none is
// drawn over another, and what the window cannot show is reached by
// scrolling the panel. The Data panel shows the active model between its
// output type and "Go to Record:", where the user steps to another model.
#include "JourneyFixture.h"

#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/charts/ModelSelector.h"
#include "library/datasel/DataSelector.h"
#include "library/scoring/ctlScoring.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "support/LayoutChecks.h"
#include "support/ScoringAnswers.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

namespace journeys {
namespace {

struct WindowSize {
    int Width, Height;
};
// The main window's sizes: two small ones, a middling and a usual one.
const WindowSize kSizes[] = {{700, 560}, {800, 560}, {1000, 560}, {1280, 800}};

// The runs the views are read on: a function-finding run, a classification
// of three kinds, a logistic regression (the most statistics) and a time
// series.
const sampleruns::SampleCase kCases[] = {
    {"Diabetes.gep", categories::kFunctionFinding, "diabetes"},
    {"Iris.gep", categories::kClassification, "iris"},
    {"BreastCancerLogistic.gep", categories::kLogisticRegression, "breast-cancer-logistic"},
    {"Sunspots.gep", categories::kTimeSeries, "sunspots"},
};

// The sample's data file, which the Scoring panel scores.
QString DataFile(const QString& sample)
{
    static const QHash<QString, QString> files = {
        {QStringLiteral("Diabetes.gep"), QStringLiteral("diabetes.csv")},
        {QStringLiteral("Iris.gep"), QStringLiteral("iris2.csv")},
        {QStringLiteral("BreastCancerLogistic.gep"), QStringLiteral("breast_cancer.csv")},
        {QStringLiteral("Sunspots.gep"), QStringLiteral("sunspots.csv")}};
    return QStringLiteral(MRVN_BIN_DIR "/samples/data/") + files.value(sample);
}

class SmallWindowViewsJourney : public JourneyFixture, public testing::WithParamInterface<sampleruns::SampleCase> {
protected:
    void TearDown() override
    {
        Shell().Form()->resize(1280, 860);
        QApplication::processEvents();
        JourneyFixture::TearDown();
    }

    // The run window of the sample after a short run.
    shell::BaseChild* Evolved()
    {
        shell::BaseChild* window = OpenSample(QLatin1String(GetParam().File));
        if (!window || !Evolve(window, QStringLiteral("20")))
            return nullptr;
        return window;
    }

    // The main window at the size, the view in front; the panel that shows
    // it, laid out.
    QWidget* ShowAt(shell::BaseChild* window, const QString& view, const WindowSize& size)
    {
        Shell().Form()->resize(size.Width, size.Height);
        QApplication::processEvents();
        if (!ShowView(window, view))
            return nullptr;
        QApplication::processEvents();
        QWidget* panel = VisiblePanel(window);
        // A fold made for the new width lays the panel out once more.
        QApplication::processEvents();
        return panel;
    }

    static void ExpectWhole(QWidget& panel, const char* what)
    {
        const QStringList found = layoutchecks::CutCoveredOrOutOfReach(panel);
        EXPECT_TRUE(found.isEmpty()) << what << ":\n" << found.join(QLatin1Char('\n')).toStdString();
    }
};

TEST_P(SmallWindowViewsJourney, ResultsShowEveryStatisticInEveryWindow)
{
    shell::BaseChild* window = Evolved();
    ASSERT_NE(window, nullptr);
    for (const WindowSize& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height);
        QWidget* panel = ShowAt(window, QStringLiteral("Results"), size);
        ASSERT_NE(panel, nullptr);
        // Every row of the statistics table, folded or not, has its height
        // (a time series shows its own figures instead).
        auto* stats = panel->findChild<QLabel*>(QStringLiteral("StatsPanel"));
        if (stats && stats->isVisible() && !stats->text().isEmpty()) {
            EXPECT_GE(stats->height(), stats->sizeHint().height()) << "rows of the statistics are covered";
        }
        ExpectWhole(*panel, "Results");
    }
}

TEST_P(SmallWindowViewsJourney, EverySettingsPageShowsItsValuesWholeInEveryWindow)
{
    shell::BaseChild* window = Evolved();
    ASSERT_NE(window, nullptr);
    for (const WindowSize& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height);
        QWidget* panel = ShowAt(window, QStringLiteral("Settings"), size);
        ASSERT_NE(panel, nullptr);
        auto* pages = panel->findChild<QTabWidget*>(QStringLiteral("tcSettings"));
        ASSERT_NE(pages, nullptr);
        for (int page = 0; page < pages->count(); ++page) {
            const std::string title = pages->tabText(page).toStdString();
            SCOPED_TRACE(title);
            QTabBar* bar = pages->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(page).center());
            QApplication::processEvents();
            ASSERT_EQ(pages->currentIndex(), page);
            ExpectWhole(*panel, title.c_str());
        }
    }
}

TEST_P(SmallWindowViewsJourney, ScoringShowsItsSourcesOutputAndSummaryApartInEveryWindow)
{
    shell::BaseChild* window = Evolved();
    ASSERT_NE(window, nullptr);
    // The records scored: the sample's own data, scored as a user does
    // before looking at the panel in other windows.
    ASSERT_NE(ShowAt(window, QStringLiteral("Scoring"), kSizes[std::size(kSizes) - 1]), nullptr);
    auto* panel = qobject_cast<scoring::ctlScoring*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    QStringList told;
    testsupport::AnswerScoring(*panel, told, Folder() + QStringLiteral("/scores.csv"), 1);
    const QString dataFile = DataFile(QLatin1String(GetParam().File));
    bool scored = false;
    if (panel->Selector()->ChooseFile(dataFile)) {
        ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdFileOutput")));
        if (ClickButton(window, QStringLiteral("cmdStart"))) {
            ASSERT_TRUE(Shell().WaitFor([panel] { return !panel->Presenter().Running(); }, 60000));
            // A run whose model does not score the file says so instead.
            scored = told.isEmpty();
        }
    }
    for (const int tab : {1, 0}) {
        SCOPED_TRACE(tab == 0 ? "Databases" : "Text Files");
        for (const WindowSize& size : kSizes) {
            SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height);
            ASSERT_EQ(ShowAt(window, QStringLiteral("Scoring"), size), panel);
            panel->findChild<QTabWidget*>(QStringLiteral("tcMain"))->setCurrentIndex(tab);
            QApplication::processEvents();
            if (scored) {
                auto* summary = panel->findChild<QLabel*>(QStringLiteral("txtLegend"));
                ASSERT_NE(summary, nullptr);
                EXPECT_FALSE(summary->text().isEmpty()) << "no summary of the scoring";
            }
            auto* path = panel->findChild<QComboBox*>(QStringLiteral("cmbPath"));
            ASSERT_NE(path, nullptr);
            EXPECT_GE(path->width(), path->minimumSizeHint().width()) << "the output path box is squeezed";
            ExpectWhole(*panel, "Scoring");
        }
    }
}

TEST_P(SmallWindowViewsJourney, DataShowsItsSelectorsChartsAndStatisticsWholeInEveryWindow)
{
    shell::BaseChild* window = Evolved();
    ASSERT_NE(window, nullptr);
    for (const WindowSize& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height);
        QWidget* panel = ShowAt(window, QStringLiteral("Data"), size);
        ASSERT_NE(panel, nullptr);
        ExpectWhole(*panel, "Variables charts");
        auto* records = panel->findChild<QRadioButton*>(QStringLiteral("optChartType1"));
        ASSERT_NE(records, nullptr);
        if (!records->isEnabled())
            continue; // the time series' own view has no record charts
        QTest::mouseClick(records, Qt::LeftButton, Qt::NoModifier, QPoint(8, records->height() / 2));
        QApplication::processEvents();
        ASSERT_TRUE(records->isChecked());
        ExpectWhole(*panel, "Records charts");
        auto* variables = panel->findChild<QRadioButton*>(QStringLiteral("optChartType0"));
        ASSERT_NE(variables, nullptr);
        QTest::mouseClick(variables, Qt::LeftButton, Qt::NoModifier, QPoint(8, variables->height() / 2));
        QApplication::processEvents();
    }
}

// The active model in the Data panel's header: between the output type (or
// the Variables list) and "Go to Record:", its number and up-down whole, and
// a click on the up-down steps the run to the next or the previous model.
TEST_P(SmallWindowViewsJourney, DataShowsTheActiveModelAndStepsToAnother)
{
    shell::BaseChild* window = Evolved();
    ASSERT_NE(window, nullptr);
    QWidget* panel = ShowAt(window, QStringLiteral("Data"), {1280, 800});
    ASSERT_NE(panel, nullptr);
    auto* selector = panel->findChild<chartsui::ModelSelector*>(QStringLiteral("ctlModelSelector"));
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(selector->isVisible());
    IModelHistory* models = RunOf(window)->Models();
    ASSERT_GT(models->Count(), 1) << "the run made one model only";

    const auto at = [panel](const QWidget* w) { return QRect(w->mapTo(panel, QPoint(0, 0)), w->size()); };
    const QRect place = at(selector);
    EXPECT_GE(place.width(), selector->minimumSizeHint().width());
    EXPECT_GE(place.height(), selector->minimumSizeHint().height());
    for (const QWidget* part : {static_cast<QWidget*>(selector->Label()), static_cast<QWidget*>(selector->NumberBox()),
                                static_cast<QWidget*>(selector->UpDown())}) {
        SCOPED_TRACE(part->objectName().toStdString());
        EXPECT_TRUE(part->isVisible());
        EXPECT_TRUE(place.contains(at(part))) << "cut by the selector's edge";
    }
    EXPECT_GE(selector->Label()->width(), selector->Label()->sizeHint().width()) << "\"Model*:\" is cut";
    EXPECT_LE(selector->NumberBox()->fontMetrics().horizontalAdvance(selector->NumberBox()->text()),
              layoutchecks::TextRoom(*selector->NumberBox()));
    // Right of the lists, left of "Go to Record:", on the same row.
    for (const char* name : {"cmbVariables", "cmbOutputType"}) {
        auto* list = panel->findChild<QComboBox*>(QLatin1String(name));
        ASSERT_NE(list, nullptr);
        if (list->isVisible()) {
            EXPECT_LE(at(list).right(), place.left()) << name << " covers the model";
        }
    }
    auto* goTo = panel->findChild<QLineEdit*>(QStringLiteral("txtGoToRecord"));
    ASSERT_NE(goTo, nullptr);
    QLabel* goToLabel = nullptr;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->text() == QLatin1String("Go to Record:"))
            goToLabel = label;
    ASSERT_NE(goToLabel, nullptr);
    EXPECT_LT(place.right(), at(goToLabel).left()) << "\"Go to Record:\" covers the model";
    EXPECT_TRUE(place.intersects(QRect(0, at(goTo).top(), panel->width(), goTo->height()))) << "not in the header row";
    EXPECT_EQ(selector->NumberBox()->text(), QString::number(models->CurrentIndex()));

    // A click on the up-down's arrow, as a user steps.
    ASSERT_TRUE(selector->Enabled());
    const long before = models->CurrentIndex();
    const bool up = before < models->Count();
    QSpinBox* upDown = selector->UpDown();
    QStyleOptionSpinBox option;
    option.initFrom(upDown);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect arrow = upDown->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                        up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, upDown);
    ASSERT_TRUE(arrow.isValid());
    QTest::mouseClick(upDown, Qt::LeftButton, Qt::NoModifier, arrow.center());
    QApplication::processEvents();
    const long after = models->CurrentIndex();
    EXPECT_EQ(after, up ? before + 1 : before - 1);
    EXPECT_EQ(selector->NumberBox()->text(), QString::number(after));
}

INSTANTIATE_TEST_SUITE_P(Samples, SmallWindowViewsJourney, testing::ValuesIn(kCases), sampleruns::CaseName);

} // namespace
} // namespace journeys
