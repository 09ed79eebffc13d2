// The "Delete Records" dialog driven as the user does: typed IDs, OK and
// Cancel, and the refusals it explains; its picture for the documentation.
#include "library/foundation/PromptRecorder.h"

#include "library/data/frmDeleteRecord.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace datapanel;

namespace {

TEST(frmDeleteRecordDialog, TypedIdsAreCheckedAndOnlyOkDeletes)
{
    struct Case {
        const char* Typed;
        bool Accepted;
        std::vector<long> Ids;
    };
    const Case cases[] = {
        {"5 9 7", true, {5, 9, 7}}, {"3   3 12", true, {3, 3, 12}}, // blanks separate; a repeated ID as typed
        {"4 x", false, {}},         {"0", false, {}},
        {"13", false, {}}, // past the highest record ID
        {"2.5", false, {}},         {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        PromptRecorder prompts;
        frmDeleteRecord dialog;
        dialog.Init(12);
        dialog.show();
        dialog.txtMin->setText(QString::fromLatin1(c.Typed));
        dialog.OKButton->click();
        QApplication::processEvents();
        EXPECT_EQ(dialog.OKPressed(), c.Accepted);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Accepted);
        EXPECT_EQ(dialog.RecordIDs(), c.Ids);
        // A refusal says why and leaves the dialog open with the text.
        EXPECT_EQ(prompts.Shown.size(), c.Accepted ? 0 : 1);
        if (!c.Accepted) {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.txtMin->text(), QString::fromLatin1(c.Typed));
        }
    }
}

TEST(frmDeleteRecordDialog, CancelDeletesNothingAndThePictureIsTaken)
{
    PromptRecorder prompts;
    frmDeleteRecord dialog;
    dialog.Init(442);
    dialog.show();
    dialog.txtMin->setText(QStringLiteral("5 9 7"));
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        dialog.adjustSize();
        QApplication::processEvents();
        dialog.grab().save(shots + QStringLiteral("/deleterecords.png"));
    }
    dialog.CancelButton->click();
    EXPECT_FALSE(dialog.OKPressed());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(prompts.Shown.isEmpty());
}

} // namespace
