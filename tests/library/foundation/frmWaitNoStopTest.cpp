/*
 * Checks a progress window that has no stop button: its wait pointer, its texts and how its
 * counter follows the records. The pointer is application-wide state that the form sets while it
 * lives and gives back when it is destroyed.
 */
#include "library/foundation/frmWaitNoStop.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using foundation::frmWaitNoStop;

TEST(frmWaitNoStop, LoadsWithTitleMessageAndWaitPointer)
{
    {
        // The inner block destroys the form before the last check, which needs the override cursor
        // to be gone.
        frmWaitNoStop form;
        EXPECT_EQ(form.windowTitle(), QString("Morvane 5.0"));
        EXPECT_EQ(form.MessageText(), QString("Opening run. Please wait..."));
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        form.SetMessage("Converting run...");
        EXPECT_EQ(form.MessageText(), QString("Converting run..."));
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(frmWaitNoStop, ContinueLabels)
{
    frmWaitNoStop form;
    form.SetMinValue(2);
    form.SetMaxValue(10);

    const struct {
        long record;
        const char* message;
        const char* label;
        long value;
    } cases[] = {
        {5, "Reading ", "Reading 5", 5},
        {6, "", "", 6},                   // empty message clears the counter
        {1, "Preparing", "Preparing", 6}, // below the minimum: message alone, bar unchanged
        {11, "x", "Finishing...", 6},
    };
    // The rows run in order on one form and build on each other. Record 1 lies below the minimum
    // of 2, so the bar keeps the 6 of the row before; record 11 lies past the maximum of 10 and
    // switches to the finishing display, again leaving 6.
    for (const auto& c : cases) {
        EXPECT_TRUE(form.Continue(c.record, c.message));
        EXPECT_EQ(form.LabelText(), QString(c.label)) << c.record;
        EXPECT_EQ(form.Value(), c.value) << c.record;
    }
    EXPECT_EQ(form.DisplayModeValue(), frmWaitNoStop::FinishingDisplay);
    EXPECT_TRUE(form.Completed());
}
