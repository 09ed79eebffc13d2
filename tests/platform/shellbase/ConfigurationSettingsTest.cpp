/*
 * Exercises loading a configuration document and querying it, through small XML files written to a
 * temporary directory and then through the real configuration file in the source tree. Each
 * fixture test first loads a document, and the queries then answer from what that load left in the
 * settings object. Key lookups and node queries give keyed text collections, element queries give
 * attributes and text in document order, and one query gives back raw XML. Failures are expected
 * as MrvnError, while a query that is well formed but matches nothing gives an empty result.
 */
#include "platform/shellbase/ConfigurationSettings.h"

#include "interfaces/MrvnError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so no test sees a document loaded by another. The
// directory and its files go away with the fixture.
struct ConfigurationFixture : ::testing::Test {
    QTemporaryDir dir;
    shellbase::ConfigurationSettings configuration;

    // Gives back the full path, ready for Load. The file is closed when the local QFile is
    // destroyed on return, so its text is flushed before a caller opens it. Writing the same name
    // twice replaces the earlier text.
    QString Write(const QByteArray& text, const QString& name = "c.xml")
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    void LoadSample()
    {
        configuration.Load(Write(R"(<?xml version="1.0"?>
<configuration>
  <appSettings>
    <add key="App.Title" value="Morvane 5.0"/>
    <add key="MRU.MaxItems" value="8"/>
    <add key="Empty" value=""/>
  </appSettings>
  <MainForm>
    <Settings><add key="Top"/><add key="Left"/></Settings>
    <StatusBar><add key="IdleText" value="Ready"/><add key="Visible" value="True"/></StatusBar>
    <Documents>
      <Document Name="Run" Control="MRVN5Control.Base" Extension="gep"/>
      <Document Name="Other" Control="X.Y" Extension="xyz"/>
    </Documents>
  </MainForm>
  <Commands>
    <Context key="Plain"><Action name="Menu.Set.Text" id="57600">New</Action><Action id="1" name="Menu.Set.State">0</Action></Context>
    <Context key="It's"><Action name="Menu.Set.Text" id="1">apostrophe</Action></Context>
    <Context key="x' or '1'='1"><Action name="Menu.Set.Text" id="2">injected key</Action></Context>
  </Commands>
  <ZEB><Tree><root a="1"><n b="2"/></root></Tree></ZEB>
</configuration>)"));
    }
};

TEST_F(ConfigurationFixture, ReadsSettingsByKeyAndRaisesForAMissingKey)
{
    LoadSample();
    const KeyedTextCollection& settings = configuration.AppSettings();
    EXPECT_EQ(settings.Item("App.Title"), "Morvane 5.0");
    EXPECT_EQ(settings.Item("MRU.MaxItems").toInt(), 8);
    // A key that is present with an empty value is not a missing key: it gives empty text and does
    // not raise.
    EXPECT_EQ(settings.Item("Empty"), "");
    try {
        settings.Item("App.Missing");
        // Reached only if Item returns normally; a raise jumps past it to the handler.
        FAIL() << "a missing key gave a value";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 5);
        EXPECT_NE(e.Description().find("App.Missing"), std::string::npos);
    }
    // Keys are exact: letter case counts.
    EXPECT_FALSE(settings.Contains("app.title"));
}

TEST_F(ConfigurationFixture, LoadFailsForAMissingAnUnreadableOrAForeignDocument)
{
    // Three ways to fail: elements left open, a well-formed document with another root, and a file
    // with no content.
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"broken.xml", "<configuration><appSettings>"},
        {"foreign.xml", "<settings/>"},
        {"empty.xml", ""},
    };
    for (const auto& c : cases) {
        // A new object per case, so the lookup after the failed load cannot be answered by an
        // earlier document.
        shellbase::ConfigurationSettings fresh;
        EXPECT_THROW(fresh.Load(Write(c.text, c.name)), MrvnError) << c.name;
        EXPECT_THROW(fresh.AppSettings().Item("App.Title"), MrvnError) << c.name;
    }
    shellbase::ConfigurationSettings fresh;
    EXPECT_THROW(fresh.Load(dir.filePath("none.xml")), MrvnError);
}

TEST_F(ConfigurationFixture, AFailedReloadKeepsTheLoadedDocument)
{
    LoadSample();
    // The bad text goes to its own file and leaves c.xml untouched.
    EXPECT_THROW(configuration.Load(Write("<oops", "bad.xml")), MrvnError);
    EXPECT_EQ(configuration.AppSettings().Item("App.Title"), "Morvane 5.0");
}

TEST_F(ConfigurationFixture, SelectNodesKindZeroIsKeyedAndOrdered)
{
    LoadSample();
    const KeyedTextCollection bar = configuration.SelectNodes("//configuration/MainForm/StatusBar/add");
    EXPECT_EQ(bar.Item("IdleText"), "Ready");
    EXPECT_EQ(bar.Item("Visible"), "True");
    // These entries have a key but no value attribute, and then the key itself is the item's text.
    const KeyedTextCollection names = configuration.SelectNodes("//configuration/MainForm/Settings/add");
    ASSERT_EQ(names.Count(), 2);
    EXPECT_EQ(names.ItemAt(0), "Top");
    EXPECT_EQ(names.ItemAt(1), "Left");
}

TEST_F(ConfigurationFixture, SelectElementsKeepsAttributeOrderAndText)
{
    LoadSample();
    const auto actions =
        configuration.SelectElements("//configuration/Commands/Context[@key=$key]/Action", {{"key", "Plain"}});
    ASSERT_EQ(actions.size(), 2u);
    // The first Action writes name before id and the second writes id before name, so position 0
    // holds a different attribute in each.
    EXPECT_EQ(actions[0].Attributes.at(0).second, "Menu.Set.Text");
    EXPECT_EQ(actions[0].Attributes.at(1).second, "57600");
    EXPECT_EQ(actions[0].Text, "New");
    // Attributes by position, not by name.
    EXPECT_EQ(actions[1].Attributes.at(0).first, "id");
}

TEST_F(ConfigurationFixture, KeysWithApostrophesAreBoundNotPasted)
{
    LoadSample();
    const auto found =
        configuration.SelectElements("//configuration/Commands/Context[@key=$key]/Action", {{"key", "It's"}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Text, "apostrophe");

    // A key that would widen a pasted query matches only its own context.
    const auto injected =
        configuration.SelectElements("//configuration/Commands/Context[@key=$key]/Action", {{"key", "x' or '1'='1"}});
    // Pasted between single quotes, this key would make the condition true for all three contexts
    // and return four actions. Bound to $key it is compared as plain text and finds one.
    ASSERT_EQ(injected.size(), 1u);
    EXPECT_EQ(injected[0].Text, "injected key");

    // The literal form works for callers that must build the text.
    const QString xpath =
        "//configuration/Commands/Context[@key=" + shellbase::ConfigurationSettings::XPathLiteral("It's") + "]/Action";
    // XPathLiteral supplies its own quotes, so the query text around it has none.
    EXPECT_EQ(configuration.SelectElements(xpath).size(), 1u);
    // XPath 1.0 has no escape inside a literal, so text holding both kinds of quote cannot be one
    // quoted string. No context has this key; a count of zero without a raise shows that the
    // expression still parses.
    const QString both = shellbase::ConfigurationSettings::XPathLiteral(R"(a'b"c)");
    EXPECT_EQ(configuration.SelectElements("//configuration/Commands/Context[@key=" + both + "]").size(), 0u);
}

TEST_F(ConfigurationFixture, AMalformedXPathRaises)
{
    LoadSample();
    // The apostrophe ends the literal after It, and the rest cannot be parsed.
    EXPECT_THROW(configuration.SelectElements("//configuration/Commands/Context[@key='It's']/Action"), MrvnError);
    // The variable has no binding, which raises even though the sample has no x element.
    EXPECT_THROW(configuration.SelectElements("//x[@k=$undefined]"), MrvnError);
}

TEST_F(ConfigurationFixture, NodeItemsAndSelectXml)
{
    LoadSample();
    // One collection per matched node, keyed by attribute name; an absent attribute raises just as
    // a missing key does.
    const auto documents = configuration.NodeItems("//configuration/MainForm/Documents/Document");
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0].Item("Control"), "MRVN5Control.Base");
    EXPECT_EQ(documents[1].Item("Extension"), "xyz");
    EXPECT_THROW(documents[0].Item("LoaderClass"), MrvnError);

    // The matched element's own tag is part of the text, not just its children.
    EXPECT_EQ(configuration.SelectXml("//configuration/ZEB/Tree/root"), R"(<root a="1"><n b="2"/></root>)");
    EXPECT_EQ(configuration.SelectXml("//configuration/None"), "");
}

TEST(ConfigurationFile, TheShippedConfigurationHoldsTheKeysTheShellReads)
{
    shellbase::ConfigurationSettings configuration;
    // MRVN_SOURCE_DIR must be defined by the build as a string literal, since it is joined to the
    // path at compile time.
    configuration.Load(QStringLiteral(MRVN_SOURCE_DIR "/config/Morvane5.config.xml"));
    const char* keys[] = {"App.Title",
                          "App.MaxRunsPerSession",
                          "MRU.MaxItems",
                          "Log",
                          "LogPath",
                          "App.ErrorHandler",
                          "ErrorHandler.Language",
                          "Resources.Language",
                          "SplashForm.Class",
                          "MainForm.Caption",
                          "MainForm.MinHeight",
                          "MainForm.MinWith",
                          "FileOpen.Filter",
                          "FileOpen.Pattern",
                          "MRU.MaxPathBeforeCompaction",
                          "Menu.Check.Quantity",
                          "Menu.Groups.Quantity"};
    // EXPECT lets the loop go on after a failure, so one run names every absent key.
    for (const char* key : keys)
        EXPECT_TRUE(configuration.AppSettings().Contains(key)) << key;
    EXPECT_EQ(configuration.AppSettings().Item("App.Title"), "Morvane 5.0");
    EXPECT_FALSE(configuration.NodeItems("//configuration/MainForm/DockingPaneManager/Panes/Pane").empty());
    EXPECT_FALSE(configuration.NodeItems("//configuration/MainForm/Documents/Document").empty());
    EXPECT_FALSE(configuration.SelectElements("//configuration/Commands/Context").empty());
}

} // namespace
