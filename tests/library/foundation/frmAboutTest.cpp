/*
 * Tests an about box on its own and through AppAbout, the object that opens it. A fake resource
 * source supplies the texts, and PromptRecorder captures the prompts and carries the hub on which
 * open windows are counted. The resources and the hub are also reached through LibraryServices, so
 * tests that set those pointers change state shared by the whole process.
 */
#include "library/foundation/frmAbout.h"

#include "PromptRecorder.h"
#include "interfaces/IResources.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/ClassRegistry.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace foundation;

namespace {
// Answers one plain text and one formatted text; other keys throw MrvnError, so a missing text
// reaches the form as an exception and not as an empty string.
class FakeResources final : public IResources {
public:
    void Init(const QString&) override {}
    QString Text(const QString& key) const override
    {
        if (key == "ABOUT_COPYRIGHT" && HasCopyright)
            return "Copyright notice";
        throw MrvnError(5, "FakeResources", "Unknown key");
    }
    QString Format(const QString& key, const QVariantList& args) const override
    {
        if (key != "ABOUT_APP_NAME_VERSION")
            throw MrvnError(5, "FakeResources", "Unknown key");
        // value() gives an invalid QVariant past the end of the list and toInt() turns that into
        // 0, so a list holding only 5 still formats as "Morvane 5.0.0".
        return QString("Morvane %1.%2.%3")
            .arg(args.value(0).toInt())
            .arg(args.value(1).toInt())
            .arg(args.value(2).toInt());
    }
    bool HasCopyright = true;
};
} // namespace

TEST(frmAbout, LabelsFromResources)
{
    FakeResources resources;
    frmAbout form(nullptr, &resources);
    EXPECT_EQ(form.windowTitle(), QString("About Morvane 5.0"));
    EXPECT_EQ(form.TitleText(), QString("Morvane 5.0.0"));
    EXPECT_EQ(form.DisclaimerText(), QString("Copyright notice"));

    resources.HasCopyright = false; // a missing text leaves its label empty
    frmAbout partial(nullptr, &resources);
    EXPECT_EQ(partial.TitleText(), QString("Morvane 5.0.0"));
    EXPECT_TRUE(partial.DisclaimerText().isEmpty());
}

TEST(frmAbout, OkIsTheOnlyButtonAndEscCloses)
{
    FakeResources resources;
    frmAbout form(nullptr, &resources);
    // isVisible() is true only once the form itself is shown, so this must come before the button
    // checks.
    form.show();
    const QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QString("&OK"));
    EXPECT_TRUE(buttons[0]->isDefault());
    EXPECT_TRUE(buttons[0]->isVisible());
    // The labels and the button lie inside the box as it is drawn.
    for (const char* name : {"Image1", "lblTitle", "lblDisclaimer", "cmdOK"}) {
        const QWidget* child = form.findChild<QWidget*>(name);
        ASSERT_NE(child, nullptr) << name;
        // geometry() is in the coordinates of the child's parent, so comparing it with form.rect()
        // is meaningful for direct children of the form.
        EXPECT_TRUE(form.rect().contains(child->geometry())) << name;
    }

    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST(frmAbout, SystemInformationComesFromQtNotAProgram)
{
    PromptRecorder prompts;
    frmAbout form;
    form.StartSysInfo();
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_EQ(prompts.Shown[0], frmAbout::SystemInfoText());
    EXPECT_TRUE(prompts.Shown[0].contains(QString("Qt: ") + qVersion()));
    EXPECT_EQ(prompts.Flags[0], long(UserPromptLib::Information));
}

TEST(AppAbout, CreatedByNameAndCountedWhileModal)
{
    PromptRecorder prompts; // wires the hub
    FakeResources resources;
    // The service gets a bare pointer to a local object; it is set back to null below, before that
    // object goes out of scope.
    LibraryServices::SetResources(&resources);
    QObject* created = automation::ClassRegistry::Instance().Create("MRVN5Control.AppAbout");
    auto* about = qobject_cast<AppAbout*>(created);
    ASSERT_NE(about, nullptr);

    QWidget owner;
    // Starting at -1 tells a callback that did not run apart from a real count of 0.
    long windowsWhileOpen = -1;
    QString titleWhileOpen;
    // The modal Show blocks in its own event loop, so the callback has to be queued first. It runs
    // inside that loop, takes its readings while the box is open, and ends the loop by clicking
    // OK; without the click Show would not return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        windowsWhileOpen = prompts.Hub.RegisteredWindows();
        titleWhileOpen = box->TitleText();
        box->findChild<QPushButton*>("cmdOK")->click();
    });
    about->Show(1, &owner);
    EXPECT_EQ(windowsWhileOpen, 1);
    EXPECT_EQ(titleWhileOpen, QString("Morvane 5.0.0"));
    EXPECT_EQ(prompts.Hub.RegisteredWindows(), 0);

    about->Show(0, &owner); // modeless: stays open after the call
    ASSERT_NE(about->LastForm(), nullptr);
    EXPECT_TRUE(about->LastForm()->isVisible());
    about->LastForm()->close();
    LibraryServices::SetResources(nullptr);
    delete created;
}

TEST(AppAbout, ShowsEvenWithoutHub)
{
    // With no hub there is nothing to count the window on, and the box must open all the same.
    LibraryServices::SetHub(nullptr);
    AppAbout about;
    QWidget owner;
    about.Show(0, &owner);
    ASSERT_NE(about.LastForm(), nullptr);
    EXPECT_TRUE(about.LastForm()->isVisible());
    about.LastForm()->close();
}
