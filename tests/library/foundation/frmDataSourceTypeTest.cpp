/*
 * Checks a dialog that offers three kinds of data source as radio buttons, set either by text or
 * by the user's click.
 */
#include "library/foundation/frmDataSourceType.h"

#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace foundation;

TEST(frmDataSourceType, KindByText)
{
    frmDataSourceType form;
    EXPECT_EQ(form.DataSourceType(), 0); // "Text File" when it opens
    const struct {
        const char* text;
        long kind;
    } cases[] = {{"2", 2}, {"1", 1}, {"0", 0}, {"2", 2}, {"", 0}, {"3", 0}, {" 1", 0}, {"x", 0}};
    // One form serves all rows, so the 2 set just before the empty text proves that unknown text
    // resets the choice to 0 instead of keeping it. " 1" shows that blanks are not trimmed.
    for (const auto& c : cases) {
        form.SetDataSourceType(c.text);
        EXPECT_EQ(form.DataSourceType(), c.kind) << c.text;
    }
    EXPECT_EQ(form.findChild<QRadioButton*>("optKind2")->text(), QString("Morvane File"));
}

TEST(frmDataSourceType, UserChoiceAndAnswer)
{
    frmDataSourceType form;
    form.show();
    form.findChild<QRadioButton*>("optKind1")->click();
    form.findChild<QPushButton*>("cmdOK")->click();
    EXPECT_TRUE(form.OKPressed());
    EXPECT_EQ(form.DataSourceType(), 1);
    EXPECT_FALSE(form.isVisible());
    // The same form is reused, so Cancel has to overwrite the true left by OK.
    form.show();
    form.findChild<QPushButton*>("cmdCancel")->click();
    EXPECT_FALSE(form.OKPressed());
}
