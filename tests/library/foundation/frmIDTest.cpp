/*
 * Checks the layout and the answers of a small form with an author, comments, OK and Cancel.
 * Positions are worked out in twips and compared in pixels at 15 twips to the pixel.
 */
#include "library/foundation/frmID.h"

#include "library/foundation/HelpControl.h"

#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace foundation;

TEST(frmID, ButtonsFollowTheRightEdge)
{
    frmID form;
    // 8100 / 15 = 540 and 6000 / 15 = 400 pixels, both exact, so the form's size adds no rounding
    // error.
    form.resize(8100 / 15, 6000 / 15); // 8100 by 6000 twips
    form.show();
    auto* cancel = form.findChild<QPushButton*>("cmdCancel");
    auto* ok = form.findChild<QPushButton*>("cmdOK");
    auto* frame = form.findChild<QFrame*>("Frame1");
    // Cancel at 8100 - 1150 - 450 = 6500 twips, OK at 6500 - 1150 - 150 = 5200.
    EXPECT_NEAR(cancel->x(), 6500 / 15.0, 1);
    // 5200 / 15 is 346.67, which no whole pixel can equal; hence the tolerance of 1.
    EXPECT_NEAR(ok->x(), 5200 / 15.0, 1);
    EXPECT_NEAR(cancel->width(), 1150 / 15.0, 1);
    EXPECT_NEAR(frame->width(), (8100 - 340) / 15.0, 1);
    EXPECT_NEAR(frame->height(), (6000 - 1500) / 15.0, 1);
    // Buttons and help sit 200 twips under the frame.
    EXPECT_NEAR(ok->y(), (180 + 4500 + 200) / 15.0, 1);
    EXPECT_EQ(form.findChild<HelpControl*>()->y(), ok->y());
    EXPECT_NEAR(form.findChild<QPlainTextEdit*>("txtComments")->height(), (4500 - 1500) / 15.0, 1);
}

TEST(frmID, OkAndCancelOnlyHide)
{
    frmID form;
    form.SetAuthor("Ann");
    form.SetComments("line 1\nline 2");
    form.show();
    form.findChild<QLineEdit*>("txtName")->setText("Bob");
    form.findChild<QPushButton*>("cmdOK")->click();
    EXPECT_TRUE(form.OKPressed());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Author(), QString("Bob"));
    EXPECT_EQ(form.Comments(), QString("line 1\nline 2"));

    form.show();
    // The flag is still true from OK, so this shows that Cancel clears it.
    form.findChild<QPushButton*>("cmdCancel")->click();
    EXPECT_FALSE(form.OKPressed());
}
