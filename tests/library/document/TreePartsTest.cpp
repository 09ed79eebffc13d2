/*
 * Checks the parts behind the run tree without opening a shell: reading run keys out of node keys,
 * finding nodes in a tree widget, keeping the ordered collection of runs, and editing a page's
 * elements by id. Node keys join the run key and the node's place with colons, as in
 * "100:RUNMAIN:DATA", and the text before the first colon ties a node to its run. The collection
 * finds its entries by that same run key. The HTML cases stand apart and work on a literal page.
 */
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/document/pages/HtmlElements.h"
#include "library/document/tree/RunTreeHelper.h"
#include "library/document/tree/TreeRunCollection.h"
#include "platform/core/Run.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using document::RunTreeHelper;

TEST(RunTreeHelper, RunKeyIsTheTextBeforeTheFirstColon)
{
    // "ROOT" and "plain" both lack a colon, yet only "plain" comes back whole: the root key is a
    // special case that belongs to no run.
    const struct {
        const char* Key;
        const char* RunKey;
    } cases[] = {
        {"ROOT", ""}, {"65537:RUNMAIN", "65537"}, {"65537:RUNMAIN:DATA", "65537"}, {"plain", "plain"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunTreeHelper::GetRunKey(QLatin1String(c.Key)), QLatin1String(c.RunKey)) << c.Key;
}

TEST(RunTreeHelper, FindsRunNodesAndTheRunOfAPanelNode)
{
    // The tree owns its items through their parents, so nothing is deleted by hand. The shape is
    // one root, two run nodes with keys 100 and 101, and one DATA child under each.
    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree);
    root->setData(0, RunTreeHelper::KeyRole, QStringLiteral("ROOT"));
    QTreeWidgetItem* runs[2];
    for (int i = 0; i < 2; ++i) {
        runs[i] = new QTreeWidgetItem(root);
        runs[i]->setData(0, RunTreeHelper::KeyRole, QString::number(100 + i) + QStringLiteral(":RUNMAIN"));
        auto* data = new QTreeWidgetItem(runs[i]);
        data->setData(0, RunTreeHelper::KeyRole, QString::number(100 + i) + QStringLiteral(":RUNMAIN:DATA"));
    }
    EXPECT_EQ(RunTreeHelper::FindRunNode(&tree, 100), runs[0]);
    EXPECT_EQ(RunTreeHelper::FindRunNode(&tree, 101), runs[1]) << "the last run is found as well";
    EXPECT_EQ(RunTreeHelper::FindRunNode(&tree, 7), nullptr);
    // The root lies above the runs, so there is no run to return, while a run node returns itself
    // and a child leads up to its run.
    EXPECT_EQ(RunTreeHelper::GetRunNode(root), nullptr);
    EXPECT_EQ(RunTreeHelper::GetRunNode(runs[1]), runs[1]);
    EXPECT_EQ(RunTreeHelper::GetRunNode(runs[1]->child(0)), runs[1]);
    EXPECT_TRUE(RunTreeHelper::IsRunMainNode(runs[0]));
    // The child's key also contains RUNMAIN, so finding that word in the key is not enough to make
    // a node a run's main node.
    EXPECT_FALSE(RunTreeHelper::IsRunMainNode(runs[0]->child(0)));
    EXPECT_EQ(RunTreeHelper::FindRunNode(nullptr, 100), nullptr);
}

// The hash code set here is the key under which the collection files the run; the second argument
// of AddNew only gives the node last selected.
std::shared_ptr<IRun> RunWithKey(const QString& key)
{
    auto run = std::make_shared<core::Run>();
    run->SetHashCode(key);
    return run;
}

TEST(TreeRunCollection, KeepsEntriesInOrderAndFindsTheOneBefore)
{
    document::TreeRunCollection runs;
    document::TreeRun* a = runs.AddNew(RunWithKey(QStringLiteral("1")), QStringLiteral("1:RUNMAIN"));
    document::TreeRun* b = runs.AddNew(RunWithKey(QStringLiteral("2")), QStringLiteral("2:RUNMAIN:RUN"));
    EXPECT_EQ(b->LastSelectedNode(), QStringLiteral("2:RUNMAIN:RUN"));
    EXPECT_EQ(runs.GetPrevious(a), nullptr);
    EXPECT_EQ(runs.GetPrevious(b), a);
    EXPECT_TRUE(runs.Exists(QStringLiteral("2")));
    // Keys are compared whole: "2" is present, but "20", which merely starts with it, is not.
    EXPECT_FALSE(runs.Exists(QStringLiteral("20")));
    EXPECT_THROW(runs.Item(QStringLiteral("3")), MrvnError);
    EXPECT_THROW(runs.AddNew(RunWithKey(QStringLiteral("1")), QString()), MrvnError) << "one entry per run key";
    EXPECT_TRUE(runs.Contains(a));
    runs.Remove(QStringLiteral("1"));
    EXPECT_EQ(runs.Count(), 1);
    // With the first entry gone, b has moved to the front and has no predecessor; its pointer must
    // survive the removal of another entry.
    EXPECT_EQ(runs.GetPrevious(b), nullptr);
}

TEST(HtmlElements, HidesAndFillsElementsByIdWithTheirNestedContent)
{
    // The page mixes single and double quotes, nests elements of the same tag, and ends with an
    // element that has no closing tag, so a search for the next closing tag would cut in the wrong
    // place.
    const QString page = QStringLiteral(
        "<div id='outer'><div>inner <div id='deep'>x</div></div><p id=\"NCs1\">a</p><p id='NCs'>b</p></div>"
        "<table><tr id='row'><td><table><tr><td>nested</td></tr></table></td></tr><tr id='keep'><td>k</td></tr></table>"
        "<span id='warn'>old</span><br id='solo'/>");
    // Each row gives the id to hide, text that must vanish with it and text that must stay. Hiding
    // "outer" has to run to its own closing tag, past two inner ones, and stop before the table.
    const struct {
        const char* Hide;
        const char* Gone;
        const char* Kept;
    } cases[] = {
        {"deep", ">x<", "inner"},       {"NCs", ">b<", ">a<"}, // "NCs" is not "NCs1"
        {"row", "nested", "id='keep'"}, // a nested table of the same tag stays inside the removed row
        {"outer", "inner", "<table>"},  {"solo", "<br", "old"},
    };
    for (const auto& c : cases) {
        // Hide changes the document, so each case starts from a fresh copy of the page.
        document::HtmlElements html(page);
        EXPECT_TRUE(html.Hide(QLatin1String(c.Hide))) << c.Hide;
        EXPECT_FALSE(html.Html().contains(QLatin1String(c.Gone))) << c.Hide;
        EXPECT_TRUE(html.Html().contains(QLatin1String(c.Kept))) << c.Hide;
        // Hiding takes the element out of the markup, so its id can no longer be found.
        EXPECT_FALSE(html.Contains(QLatin1String(c.Hide)));
    }
    document::HtmlElements html(page);
    EXPECT_FALSE(html.Hide(QStringLiteral("absent")));
    // The new content is treated as text, not markup: the old words are replaced, and the angle
    // brackets and the ampersand come out as entities.
    EXPECT_TRUE(html.SetInnerText(QStringLiteral("warn"), QStringLiteral("<b>&")));
    EXPECT_TRUE(html.Html().contains(QStringLiteral("<span id='warn'>&lt;b&gt;&amp;</span>")));
}

} // namespace
