/*
 * Tests how the templates file is found, loaded and queried, along with the XML and list-selection
 * helpers. Most Templates tests write a small XML file into a temporary folder, load it with Init
 * for a category, and then ask for function symbols or template texts. The category decides both
 * the natives list and which typed variant of a template is taken. One test loads the program's
 * own file, and another goes through the stored setting that names the path.
 */
#include "library/foundation/ControldHelpersLib.h"
#include "support/ErrorNumber.h"
#include "library/foundation/Templates.h"
#include "library/foundation/XMLSharedLib.h"
#include "interfaces/MrvnError.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using foundation::ControldHelpersLib;
using foundation::Templates;
using foundation::XMLSharedLib;

namespace {

// Built to separate similar lookups: the idx values 0, 10 and 11 differ from the positions, one
// symbol holds an apostrophe, and UDFbody exists once for FF and once as default. The character
// reference &#13; puts a real CR into the text, which a plain line break in the file would not.
const char* const kSmallTemplates = R"(<?xml version="1.0"?>
<templates>
  <template name="FFnatives">
    <function name="Addition" group="Arithmetic" symbol="+" arity="2" idx="0">x + y</function>
    <function name="Sine" group="Trig" symbol="Sin" arity="1" idx="10">sin(x)</function>
    <function name="Quote" group="Odd" symbol="it's" arity="1" idx="11">q</function>
  </template>
  <template name="LSnatives">
    <function name="Not" group="Logic" symbol="Not" arity="1" idx="0">not x</function>
  </template>
  <template name="UDFbody" type="FF">ff{TAB}body</template>
  <template name="UDFbody" type="default">function{SPACE}f(x)
{TAB}return x;</template>
  <template name="Windows">line one&#13;
line two
line three</template>
</templates>
)";

class TemplatesFile : public testing::Test {
protected:
    // The file is closed when it goes out of scope at the return, so the text is on disk before a
    // caller opens the path. Writing the same name again replaces the content.
    QString Write(const QString& name, const QByteArray& text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // Loads through an explicit path, so a templates setting stored on the machine has no part in
    // the result.
    Templates Loaded(long category)
    {
        Templates templates;
        templates.Init(category, Write("templates.xml", kSmallTemplates));
        return templates;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(TemplatesFile, MissingOrBrokenFileRaises19000)
{
    const QString broken = Write("broken.xml", "<templates><template name='x'>");
    // An absent file, XML with unclosed elements and an empty path must all give the same error,
    // so a caller can't tell them apart by number or text.
    for (const QString& path : {m_dir.filePath("absent.xml"), broken, QString()}) {
        Templates templates;
        try {
            templates.Init(0, path);
            FAIL() << path.toStdString();
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), 19000);
            EXPECT_EQ(e.Source(), "Templates");
            EXPECT_EQ(e.Description(), "Templates file not found.");
        }
    }
}

TEST_F(TemplatesFile, CategoryChoosesTheNativesList)
{
    // Category 3 alone reads LSnatives, which holds 1 function; the other four share FFnatives
    // with 3.
    const struct {
        long category;
        const char* natives;
        int functions;
    } cases[] = {
        {0, "FFnatives", 3}, {1, "FFnatives", 3}, {2, "FFnatives", 3}, {3, "LSnatives", 1}, {4, "FFnatives", 3},
    };
    for (const auto& c : cases) {
        Templates templates = Loaded(c.category);
        EXPECT_EQ(templates.NativesName().toStdString(), c.natives);
        EXPECT_EQ(templates.GetFunctionSymbols().size(), c.functions) << c.category;
    }
}

TEST_F(TemplatesFile, SymbolsByIndexAndByName)
{
    Templates templates = Loaded(0);
    EXPECT_EQ(templates.GetFunctionSymbols(), (QStringList{"+", "Sin", "it's"}));
    // Looks up the idx attribute, not the position: Sin is second in the list but has idx 10. An
    // unknown index gives an empty string and no error.
    EXPECT_EQ(templates.GetSymbol(10), "Sin");
    EXPECT_EQ(templates.GetSymbol(0), "+");
    EXPECT_EQ(templates.GetSymbol(99), "");
    EXPECT_TRUE(templates.ExistsSymbols("Sin"));
    EXPECT_FALSE(templates.ExistsSymbols("Not")); // an LS function, not in FFnatives
    // An apostrophe is a value, not a broken query.
    EXPECT_TRUE(templates.ExistsSymbols("it's"));
    // Pasted between quotes into a query, this text would make the condition true for any
    // function. It must be compared as one plain value and match nothing.
    EXPECT_FALSE(templates.ExistsSymbols("x' or '1'='1"));
}

TEST_F(TemplatesFile, TemplateTextsByCategoryWithDefaultFallback)
{
    Templates templates = Loaded(0);
    // Category 0 finds the variant typed FF. Categories 2 and 4 have none of their own and get the
    // default one, with {TAB} and {SPACE} replaced and the line break turned into CR LF.
    EXPECT_EQ(templates.GetTemplateXmlByCategory("UDFbody", 0), "ff\tbody");
    EXPECT_EQ(templates.GetTemplateXmlByCategory("UDFbody", 2), "function f(x)\r\n\treturn x;");
    EXPECT_EQ(templates.GetTemplateXmlByCategory("UDFbody", 4), "function f(x)\r\n\treturn x;");
    EXPECT_EQ(templates.GetTemplateXmlByCategory("DDFbody", 0), "");
    EXPECT_EQ(templates.GetTemplateXmlByCategory("it's", 0), "");
    // A text that already has a CR LF pair is returned as it is.
    EXPECT_EQ(templates.GetTemplateXmlByName("Windows"), "line one\r\nline two\nline three");
    // Asking by name raises 424 for an unknown template, while asking by category gives an empty
    // text and asking for the node gives a null one.
    EXPECT_EQ(ErrorNumberOf([&] { templates.GetTemplateXmlByName("Nothing"); }), 424);
    EXPECT_TRUE(templates.GetTemplateNode());
    EXPECT_FALSE(templates.GetTemplateNodeByName("Nothing"));
}

TEST(Templates, EscapeAndUnescapeAreInverse)
{
    EXPECT_EQ(Templates::Unescape("{TAB}word one{SPACE}two"), "\tword one two");
    EXPECT_EQ(Templates::Escape("\ta b"), "{TAB}a{SPACE}b");
    // Has doubled tabs, single spaces and CR LF pairs, so the round trip also shows that line
    // breaks come back unchanged.
    const QString text = "\tif (x) {\r\n\t\treturn 1;\r\n}";
    EXPECT_EQ(Templates::Unescape(Templates::Escape(text)), text);
}

TEST(Templates, TheProgramsTemplatesFileLoads)
{
    Templates templates;
    templates.Init(0, QStringLiteral(MRVN_SOURCE_DIR "/grammars/templates.xml"));
    // A lower bound, not an exact count, so functions can be added to the file without touching
    // this test.
    EXPECT_GT(templates.GetFunctionSymbols().size(), 40);
    EXPECT_EQ(templates.GetSymbol(0), "+");
    EXPECT_FALSE(templates.GetTemplateXmlByCategory("UDFbody", 4).isEmpty());
    EXPECT_FALSE(templates.GetTemplateXmlByCategory("DDFbody", 3).isEmpty());
    Templates logic;
    logic.Init(3, QStringLiteral(MRVN_SOURCE_DIR "/grammars/templates.xml"));
    EXPECT_FALSE(logic.GetFunctionSymbols().isEmpty());
    EXPECT_NE(logic.GetFunctionSymbols(), templates.GetFunctionSymbols());
}

TEST(XMLSharedLib, LineBreaksAndNodes)
{
    EXPECT_EQ(XMLSharedLib::NormalizeLineBreaks("a\nb\n"), "a\r\nb\r\n");
    // One CR LF pair anywhere means the text is left alone, so the later bare LF stays. Text
    // without a pair gets every LF changed.
    EXPECT_EQ(XMLSharedLib::NormalizeLineBreaks("a\r\nb\nc"), "a\r\nb\nc");
    EXPECT_EQ(XMLSharedLib::NormalizeLineBreaks("abc"), "abc");

    pugi::xml_document document;
    pugi::xml_node root = XMLSharedLib::CreateNode(document, "root", "");
    pugi::xml_node item = XMLSharedLib::CreateNode(root, "itm", "one\ntwo");
    XMLSharedLib::AddAttribute(item, "name", "first");
    // Setting the same name again replaces the value. A second attribute would make the count
    // below 2 and still let the search for "first" succeed.
    XMLSharedLib::AddAttribute(item, "name", "it's");
    EXPECT_EQ(std::distance(item.attributes_begin(), item.attributes_end()), 1);
    EXPECT_EQ(XMLSharedLib::GetNodeText(item), "one\r\ntwo");
    EXPECT_EQ(XMLSharedLib::SelectNode(document, "//itm", "name", "it's"), item);
    EXPECT_FALSE(XMLSharedLib::SelectNode(document, "//itm", "name", "first"));
    EXPECT_EQ(XMLSharedLib::SelectNode(document, "//itm"), item);
    // The attribute name becomes part of the query, so one that holds query syntax must be
    // refused. The next call fails for a different reason: its path has an unclosed bracket.
    EXPECT_THROW(XMLSharedLib::SelectNode(document, "//itm", "name]|//*[@x", "1"), MrvnError);
    EXPECT_THROW(XMLSharedLib::SelectNode(document, "//itm[", "", ""), MrvnError);
}

TEST(ControldHelpersLib, SelectByItemData)
{
    QComboBox combo;
    ControldHelpersLib::SelectByItemData(3, &combo);
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.addItem("a", 5);
    combo.addItem("b", 3);
    combo.addItem("c", 3);
    // Two entries carry the value 3, at positions 1 and 2, and the first one wins.
    ControldHelpersLib::SelectByItemData(3, &combo);
    EXPECT_EQ(combo.currentIndex(), 1);
    // With no match the selection is cleared, not kept: the index goes from 1 to -1.
    ControldHelpersLib::SelectByItemData(9, &combo);
    EXPECT_EQ(combo.currentIndex(), -1);

    QListWidget list;
    ControldHelpersLib::SelectByItemData(1, &list);
    EXPECT_EQ(list.currentRow(), -1);
    // Passing the list to the constructor adds the item and makes the list its owner, so nothing
    // is deleted here.
    auto* item = new QListWidgetItem("x", &list);
    item->setData(Qt::UserRole, 1);
    ControldHelpersLib::SelectByItemData(1, &list);
    EXPECT_EQ(list.currentRow(), 0);
}

#include "platform/shellbase/SettingsStore.h"

TEST_F(TemplatesFile, AUserSettingNamingAMissingFileFailsEvenWhenTheDefaultExists)
{
    const QString before = shellbase::SettingsStore::Root();
    // Moves the settings to the temporary folder, so the saves below don't touch the user's own.
    shellbase::SettingsStore::SetRoot(m_dir.filePath("settings"));
    const QString missing = m_dir.filePath("moved/templates.xml");
    shellbase::SettingsStore::Save("Morvane 5.0", "files", "templates", missing);
    // The path is returned as stored, without checking that the file exists. Init then fails on it
    // and does not quietly load the default file.
    EXPECT_EQ(Templates::GetTemplatesPath(), missing);
    Templates templates;
    EXPECT_EQ(ErrorNumberOf([&] { templates.Init(0); }), 19000);

    const QString chosen = Write("chosen.xml", kSmallTemplates);
    shellbase::SettingsStore::Save("Morvane 5.0", "files", "templates", chosen);
    // The same object loads normally after its failed Init, now with the LS list for category 3.
    templates.Init(3);
    EXPECT_EQ(templates.GetFunctionSymbols(), QStringList{"Not"});

    // An empty setting counts as not set, which brings back the default path.
    shellbase::SettingsStore::Save("Morvane 5.0", "files", "templates", "");
    EXPECT_TRUE(Templates::GetTemplatesPath().endsWith("grammars/templates.xml"));
    // The checks above are EXPECT, not ASSERT, so a failed one still gets here and later tests
    // find the earlier root.
    shellbase::SettingsStore::SetRoot(before);
}
