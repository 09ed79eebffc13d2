/*
 * Checks a progress window with a stop button, covering the bar, the label and the stop request.
 * The maximum chooses how often the label is rewritten, while the bar follows the count itself. A
 * worker learns of a stop from the return value of Continue, and the window stays open until its
 * owner hides it.
 */
#include "library/foundation/frmWait.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <gtest/gtest.h>

using foundation::frmWait;

namespace {
// These helpers find the form's parts by object name and give null when the name does not exist;
// the tests use the result unchecked.
QLabel* Label(frmWait& f) { return f.findChild<QLabel*>("lblValue"); }
QProgressBar* Bar(frmWait& f) { return f.findChild<QProgressBar*>("xpBar"); }
QPushButton* Stop(frmWait& f) { return f.findChild<QPushButton*>("cmdStop"); }
} // namespace

// The maximum sets the label step: 1 up to 99, 10 from 100 to 999, and 100 at 1000. A maximum of 0
// is raised to 1 here, for the form and the bar alike.
TEST(frmWait, MaxValueChoosesLabelStep)
{
    const struct {
        long max;
        long expectedMax;
        int step;
    } cases[] = {
        {0, 1, 1}, {99, 99, 1}, {100, 100, 10}, {999, 999, 10}, {1000, 1000, 100},
    };
    for (const auto& c : cases) {
        frmWait form;
        form.MaxValue(c.max);
        EXPECT_EQ(form.MaxValue(), c.expectedMax) << c.max;
        EXPECT_EQ(form.ModeValue(), c.step) << c.max;
        EXPECT_EQ(Bar(form)->maximum(), c.expectedMax) << c.max;
    }
}

// A maximum of 1000 gives a label step of 100, so 250 increments rewrite the label at 100 and 200
// only, while the value still reaches 250.
TEST(frmWait, IncrementModedUpdatesLabelOnlyOnSteps)
{
    frmWait form;
    form.MinValue(0);
    form.MaxValue(1000);
    form.SetCaptionText(" processed records.");
    QStringList seen;
    for (int i = 0; i < 250; ++i) {
        form.IncrementModed();
        // Only a text that differs from the last one is kept. The first entry is the empty label
        // seen before the count reaches 100.
        if (seen.isEmpty() || seen.back() != form.LabelText())
            seen << form.LabelText();
    }
    EXPECT_EQ(form.Value(), 250);
    EXPECT_EQ(seen, QStringList({"", "100 processed records.", "200 processed records."}));
    EXPECT_EQ(Label(form)->text(), QString("200 processed records."));
}

TEST(frmWait, FullBarIgnoresCounterOperations)
{
    frmWait form;
    form.MinValue(0);
    form.MaxValue(3);
    form.SetCaptionText(" done");
    // This fills the bar to its maximum of 3. From then on Increment, UpdateCounter and SetCounter
    // change neither the value nor the label, even when asked for a lower number.
    form.UpdateCounter(3);
    EXPECT_EQ(form.LabelText(), QString("3 done"));

    form.Increment();
    form.UpdateCounter(1);
    form.SetCounter(2);
    EXPECT_EQ(form.Value(), 3);
    EXPECT_EQ(form.LabelText(), QString("3 done"));
}

TEST(frmWait, CounterOperationsBelowMaximum)
{
    frmWait form;
    form.MinValue(0);
    form.MaxValue(10);
    form.SetCaptionText(" x");
    form.Increment();
    EXPECT_EQ(form.Value(), 1);
    EXPECT_EQ(form.LabelText(), QString("1 x"));
    form.SetCounter(5); // bar only
    EXPECT_EQ(form.Value(), 5);
    EXPECT_EQ(form.LabelText(), QString("1 x"));
    form.UpdateCounter(50); // out of range: bar stays, label still written
    EXPECT_EQ(form.Value(), 5);
    EXPECT_EQ(form.LabelText(), QString("50 x"));
    // Init puts the bar at 1 although the minimum is 0, which is where it differs from Reset.
    form.Init();
    EXPECT_EQ(form.Value(), 1);
}

TEST(frmWait, ContinueShowsCountAndFinishing)
{
    frmWait form;
    form.MinValue(0);
    form.MaxValue(10);
    form.SetCaptionText("Processing column d");

    // An empty message makes Continue use the caption, with the count after it: "Processing column
    // d" and 7. Increment writes the count first, as in "1 x".
    EXPECT_TRUE(form.Continue(7, QString()));
    EXPECT_EQ(form.LabelText(), QString("Processing column d7"));
    EXPECT_EQ(form.Value(), 7);
    EXPECT_TRUE(form.Continue(8, "Record "));
    EXPECT_EQ(form.LabelText(), QString("Record 8"));

    EXPECT_TRUE(form.Continue(11, QString())); // one past the maximum
    EXPECT_EQ(form.LabelText(), QString("Finishing..."));
    EXPECT_EQ(form.DisplayModeValue(), frmWait::FinishingDisplay);
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator. The form keeps
    // its real maximum of 10, which Finished puts back on the bar.
    EXPECT_EQ(Bar(form)->maximum(), 0); // running display
    EXPECT_TRUE(form.Completed());

    form.Finished();
    EXPECT_EQ(form.DisplayModeValue(), frmWait::NormalDisplay);
    EXPECT_EQ(Bar(form)->maximum(), 10);

    form.Reset();
    EXPECT_EQ(form.Value(), 0);
}

TEST(frmWait, SinkResetGoesToMinimumButInitToOne)
{
    frmWait form;
    form.MinValue(0);
    form.MaxValue(10);
    form.UpdateCounter(6);
    form.MinValue(3);
    // The call goes through the interface that workers use. With the bar at 6 and the minimum
    // raised to 3 it lands on 3.
    static_cast<IFeedback&>(form).Reset();
    EXPECT_EQ(form.Value(), 3);
    form.MinValue(0);
    form.UpdateCounter(6);
    form.Init();
    EXPECT_EQ(form.Value(), 1);
}

// SetMaxValue stores the number as given: the step of 1 chosen for 50 survives a maximum of 5000,
// and 0 stays 0, whereas MaxValue(0) becomes 1.
TEST(frmWait, SetMaxValueFeedbackKeepsStepAndZero)
{
    frmWait form;
    form.MaxValue(50);
    form.SetMaxValue(5000);
    EXPECT_EQ(form.ModeValue(), 1);
    form.SetMaxValue(0);
    EXPECT_EQ(form.MaxValue(), 0);
}

TEST(frmWait, CancelClickStopsWork)
{
    frmWait form;
    form.MaxValue(10);
    form.show();
    EXPECT_EQ(form.ContinueFlag(), 1);
    Stop(form)->click();
    EXPECT_TRUE(form.StopSel());
    EXPECT_EQ(form.ContinueFlag(), 0);
    // Heard at once: the button says so and takes no second click.
    EXPECT_EQ(Stop(form)->text(), QStringLiteral("Stopping..."));
    EXPECT_FALSE(Stop(form)->isEnabled());
    // After a stop Continue answers false, which is how the work loop learns that it must end.
    EXPECT_FALSE(form.Continue(3, QString()));
    EXPECT_FALSE(form.Completed());
    EXPECT_TRUE(form.isVisible()); // only the owner hides it
}

TEST(frmWait, EscapeOnButtonStops)
{
    frmWait form;
    form.MaxValue(10);
    form.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key is sent to the button and not to the form, because the button can hold the focus;
    // Escape must count as a stop from there too.
    QApplication::sendEvent(Stop(form), &esc);
    EXPECT_TRUE(form.StopSel());
    EXPECT_FALSE(form.Continue(1, QString()));
    EXPECT_TRUE(form.isVisible());
}

TEST(frmWait, CannotCancelWhenDisabled)
{
    frmWait form;
    // With cancelling off, Escape leaves both the stop flag and the continue flag as they were.
    form.SetCanCancel(false);
    EXPECT_FALSE(form.CanCancel());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &esc);
    EXPECT_FALSE(form.StopSel());
    EXPECT_EQ(form.ContinueFlag(), 1);
}

// A bar of a thousand steps moved by one step is drawn again: the bar's own
// rule draws it only once its fill has grown by a chunk of the style (nine
// pixels, thirty steps here), and a long step's bar would stand for seconds.
TEST(frmWait, EveryStepOfTheBarIsDrawn)
{
    // Counts paint events on their way to the bar. Returning false passes each event on, so the
    // bar still draws itself.
    class Paints final : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override
        {
            Count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
        int Count = 0;
    } paints;
    frmWait form;
    form.MinValue(0);
    form.MaxValue(1000);
    form.show();
    // The bar is moved and shown before the filter goes in; each check then compares with the
    // count taken just before its own step.
    form.SetCounter(10);
    Bar(form)->installEventFilter(&paints);
    for (const long value : {11L, 12L, 14L}) {
        const int before = paints.Count;
        form.SetCounter(value);
        // A repaint that was only queued is delivered here; without this call the count could be
        // read too early.
        QApplication::processEvents();
        EXPECT_GT(paints.Count, before) << value;
    }
}
