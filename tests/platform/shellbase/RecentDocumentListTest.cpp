/*
 * Checks a list of recently used documents that keeps its entries in a settings store between two
 * objects of the same name. The fixture points the store at a temporary folder, so the user's own
 * settings are not touched. Adding puts an entry in front, and the tests read the order back
 * through Reset and NextItem or as HTML links.
 */
#include "platform/shellbase/RecentDocumentList.h"

#include "platform/shellbase/SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct RecentFixture : ::testing::Test {
    QTemporaryDir dir;
    // The root is static and shared by all lists, so TearDown replaces it before the temporary
    // folder disappears.
    void SetUp() override { shellbase::SettingsStore::SetRoot(dir.path()); }
    void TearDown() override { shellbase::SettingsStore::SetRoot(QString()); }

    static QStringList Paths(IMRUList& list)
    {
        QStringList paths;
        QString name, path;
        QVariant extra;
        // The reading position lives in the list itself, so it must go back to the start before
        // each full pass.
        list.Reset();
        while (list.NextItem(name, path, extra))
            paths << path;
        return paths;
    }
};

TEST_F(RecentFixture, NewestFirstWithoutDuplicatesWithinCapacity)
{
    shellbase::RecentDocumentList list("Test App");
    list.SetCapacity(3);
    list.Add("a.gep", "/r/a.gep", 1);
    list.Add("b.gep", "/r/b.gep");
    list.Add("c.gep", "/r/c.gep");
    EXPECT_EQ(Paths(list), (QStringList{"/r/c.gep", "/r/b.gep", "/r/a.gep"}));

    list.Add("a.gep", "/r/a.gep"); // moves to the front, keeps its extra
    list.Add("d.gep", "/r/d.gep"); // the oldest (b) drops out
    // From c, b, a the first call gives a, c, b. Adding d would make four entries, so with a
    // capacity of 3 the last one, b, is cut.
    EXPECT_EQ(Paths(list), (QStringList{"/r/d.gep", "/r/a.gep", "/r/c.gep"}));
    QString name, path;
    QVariant extra;
    list.Reset();
    list.NextItem(name, path, extra);
    list.NextItem(name, path, extra);
    EXPECT_EQ(extra.toInt(), 1);

    // Paths are compared exactly.
    list.Add("A.gep", "/r/A.gep");
    EXPECT_EQ(Paths(list).size(), 3);
    EXPECT_EQ(Paths(list).front(), "/r/A.gep");
}

TEST_F(RecentFixture, KeepsItselfBetweenRuns)
{
    {
        shellbase::RecentDocumentList list("Test App");
        list.SetCapacity(8);
        list.Add("one", "/r/1.gep");
        list.Add("two", "/r/2.gep");
        list.Remove("/r/1.gep");
        list.Add("three", "/r/3.gep", 4);
    }
    // The first list is already destroyed here, so these entries can come only from the store.
    shellbase::RecentDocumentList again("Test App");
    EXPECT_EQ(Paths(again), (QStringList{"/r/3.gep", "/r/2.gep"}));
    EXPECT_EQ(again.Html(), "<a href='#MRU#/r/3.gep'>three</a><br><a href='#MRU#/r/2.gep'>two</a><br>");
}

TEST_F(RecentFixture, HtmlEscapesQuotesAndMarkup)
{
    shellbase::RecentDocumentList list("Test App");
    list.Add("it's <b>", "/r/it's.gep");
    // The quote is escaped in the link as well as in the text, because the href value is itself
    // enclosed in single quotes and would otherwise end at "it".
    EXPECT_EQ(list.Html(), "<a href='#MRU#/r/it&#39;s.gep'>it&#39;s &lt;b&gt;</a><br>");
    shellbase::RecentDocumentList empty("Other App");
    EXPECT_EQ(empty.Html(), "");
    QString name, path;
    QVariant extra;
    empty.Reset();
    EXPECT_FALSE(empty.NextItem(name, path, extra));
}

} // namespace
