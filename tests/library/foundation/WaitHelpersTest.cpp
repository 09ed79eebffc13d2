#include "library/foundation/WaitHelpers.h"

#include "library/foundation/frmWait.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace foundation;

TEST(WaitHelpers, ShowAndHideWait)
{
    QWidget owner;
    frmWait* form = nullptr;
    WaitHelpers::ShowWait(form, 0, 400, "Evaluating Testing Performance...", " processed records.", &owner);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QString("Evaluating Testing Performance..."));
    EXPECT_EQ(form->ModeValue(), 10);
    form->UpdateCounter(250);
    EXPECT_EQ(form->LabelText(), QString("250 processed records."));
    EXPECT_EQ(form->parentWidget(), &owner);

    WaitHelpers::HideWait(form);
    EXPECT_EQ(form, nullptr);
    WaitHelpers::HideWait(form); // empty reference: nothing
}

