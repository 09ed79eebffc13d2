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

TEST(WaitHelpers, DataPrepCallbacksDriveTheForm)
{
    frmWait form;
    form.SetFormCaption("before");
    WaitHelpers::SetWaitForm(&form);

    WaitHelpers::OnDataPrepProgress(40, 12325);
    EXPECT_EQ(form.MaxValue(), 40);
    EXPECT_EQ(form.windowTitle(), QString("Transforming the dataset..."));
    std::int32_t stop = -1;
    WaitHelpers::OnDataPrepContinue(7, &stop);
    EXPECT_EQ(form.LabelText(), QString("Processing column d7"));
    EXPECT_EQ(stop, 0);

    WaitHelpers::OnDataPrepProgress(60, 77); // unknown phase: only the maximum
    EXPECT_EQ(form.MaxValue(), 60);
    EXPECT_EQ(form.windowTitle(), QString("Transforming the dataset..."));

    const struct {
        int phase;
        const char* caption;
    } phases[] = {{10, "Recalculating missing counts..."}, {98425, "Recalculating statistics..."}};
    for (const auto& p : phases) {
        WaitHelpers::OnDataPrepProgress(5, p.phase);
        EXPECT_EQ(form.windowTitle(), QString(p.caption));
    }

    form.findChild<QPushButton*>("cmdStop")->click();
    WaitHelpers::OnDataPrepContinue(3, &stop);
    EXPECT_EQ(stop, 1);
    WaitHelpers::SetWaitForm(nullptr);
}

TEST(WaitHelpers, FormDeletedMeanwhileIsForgotten)
{
    auto* form = new frmWait;
    WaitHelpers::SetWaitForm(form);
    delete form;
    EXPECT_EQ(WaitHelpers::WaitForm(), nullptr);
    std::int32_t stop = -1;
    WaitHelpers::OnDataPrepProgress(10, 10);
    WaitHelpers::OnDataPrepContinue(1, &stop);
    EXPECT_EQ(stop, 0);
}
