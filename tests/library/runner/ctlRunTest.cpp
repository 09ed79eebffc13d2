/*
 * Drives the Run panel through its own widgets, as a user or the host would, and checks what is
 * then on screen: button states, figures, chart points and layout. A test on a sample opens it,
 * passes the run to the panel's Init and shows the panel; a run is started only after a stop
 * condition has been chosen. The results of a series are read after WaitForSeries, or polled while
 * the event loop turns. Text, Choose, Type and Select reach the controls by name, so those names
 * are part of what the tests hold fixed.
 */
#include "library/runner/ctlRun.h"

#include "RunPanelFixture.h"
#include "interfaces/CommandIds.h"
#include "library/runner/RunChartLists.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/IModelHistory.h"
#include "library/charts/ChartWrapper.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/charts/ChartModel.h"
#include "platform/charts/CurveFittingControl.h"
#include "tests/support/MissingSamples.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

using namespace runner;
using runnertest::SampleRun;

namespace {

QString Text(ctlRun& panel, const char* name)
{
    auto* label = qobject_cast<QLabel*>(panel.Control(QLatin1String(name)));
    return label ? label->text() : QStringLiteral("<none>");
}

// Sets the condition first and the value second, because what the value box accepts depends on the
// condition. Changing a combo box or a line edit from code does not emit activated or
// editingFinished, so both signals are sent by hand to let the panel react as it would to a user.
// The function has to stay void, since ASSERT_GE returns without a value.
void Choose(ctlRun& panel, long condition, const QString& value)
{
    auto* list = qobject_cast<QComboBox*>(panel.Control(QStringLiteral("cmbStopCondition")));
    // The search goes by the item's data, the condition's number, and not by its wording. A
    // condition that is not in the list gives -1.
    const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(condition)));
    ASSERT_GE(index, 0);
    list->setCurrentIndex(index);
    emit list->activated(index);
    auto* box = qobject_cast<QLineEdit*>(panel.Control(QStringLiteral("txtStopValue")));
    box->setText(value);
    emit box->editingFinished();
}

// The parameter is the file name of a sample. One test body serves a run of numbers and a
// classification run, and branches on the problem category where their charts and figures differ.
class ctlRunTest : public testing::TestWithParam<const char*> {};

// The change-rate row says what its three figures are, on its caption and
// on its value.
TEST(ctlRunPanel, TheChangeRateRowExplainsItsFigures)
{
    ctlRun panel;
    const QString tip =
        QStringLiteral("Models in History / Generation of Last Change :: Generations from Last Change");
    for (const char* name : {"Label1(4)", "lblVal(4)"}) {
        QWidget* label = panel.Control(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->toolTip(), tip) << name;
    }
    EXPECT_EQ(Text(panel, "Label1(4)"), QStringLiteral("Change rate:"));
    // The next caption has no tip, which shows that the text was not given to the whole row of
    // labels.
    EXPECT_TRUE(panel.Control(QStringLiteral("Label1(5)"))->toolTip().isEmpty());
}

TEST(ctlRunPanel, IsCreatedByClassNameForTheRunDocument)
{
    // The pointer owns the panel, which has no parent here, so it is deleted even if an assertion
    // ends the test early.
    std::unique_ptr<QObject> created(
        automation::ClassRegistry::Instance().Create(QStringLiteral("MRVN5Control.ctlRun")));
    auto* panel = qobject_cast<ctlRun*>(created.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->FeatureName(), QStringLiteral("Run"));
    EXPECT_FALSE(panel->ModelRequired());
}

TEST_P(ctlRunTest, StartShowsTheRunAsItEvolvesAndStopIsOnlyOnDuringIt)
{
    SampleRun sample(GetParam());
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    ctlRun panel;
    std::vector<QString> messages;
    // The messages are collected so that the test can demand that there were none, and can print
    // the first one if it fails.
    panel.InformHook = [&](const QString& text, bool) { messages.push_back(text); };
    QVariantList arguments{ObjectToVariant<IRun>(sample.Run), QVariant::fromValue(0L)};
    ASSERT_TRUE(panel.Init(arguments));
    panel.resize(1200, 700);
    panel.show();

    auto* start = qobject_cast<QPushButton*>(panel.Control(QStringLiteral("cmdStart")));
    auto* stop = qobject_cast<QPushButton*>(panel.Control(QStringLiteral("cmdStop")));
    auto* cont = qobject_cast<QPushButton*>(panel.Control(QStringLiteral("cmdContinue")));
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    Choose(panel, stop::kGenerationNumber, QStringLiteral("25"));
    const bool classifier = sample.Run->ProblemCategory() == 1;
    QString none;
    // The host's chart command picks the right chart to watch.
    panel.ProcessCommand(PanelSender(&panel), classifier ? chartcode::kRocCurve : chartcode::kCurveFitting, none);
    // No event is processed between the click and the two checks, so the click itself has to
    // switch the buttons.
    start->click();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    panel.Presenter().WaitForSeries();
    // The text after the assertion is evaluated only on failure, when the list has at least one
    // entry, so messages[0] exists whenever it is read.
    ASSERT_TRUE(messages.empty()) << messages[0].toStdString();
    QApplication::processEvents();

    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(cont->isEnabled()) << "a model to continue from";
    EXPECT_EQ(Text(panel, "lblVal(0)"), QStringLiteral(" 25"));
    EXPECT_EQ(Text(panel, "lblActualGeneration"), QStringLiteral("Generation:"));
    // The best of run must agree with the running statistics: both labels show the same text once
    // the series is over.
    EXPECT_EQ(Text(panel, "lblTrainFitness"), Text(panel, "lblVal(1)"));
    EXPECT_NE(Text(panel, "lblVal(1)"), QStringLiteral(" --"));
    // One point per generation and the try that started the run.
    const charts::ChartModel& fitness = panel.FitnessChart()->content();
    // This one is an ASSERT because Series(1) is read next. With the stop at 25, the starting try
    // and 25 generations make the 26 points expected below.
    ASSERT_GE(fitness.SeriesCount(), 2);
    EXPECT_EQ(fitness.Series(1).PointCount(), 26);
    EXPECT_EQ(panel.SizesChart()->content().Series(0).PointCount(), 26);
    EXPECT_GT(panel.PopulationChart()->content().Series(0).PointCount(), 0);
    EXPECT_GT(sample.Run->Models()->Count(), 0);
    const bool classes = sample.Run->ProblemCategory() == 1;
    // The right chart a category starts on: the best model's curve over the
    // training records, or the ROC curve of a classifier.
    const long records = std::min<long>(1000, sample.Run->GetDataset(1) ? sample.Run->GetDataset(1)->Rows() : 0);
    if (classes) {
        ASSERT_NE(panel.ShownRightChart(), nullptr);
        EXPECT_EQ(panel.ShownRightChart()->objectName(), QStringLiteral("RocChart"));
        auto* roc = qobject_cast<charts::ChartControl*>(panel.ShownRightChart());
        ASSERT_NE(roc, nullptr);
        // Two points would give no more than a straight line, so a real curve needs at least
        // three.
        EXPECT_GT(roc->Content().Series(0).PointCount(), 2);
    } else {
        EXPECT_EQ(panel.ShownRightChart(), panel.CurveChart());
        const charts::ChartModel& fit = panel.CurveChart()->Content();
        // Both series need one point for each record drawn, with at most 1000 of them: 400 rows
        // give 400 points, 2500 rows give 1000.
        EXPECT_EQ(fit.Series(0).PointCount(), records);
        EXPECT_EQ(fit.Series(1).PointCount(), records);
    }
    if (classes) {
        EXPECT_TRUE(Text(panel, "lblVal(2)").contains(QLatin1Char('%')));
        bool ok = false;
        // Only the ok flag matters, not the number: "0" converts and passes, while the placeholder
        // "--" does not convert and fails.
        Text(panel, "lblConfMatrix2(0)").toLong(&ok);
        EXPECT_TRUE(ok) << "the confusion matrix shows counts";
    }

    // The host's STOP command during an endless run.
    Choose(panel, stop::kGenerationNumber, QStringLiteral("100000000"));
    // Continue goes on from the model the first series left. The limit of 100000000 generations is
    // far out of reach here, so the run is still going when STOP is sent.
    panel.ProcessCommand(PanelSender(&panel), cmd::kContinue, none);
    EXPECT_TRUE(panel.Presenter().SeriesActive());
    // The label starts with a space, hence the trimming. A text that is not a number counts as
    // generation 0.
    auto generation = [&] { return panel.Presenter().Label(QStringLiteral("lblVal(0)")).trimmed().toLong(); };
    // The label may still show the 25 of the first series, so 25 is not taken as progress: at 25
    // or 2 the loop goes on, at 3 or 26 it ends. The bound of 3000 rounds keeps a stalled run from
    // holding the test here for good.
    for (int i = 0; i < 3000 && (generation() < 3 || generation() == 25); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(panel.Presenter().IsRunning());
    // Pictures of a run in progress for the documentation, when asked for.
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        panel.resize(1400, 900);
        QElapsedTimer waited;
        waited.start();
        // Waits for generation 150 or 60 seconds, whichever comes first, and the picture is then
        // taken of whatever has been reached. The short sleep keeps the loop from using a whole
        // processor core.
        while (generation() < 150 && waited.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        // The charts catch up with the run at their next frame.
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        // Saving a picture does not create folders, so the folder is made first.
        QDir().mkpath(shots);
        panel.grab().save(
            shots
            + (classes ? QStringLiteral("/run-classification.png") : QStringLiteral("/run-function-finding.png")));
    }
    panel.ProcessCommand(PanelSender(&panel), cmd::kStop, none);
    panel.Presenter().WaitForSeries();
    EXPECT_TRUE(messages.empty());
    // Runs() is read only after the wait, when the stopped run is the last entry. Its Code must be
    // 1.
    EXPECT_EQ(panel.Presenter().Runs().back().Code, 1);
}

INSTANTIATE_TEST_SUITE_P(Samples, ctlRunTest, testing::Values("Diabetes.gep", "BreastCancer.gep"));

// The statistics beside the charts while a run's best fitness takes ever
// longer texts in the general form, up to the widest there is: every figure
// is shown whole, and neither the frame nor the charts beside it move, from
// the first generation to the end of the run. Where the panel is narrow the
// validation figures of the best of run stand under the training ones.
TEST(ctlRunPanel, TheStatisticsKeepTheirRoomWhileTheFiguresGrow)
{
    SampleRun sample("Diabetes.gep");
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    // The figures are chosen for the length of their texts, not for their value: 1, 3, 17, 11, 20
    // and 22 characters, so the text also shrinks once on the way. The last is the lowest number
    // and still has to be the final text.
    const double fitnesses[] = {1, 0.5, 0.501656125659714, 3.01875e-05, 3.01875123456789e-05, -1.23456789012345e-100};
    // Width is the panel's width in pixels; Stacked says whether the validation figures are
    // expected under the training ones at that width.
    struct Case {
        int Width;
        bool Stacked;
    };
    for (const Case c : {Case{530, true}, Case{1200, false}}) {
        SCOPED_TRACE(c.Width);
        auto engine = std::make_shared<runnertest::ScriptedEngine>();
        engine->Fitnesses.assign(std::begin(fitnesses), std::end(fitnesses));
        // The delay slows the scripted run down. The middle texts must turn up in seen, so they
        // have to stay on screen long enough for the polling loop below to meet them.
        engine->DelayMs = 60;
        ctlRun panel(nullptr, engine);
        QVariantList arguments{ObjectToVariant<IRun>(sample.Run), QVariant::fromValue(0L)};
        ASSERT_TRUE(panel.Init(arguments));
        panel.resize(c.Width, 700);
        panel.show();
        // Lets the layout settle before any position is taken.
        QApplication::processEvents();
        QWidget* frame = panel.findChild<QWidget*>(QStringLiteral("frRunRepInt"));
        ASSERT_NE(frame, nullptr);
        QWidget* rightList = panel.findChild<QComboBox*>(QStringLiteral("cmbRightCharts"));
        ASSERT_NE(rightList, nullptr);
        Choose(panel, stop::kGenerationNumber, QStringLiteral("100"));

        QStringList seen;
        QStringList faults;
        std::optional<QRect> frameAt;
        std::optional<int> listAt;
        // Takes one reading of the panel. The first call stores the places of the frame and the
        // chart list as the reference, and each call compares with it. Positions are mapped to the
        // panel, so a shift of any parent in between counts too. Faults are gathered instead of
        // failing at once, so that one run reports them all.
        const auto look = [&] {
            const QString best = Text(panel, "lblVal(1)");
            if (seen.isEmpty() || seen.back() != best)
                seen << best;
            const QRect at(frame->mapTo(&panel, QPoint(0, 0)), frame->size());
            const int list = rightList->mapTo(&panel, QPoint(0, 0)).x();
            if (!frameAt) {
                frameAt = at;
                listAt = list;
            }
            if (at != *frameAt || list != *listAt)
                faults << QStringLiteral("moved at %1").arg(best);
            // (The status line unrolls and rolls up on purpose.)
            for (QLabel* label : frame->findChildren<QLabel*>())
                if (label->isVisibleTo(frame) && !label->wordWrap() && label->objectName() != QLatin1String("lblVal(3)")
                    && label->sizeHint().width() > label->width())
                    faults << QStringLiteral("cut: %1 '%2'").arg(label->objectName(), label->text());
        };
        auto* start = qobject_cast<QPushButton*>(panel.Control(QStringLiteral("cmdStart")));
        start->click();
        // Polls in short slices instead of calling WaitForSeries straight away, because a fault in
        // the middle of the run would be gone by its end.
        while (panel.Presenter().SeriesActive()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            look();
        }
        panel.Presenter().WaitForSeries();
        QApplication::processEvents();
        // One more look, as the last figure may have arrived after the final round of the loop.
        look();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral(" 0.501656125659714"))) << seen.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral(" 3.01875123456789E-05"))) << seen.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Text(panel, "lblVal(1)"), QStringLiteral(" -1.23456789012345E-100"));

        // The best of run: a table of two columns, or two blocks.
        QWidget* train = panel.Control(QStringLiteral("lblTrainFitness"));
        QWidget* test = panel.Control(QStringLiteral("lblTestFitness"));
        QWidget* testTitle = panel.findChild<QLabel*>(QStringLiteral("lblTestReportTitles(0)"));
        ASSERT_TRUE(train && test && testTitle);
        // Both places are taken relative to the frame, so they can be compared even if the two
        // labels have different parents.
        const QPoint trainAt = train->mapTo(frame, QPoint(0, 0)), testAt = test->mapTo(frame, QPoint(0, 0));
        if (c.Stacked) {
            EXPECT_EQ(testAt.x(), trainAt.x());
            EXPECT_GT(testAt.y(), trainAt.y());
            // The second title is needed only when the blocks are stacked, and must then stand
            // level with its figure. Side by side it has to be hidden.
            EXPECT_TRUE(testTitle->isVisibleTo(frame));
            EXPECT_EQ(testTitle->mapTo(frame, QPoint(0, 0)).y(), testAt.y());
        } else {
            EXPECT_EQ(testAt.y(), trainAt.y());
            EXPECT_GT(testAt.x(), trainAt.x());
            EXPECT_FALSE(testTitle->isVisibleTo(frame));
        }
        EXPECT_LE(panel.minimumSizeHint().width(), panel.width()) << "the panel is wider than its window";
    }
}

} // namespace

namespace {

// Types text into a box key by key, as a user does.
void Type(QLineEdit* box, const QString& text)
{
    box->setFocus();
    for (const QChar c : text) {
        // The key code is 0 because the box takes the character from the event's text. sendEvent
        // returns only when the event has been handled, so each character meets the limits with
        // the earlier ones already in place.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// Picks a condition and leaves the value alone, so that the caller can type it key by key. The
// condition also decides which boxes are visible, so it comes before any use of txtFrom or txtTo.
void Select(ctlRun& panel, long condition)
{
    auto* list = qobject_cast<QComboBox*>(panel.Control(QStringLiteral("cmbStopCondition")));
    const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(condition)));
    ASSERT_GE(index, 0);
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// The Run panel of an opened sample, shown as in a large window.
bool ShowPanel(ctlRun& panel, SampleRun& sample)
{
    // Set before Init, so that messages raised during Init are dropped as well.
    panel.InformHook = [](const QString&, bool) {};
    QVariantList arguments{ObjectToVariant<IRun>(sample.Run), QVariant::fromValue(0L)};
    if (!panel.Init(arguments))
        return false;
    panel.resize(1200, 700);
    // isVisible() is true only for children of a window that is itself shown, so the visibility
    // checks of the callers depend on this call.
    panel.show();
    return true;
}

} // namespace

// The stop value, the bounds and the number of runs drop the keys their
// condition refuses, and keep their limits while the user types.
TEST(ctlRunPanel, TheRunInputsFilterKeysAndKeepTheirLimitsAsTheUserTypes)
{
    SampleRun sample("BreastCancer.gep"); // a classification run: all ten conditions
    if (!sample.Exists())
        MRVN_SAMPLES_NOT_BUILT();
    sample.Open();
    ctlRun panel;
    ASSERT_TRUE(ShowPanel(panel, sample));

    struct Case {
        long condition;
        const char* box;
        const char* typed;
        const char* shown;
    };
    // Refused keys vanish and the rest stay: "12a.5-e" loses the letters, the point and the minus
    // and leaves 125. A value past a limit becomes that limit: 3000000000 turns into 2000000000,
    // 1.7 into 1, and 0 runs into 1. The number of runs keeps its point, and the fitness keeps its
    // exponent but loses its minus.
    const Case cases[] = {
        {stop::kGenerationNumber, "txtStopValue", "12a.5-e", "125"},
        {stop::kGenerationOrMaximumFitness, "txtStopValue", "3.5", "35"},
        {stop::kGenerationNumber, "txtStopValue", "3000000000", "2000000000"},
        {stop::kRSquareThreshold, "txtStopValue", "1.7", "1"},
        {stop::kRSquareThreshold, "txtStopValue", "0.5x", "0.5"},
        {stop::kAccuracyThreshold, "txtStopValue", "150", "100"},
        {stop::kFitnessThreshold, "txtStopValue", "-2.5E1", "2.5E1"},
        {stop::kRandomGenerationNumber, "txtFrom", "1.5", "15"},
        {stop::kRandomGenerationNumber, "txtTo", "2a0", "20"},
        {stop::kRandomRSquareThreshold, "txtFrom", "0.25", "0.25"},
        {stop::kRandomAccuracyThreshold, "txtTo", "9-9", "99"},
        {stop::kGenerationNumber, "txtRuns", "2.5x", "2.5"},
        {stop::kGenerationNumber, "txtRuns", "0", "1"},
    };
    for (const Case& c : cases) {
        Select(panel, c.condition);
        auto* box = qobject_cast<QLineEdit*>(panel.Control(QLatin1String(c.box)));
        ASSERT_NE(box, nullptr) << c.box;
        ASSERT_TRUE(box->isVisible()) << c.box << " " << c.condition;
        // Several cases share a box, and typing adds to what is there, so it is emptied first.
        box->clear();
        Type(box, QLatin1String(c.typed));
        EXPECT_EQ(box->text(), QLatin1String(c.shown)) << c.box << " " << c.condition << " " << c.typed;
    }
    // Text that arrives whole, as a paste does, meets the limits too.
    Select(panel, stop::kGenerationNumber);
    auto* value = qobject_cast<QLineEdit*>(panel.Control(QStringLiteral("txtStopValue")));
    value->clear();
    // The insert skips the key filter. Typed key by key, the minus would be refused and 5 would
    // remain; inserted whole, -5 is below the lower limit and becomes 0.
    value->insert(QStringLiteral("-5"));
    EXPECT_EQ(value->text(), QStringLiteral("0"));
}

// The confusion matrix stands on the panel in every run: greyed with "--"
// and "In Percent" off in a run of numbers, live in a classification run.
TEST(ctlRunPanel, TheConfusionMatrixIsGreyedInARunOfNumbers)
{
    for (const char* name : {"Diabetes.gep", "BreastCancer.gep"}) {
        SampleRun sample(name);
        if (!sample.Exists())
            MRVN_SAMPLES_NOT_BUILT();
        sample.Open();
        const bool classes = sample.Run->ProblemCategory() == categories::kClassification;
        ctlRun panel;
        ASSERT_TRUE(ShowPanel(panel, sample));
        QApplication::processEvents();
        EXPECT_TRUE(panel.Control(QStringLiteral("lblConfTitle"))->isVisible()) << name;
        auto* percent = panel.Control(QStringLiteral("chkCFShowInPercentage"));
        EXPECT_TRUE(percent->isVisible()) << name;
        EXPECT_EQ(percent->isEnabled(), classes) << name;
        // The state of the cells is checked for both samples, their text only for the run of
        // numbers. The placeholder here has no leading space, unlike the one in lblVal(1).
        for (int i = 0; i < 4; ++i) {
            auto* cell = qobject_cast<QLabel*>(panel.Control(QStringLiteral("lblConfMatrix2(%1)").arg(i)));
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(cell->isVisible()) << name << " " << i;
            EXPECT_EQ(cell->isEnabled(), classes) << name << " " << i;
            if (!classes) {
                EXPECT_EQ(cell->text(), QStringLiteral("--")) << i;
            }
        }
    }
}
