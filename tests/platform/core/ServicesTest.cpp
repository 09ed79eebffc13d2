/*
 * Exercises three small core services on their own: a keyed store of runs, the ordering of column
 * numbers, and the reporting of errors. The tests share no state, each one builds its own objects.
 * The error test puts lambdas in the place of the log and message sinks and compares the text they
 * caught, so the wording of a report is fixed here too.
 */
#include "interfaces/MrvnError.h"
#include "platform/core/ColumnSelection.h"
#include "platform/core/ErrorHandler.h"
#include "platform/core/Run.h"
#include "platform/core/RunTreeStore.h"

#include <gtest/gtest.h>

TEST(RunTreeStore, KeysAreUniqueAndPositionsOneBased)
{
    core::RunTreeStore store;
    auto a = std::make_shared<core::Run>();
    auto b = std::make_shared<core::Run>();
    EXPECT_EQ(store.Add(a, "100"), a);
    EXPECT_EQ(store.Add(b, "100"), a); // the key is taken: the stored run wins
    EXPECT_EQ(store.Add(b, "200"), b);
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.ItemAt(2), b);
    EXPECT_THROW(store.ItemAt(3), MrvnError);
    // Remove tells whether the key was there. Positions close up behind it: b moves from position
    // 2 to position 1.
    EXPECT_TRUE(store.Remove("100"));
    EXPECT_FALSE(store.Remove("100"));
    EXPECT_EQ(store.ItemAt(1), b);
    EXPECT_EQ(store.Item("100"), nullptr);
}

TEST(ColumnSelection, ArrangeOrdersAndDropsDuplicates)
{
    const struct {
        std::vector<long> given;
        std::vector<long> arranged;
    } cases[] = {
        {{3, 1, 3, 0}, {0, 1, 3}},
        {{}, {}},
        {{2003, 2001, 2003}, {2001, 2003}}, // function ids of user functions
        {{5, 5, 5}, {5}},
        {{1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::ColumnSelection::Arrange(c.given), c.arranged);
    core::ColumnSelection selection;
    EXPECT_EQ(selection.SelectPair(2, 5).First(), 2);
    EXPECT_EQ(selection.SelectPair(2, 5).Second(), 5);
}

TEST(ErrorHandler, ReportsNumberSourceAndDescription)
{
    core::ErrorHandler handler;
    QString logged, shown;
    handler.SetLogSink([&](const QString& t) { logged = t; });
    handler.SetMessageSink([&](const QString& t) { shown = t; });
    bool keep = true;
    handler.HandleError(MrvnError(31000, "ctlFunctionList", "Function not found."), "Varnholt_ctlData_Init", 0, keep);
    // keep starts as true, so the false must come from the call, which takes it by reference.
    EXPECT_FALSE(keep);
    EXPECT_EQ(logged, "Error 31000 in Varnholt_ctlData_Init: Function not found.");
    EXPECT_EQ(shown, logged);
    // Still holds the first report; left alone, it would make the emptiness check below fail.
    shown.clear();
    handler.HandleError(std::runtime_error("boom"), "src", 1, keep);
    EXPECT_EQ(logged, "Error in src: boom");
    EXPECT_TRUE(shown.isEmpty()); // quiet report: log only
}
