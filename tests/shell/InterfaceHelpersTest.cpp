/*
 * Checks that a form named in the configuration is made by a loader found by its name in the class
 * registry. The fixture registers a test loader, writes a small configuration file and loads it
 * before each test. LoadConfiguredForm answers null for each failure tried here, while LoadForm
 * raises an error when the loader is not registered.
 */
#include "shell/InterfaceHelpers.h"

#include "interfaces/IFormLoader.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/shellbase/ConfigurationSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Set back to 0 at the end of SetUp, so it counts only the loaders made by the test body.
int g_loadersCreated = 0;

class TestLoader : public QObject, public IFormLoader {
public:
    TestLoader() { ++g_loadersCreated; }
    QWidget* Load(const QString& className, QWidget* parent, bool) override
    {
        // An unknown form name gives null without an error, which the Splash.Unknown case relies
        // on.
        if (className != "frmTest")
            return nullptr;
        // The Qt parent owns the form; with a null parent the caller does.
        auto* form = new QWidget(parent);
        form->setObjectName(className);
        return form;
    }
    long hWnd() const override { return 0; }
};

struct LoadFormFixture : ::testing::Test {
    QTemporaryDir dir;
    shellbase::ConfigurationSettings configuration;

    void SetUp() override
    {
        automation::ClassRegistry::Instance().Register("Test.FormLoader", [](QObject*) { return new TestLoader; });
        QFile file(dir.filePath("c.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(<configuration><appSettings>
            <add key="Splash.Empty" value=""/>
            <add key="Splash.Test" value="frmTest"/>
            <add key="Splash.Unknown" value="frmOther"/>
          </appSettings></configuration>)");
        // Closing flushes the text to disk, so that Load finds the whole file.
        file.close();
        configuration.Load(file.fileName());
        g_loadersCreated = 0;
    }
};

TEST_F(LoadFormFixture, AnEmptySettingGivesNoFormWithoutCreatingTheLoader)
{
    EXPECT_EQ(
        shell::InterfaceHelpers::LoadConfiguredForm(&configuration, "Splash.Empty", nullptr, false, "Test.FormLoader"),
        nullptr);
    // A null result alone could also come from a loader that failed; the count shows that none was
    // made.
    EXPECT_EQ(g_loadersCreated, 0);
}

TEST_F(LoadFormFixture, ConfiguredFormLoadsThroughTheRegisteredLoader)
{
    QWidget parent;
    QWidget* form =
        shell::InterfaceHelpers::LoadConfiguredForm(&configuration, "Splash.Test", &parent, false, "Test.FormLoader");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), "frmTest");
    EXPECT_EQ(form->parent(), &parent);
    EXPECT_EQ(g_loadersCreated, 1);
}

TEST_F(LoadFormFixture, FailuresOfTheConfiguredFormGiveNoForm)
{
    const struct {
        const char* key;
        const char* loader;
    } cases[] = {
        {"Splash.Missing", "Test.FormLoader"}, // no such setting
        {"Splash.Test", "Test.NotRegistered"}, // loader cannot be created
        {"Splash.Unknown", "Test.FormLoader"}, // loader knows no such form
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::InterfaceHelpers::LoadConfiguredForm(&configuration, c.key, nullptr, false, c.loader), nullptr)
            << c.key << " " << c.loader;
}

TEST_F(LoadFormFixture, LoadFormRaisesForALoaderOutsideTheRegistry)
{
    try {
        // A library path is not a registered class name, so the call must end in an error and not
        // in a form.
        shell::InterfaceHelpers::LoadForm("frmTest", "/tmp/evil.so", nullptr, false);
        FAIL() << "created a loader that is not registered";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 429);
    }
}

} // namespace
