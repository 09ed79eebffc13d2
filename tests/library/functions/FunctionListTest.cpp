/*
 * Checks the list in which a user picks functions and gives them weights. The list keeps a table
 * of 501 slots and, apart from it, the rows shown under the current choice; most tests load slots
 * through SetValue, act on rows and then read both back. Before a change the list asks its host,
 * which may refuse, and afterwards it reports what happened. A recorder plays the host: it logs
 * the events in order and gives the answers each test has set up.
 */
#include "FunctionsFixtures.h"
#include "support/ErrorNumber.h"
#include <QFile>

#include "library/functions/FunctionList.h"
#include "interfaces/KeyedTextCollection.h"
#include "platform/core/FunctionSet.h"
#include "tests/support/MissingSamples.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

#include <deque>

using namespace functions;
using functionstest::Item;

namespace {

// Records every event and answers from scripted values.
class Recorder final : public IFunctionListEvents {
public:
    // Without an OnAdd the item and the cancel value go back as they came, so an add is neither
    // filled in nor refused.
    void AddItem(FunctionList&, FunctionItem& item, long& cancel) override
    {
        Events << "AddItem";
        if (OnAdd)
            OnAdd(item, cancel);
    }
    void EditItem(FunctionList&, FunctionItem&, long& cancel) override
    {
        Events << "EditItem";
        cancel = EditAnswer;
    }
    void DeleteItem(FunctionList&, const FunctionItem& item) override { Events << "DeleteItem:" + item.name; }
    void BeforeItemRemoval(FunctionList&, long index, bool last, long& cancel) override
    {
        // The flag is written as 0 or 1, so "BeforeItemRemoval:2003:0" means index 2003 and not
        // the last one.
        Events << QStringLiteral("BeforeItemRemoval:%1:%2").arg(index).arg(last);
        cancel = RemovalAnswer;
    }
    void BeforeItemUncheck(FunctionList&, long index, long& cancel) override
    {
        Events << QStringLiteral("BeforeItemUncheck:%1").arg(index);
        cancel = UncheckAnswer;
    }
    void BeforeItemCheck(FunctionList&, FunctionItem& item, long& cancel) override
    {
        Events << "BeforeItemCheck:" + item.name;
        // Each question takes one answer from the queue. Once the queue is empty, cancel keeps the
        // value the list passed in.
        if (!CheckAnswers.empty()) {
            cancel = CheckAnswers.front();
            CheckAnswers.pop_front();
        }
    }
    void BeforeLabelEdit(FunctionList&, long& answer, long weight) override
    {
        Events << QStringLiteral("BeforeLabelEdit:%1").arg(weight);
        answer = LabelAnswer;
    }
    void AfterLabelEdit(FunctionList&, const FunctionItem& item) override
    {
        Events << QStringLiteral("AfterLabelEdit:%1").arg(item.weight);
    }
    void Change(FunctionList&) override { Events << "Change"; }
    void ItemChecked(FunctionList&, const FunctionItem&) override { Events << "ItemChecked"; }
    void ItemUnchecked(FunctionList&, const FunctionItem&) override { Events << "ItemUnchecked"; }
    // This call and BeforeAddWeight are not logged, so tests that compare the whole event list do
    // not see them.
    IModelHistory* GetAllModels(FunctionList&) override { return History; }
    void BeforeAddWeight(FunctionList&, long& cancel) override { cancel = AddWeightAnswer; }
    void SelectorValueChanged(FunctionList&) override { Events << "SelectorValueChanged"; }

    int Count(const QString& event) const { return static_cast<int>(Events.count(event)); }

    QStringList Events;
    std::function<void(FunctionItem&, long&)> OnAdd;
    std::deque<long> CheckAnswers;
    long UncheckAnswer = 0;
    long RemovalAnswer = 0;
    long EditAnswer = 0;
    long LabelAnswer = 0;
    long AddWeightAnswer = 0;
    IModelHistory* History = nullptr;
};

// The list's widget as the tests see it: it keeps what it was told.
struct MessageView final : IFunctionListView {
    void ViewChanged() override {}
    void Inform(const QString& text) override { Messages << text; }
    QStringList Messages;
};

class FunctionListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The host and the view are attached before a test calls Init, so nothing reported while
        // loading is lost.
        list.SetEvents(&events);
        list.TemplatesPath = functionstest::TemplatesFile();
        list.SetView(&view);
    }

    // A UDF list holding the given user functions, shown under "All".
    void LoadUdfs(const std::vector<FunctionItem>& items)
    {
        // Init empties the table, which matters because SetValue appends user functions: a second
        // load would otherwise add to the first. The events are cleared last, so a test sees only
        // those it causes.
        list.Init(UdfList);
        list.SetValue(core::FunctionSet::WriteItems(items, "UDFs", "itm"));
        events.Events.clear();
    }

    void LoadBuiltIns()
    {
        list.Init(BuiltInList, "DDFs", true, true, true);
        // The first Init of a list fills the slots but not the rows, so the rows need this call.
        list.Refresh();
        events.Events.clear();
    }

    FunctionList list;
    Recorder events;
    MessageView view;
    QStringList& messages = view.Messages;
};

// Udfs(2) gives the indexes 2000 and 2001 with the names "Static UDF0" and "Static UDF1". These
// are the numbers the list itself would hand out, so loading them changes no name.
std::vector<FunctionItem> Udfs(int n, bool selected = false, long weight = 0)
{
    std::vector<FunctionItem> items;
    for (int i = 0; i < n; ++i)
        items.push_back(Item(2000 + i, QStringLiteral("Static UDF%1").arg(i), 0, StaticUdf, selected, weight));
    return items;
}

QStringList ShowTexts(const FunctionList& list)
{
    QStringList texts;
    for (const auto& entry : list.ShowEntries())
        texts << entry.Text;
    return texts;
}

// Gives the names of the rows now shown, in display order. Functions that the current choice hides
// are still in their slots but do not appear here.
QStringList Names(const FunctionList& list)
{
    QStringList names;
    for (const auto& row : list.Rows())
        names << row.name;
    return names;
}

} // namespace

TEST_F(FunctionListTest, AStaticUdfListStartsEmptyWithThreeShowChoices)
{
    list.Init(UdfList);
    EXPECT_EQ(ShowTexts(list), (QStringList{"All", "Selected Only", "Search"}));
    EXPECT_EQ(list.Functions(), 0);
    EXPECT_EQ(list.SelectedCount(), 0);
    EXPECT_EQ(list.TotalWeight(), 0);
    EXPECT_EQ(list.NextDFSymbolNumber(), 0);
    // Free slots hold index 0, so the built-in numbering starts at 1.
    EXPECT_EQ(list.NextIndex(DynamicUdf), 1000);
    EXPECT_EQ(list.NextIndex(StaticUdf), 2000);
    EXPECT_EQ(list.NextIndex(BuiltInFunction), 1);
    // The whole table comes back, free slots included, although Functions() is 0.
    EXPECT_EQ(list.GetFunctions().size(), 501u);
}

TEST_F(FunctionListTest, ShowChoicesFollowTheKindOfList)
{
    list.Init(BuiltInList, "DDFs", true, true, true);
    EXPECT_EQ(ShowTexts(list),
              (QStringList{"All", "Selected Only", "Active Model Functions", "History Functions", "Not in Use",
                           "Search", "Classification Default", "Logistic Regression Default", "Regression Default",
                           "Time Series Default", "Arity 1 Only", "Arity 2 Only", "Arity 3 Only", "Arity 4 Only",
                           "DDFs Only"}));
    list.Init(LogicList, "DDFs", true, true, false);
    // A logic list has one "Default" where the other has four defaults, which agrees with 12
    // entries against 15.
    EXPECT_EQ(list.ShowEntries().size(), 12u);
    EXPECT_EQ(ShowTexts(list)[6], "Default");
    // The natives of logic synthesis are the Boolean ones.
    EXPECT_NO_THROW(list.FindBySymbol("And"));
    // A symbol that no slot holds raises error 31000 instead of returning a slot number.
    EXPECT_EQ(ErrorNumberOf([&] { list.FindBySymbol("Sqrt"); }), 31000);
}

// One counter numbers static and dynamic functions together in slot order, while indexes count
// separately for each kind. x, y and z become UDF0, DDF1 and UDF2, but their indexes are 2000,
// 1000 and 2001. The built-in in slot 1 uses up no number and keeps its index 5.
TEST_F(FunctionListTest, UserFunctionsAreRenumberedInSlotOrderWithOneCounter)
{
    list.Init(UdfList);
    std::vector<FunctionItem> items{Item(2007, "x", 0, StaticUdf), Item(5, "Plus", 2), Item(1009, "y", 2, DynamicUdf),
                                    Item(2003, "z", 0, StaticUdf)};
    list.SetValue(core::FunctionSet::WriteItems(items, "UDFs", "itm"));
    const struct {
        int Slot;
        const char* Name;
        const char* Symbol;
        long Index;
    } expected[] = {{0, "Static UDF0", "UDF0", 2000},
                    {1, "Plus", "Plus", 5},
                    {2, "Dynamic UDF1", "DDF1", 1000},
                    {3, "Static UDF2", "UDF2", 2001}};
    for (const auto& e : expected) {
        EXPECT_EQ(list.Slot(e.Slot).name, e.Name);
        EXPECT_EQ(list.Slot(e.Slot).symbol, e.Symbol);
        EXPECT_EQ(list.Slot(e.Slot).index, e.Index);
    }
}

TEST_F(FunctionListTest, AddDdfTakesTheNextNumberAndRaisesOneChange)
{
    LoadBuiltIns();
    list.AddDDF(true, 1, 2, "(x0, x1)", "first", "return x0;");
    list.AddDDF(true, 1, 2, "(x0, x1)", "second", "return x1;");
    events.Events.clear();
    // The numbers 0 and 1 are taken, so this one becomes DDF2 with index 1000 + 2. The events were
    // cleared just before, so the single Change belongs to this call.
    list.AddDDF(false, 0, 3, "(x0, x1, x2)", "third", "return x2;");
    const int slot = list.FindBySymbol("DDF2");
    EXPECT_EQ(list.Slot(slot).name, "Dynamic UDF2");
    EXPECT_EQ(list.Slot(slot).index, 1002);
    EXPECT_TRUE(list.Slot(slot).editable);
    EXPECT_EQ(events.Count("Change"), 1);
}

TEST_F(FunctionListTest, RemovingAFunctionClosesTheGap)
{
    LoadUdfs(Udfs(10));
    // Removal works on the clicked row. Row 3 holds index 2003, and the later functions move down
    // one slot and are renumbered, so the old UDF4 is UDF3 afterwards.
    list.ClickRow(3);
    events.Events.clear();
    list.RemoveSelected();
    EXPECT_EQ(events.Events.first(), "BeforeItemRemoval:2003:0");
    // DeleteItem carries the name from before the renumbering.
    EXPECT_TRUE(events.Events.contains("DeleteItem:Static UDF3"));
    EXPECT_EQ(list.Functions(), 9);
    EXPECT_TRUE(list.Slot(9).name.isEmpty());
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(list.Slot(s).name, QStringLiteral("Static UDF%1").arg(s));
    // The last one is reported as last.
    list.ClickRow(8);
    events.Events.clear();
    // A nonzero answer refuses: the question is the only event, and all nine functions stay.
    events.RemovalAnswer = 2;
    list.RemoveSelected();
    EXPECT_EQ(events.Events, (QStringList{"BeforeItemRemoval:2008:1"}));
    EXPECT_EQ(list.Functions(), 9);
}

TEST_F(FunctionListTest, RemovingAtTheEndOfAFullTableLosesOnlyThatFunction)
{
    // With all 501 slots filled there is no free slot behind the last one. Index 2500 is the last
    // slot itself, and 2499 is the one before it, whose gap the last function has to fill.
    for (const long index : {2500L, 2499L}) {
        LoadUdfs(Udfs(501));
        ASSERT_EQ(list.Functions(), 501);
        // DeleteSlot is given the function's index and not its slot number. Renumbering is a
        // separate call, so it has to follow.
        list.DeleteSlot(index);
        list.RenumberUserFunctions();
        EXPECT_EQ(list.Functions(), 500) << index;
        EXPECT_TRUE(list.Slot(500).name.isEmpty()) << index;
        EXPECT_EQ(list.Slot(499).name, "Static UDF499") << index;
    }
}

// The pattern may match anywhere in the name, without regard to case. * stands for any text, ? for
// one character, # for one digit, and brackets for a set, negated by !. A bracket that is never
// closed and the other signs stand for themselves, so "." finds only names with a dot in them.
TEST_F(FunctionListTest, SearchTreatsOnlyTheDocumentedCharactersAsWildcards)
{
    const struct {
        const char* Search;
        const char* Name;
        bool Match;
    } cases[] = {
        {"di", "Division", true},
        {"dx", "Division", false},
        {"iv", "Division", true},
        {"D?v", "Division", true},
        {"D??v", "Division", false},
        {"x#", "x2", true},
        {"x#", "xa", false},
        {"[AM]ult", "Multiplication", true},
        {"[!M]ult", "Multiplication", false},
        {"a-b", "a-b", true},
        {"a-b", "acb", false},
        {".", "Division", false},
        {".", "a.b", true},
        {"(", "f(x)", true},
        {"[", "a[b", true},
        {"[b", "a[b", true},
        {"\\", "a\\b", true},
        {"^", "Division", false},
        {"$", "a$", true},
        {"x+", "xxx", false},
        {"", "anything", true},
        {"*", "anything", true},
        {"[a-c]", "B", true},
        {"[a-c]", "D", false},
    };
    // The name is the first argument and the pattern the second, the reverse of the table's
    // columns.
    for (const auto& c : cases)
        EXPECT_EQ(FunctionList::MatchesSearch(QString::fromUtf8(c.Name), QString::fromUtf8(c.Search)), c.Match)
            << c.Search << " / " << c.Name;
}

TEST_F(FunctionListTest, TheSearchChoiceWaitsForTheSearchToBeApplied)
{
    LoadBuiltIns();
    const int all = list.Count();
    // The position of the Search entry depends on the kind of list: 5 here, 2 in a list of user
    // functions. The assertion below guards the number.
    const int search = 5;
    ASSERT_EQ(list.ShowEntries()[search].Code, ShowSearch);
    // Choosing the entry only opens the search box; the rows stay until Search is called.
    list.SelectShow(search);
    EXPECT_TRUE(list.SearchEnabled());
    EXPECT_EQ(list.Count(), all);
    list.SetSearchText("sin");
    list.Search();
    EXPECT_TRUE(Names(list).contains("Sine"));
    EXPECT_FALSE(Names(list).contains("Addition"));
    // Enter in an empty box does nothing; the button with an empty box refills.
    list.SetSearchText("");
    list.SearchEnter();
    EXPECT_FALSE(Names(list).contains("Addition"));
    list.Search();
    EXPECT_EQ(list.Count(), all);
}

TEST_F(FunctionListTest, TheFirstInitLeavesTheRowsToTheHost)
{
    list.Init(BuiltInList, "DDFs", true, true, true);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_GT(list.Functions(), 60);
    // A repeated Init fills the rows itself, one for each function under "All".
    list.Init(BuiltInList, "DDFs", true, true, true);
    EXPECT_EQ(list.Count(), list.Functions());
}

TEST_F(FunctionListTest, NoShowEntryShowsNothing)
{
    LoadBuiltIns();
    list.SelectShow(-1);
    EXPECT_EQ(list.GetShowChoice(), ShowNone);
    EXPECT_EQ(list.Count(), 0);
}

// "Not in Use" compares the selected functions with those the host's models use. With no history
// there is nothing to exclude, so both appear. Once a model uses index 3, Division drops out, and
// it is what the history choice then shows.
TEST_F(FunctionListTest, NotInUseWithoutHistoryShowsEverySelectedFunction)
{
    LoadBuiltIns();
    list.SetValue(
        "<Dynamic><item index=\"0\" name=\"Addition\" arity=\"2\" selected=\"1\" editable=\"0\" shortdef=\"\" "
        "symbol=\"+\" weight=\"3\" itemtype=\"0\" paramlst=\"\"/><item index=\"3\" name=\"Division\" "
        "arity=\"2\" selected=\"1\" editable=\"0\" shortdef=\"\" symbol=\"/\" weight=\"1\" itemtype=\"0\" "
        "paramlst=\"\"/></Dynamic>");
    list.SelectShow(4);
    ASSERT_EQ(list.GetShowChoice(), ShowNotInUse);
    EXPECT_EQ(Names(list), (QStringList{"Addition", "Division"}));

    functionstest::FunctionsRun run;
    run.AddUsingModel({3});
    events.History = run.History.get();
    // The history is asked of the host again on a refill, so the new pointer takes effect here.
    list.Refresh();
    EXPECT_EQ(Names(list), (QStringList{"Addition"}));
    list.SelectShow(3);
    EXPECT_EQ(Names(list), (QStringList{"Division"}));
}

TEST_F(FunctionListTest, DefaultChoicesListTheNamesOfTheDefaultRuns)
{
    LoadBuiltIns();
    // A folder that does not exist gives an empty list and no error.
    list.TemplatesFolder = QStringLiteral("/nonexistent");
    list.SelectShow(6);
    ASSERT_EQ(list.GetShowChoice(), ShowClassificationDefault);
    EXPECT_EQ(list.Count(), 0);
    // With MRVN_BIN_DIR unset the folder becomes "/templates"; the file check below then decides
    // whether the rest can be tested.
    list.TemplatesFolder = qEnvironmentVariable("MRVN_BIN_DIR") + QStringLiteral("/templates");
    if (!QFile::exists(list.TemplatesFolder + "/FF_1_3.db"))
        MRVN_RUNS_NOT_BUILT("the default runs");
    list.SelectShow(8);
    ASSERT_EQ(list.GetShowChoice(), ShowRegressionDefault);
    EXPECT_TRUE(Names(list).contains("Addition"));
    EXPECT_LT(list.Count(), list.Functions());
}

TEST_F(FunctionListTest, RandomKeepsToItsLimitAndNeverTakesTheFreeSlot)
{
    LoadUdfs(Udfs(3));
    std::deque<double> draws;
    list.Random = [&] {
        // An exhausted queue draws 0.0, the value that picks the first slot.
        const double r = draws.empty() ? 0.0 : draws.front();
        if (!draws.empty())
            draws.pop_front();
        return r;
    };
    // Static UDFs have arity 0: every draw fails the arity test and the last
    // one may be the free slot, which is skipped.
    list.SetSelectorFunctions(2);
    draws = std::deque<double>(5000, 0.99);
    list.RandomSelection();
    EXPECT_EQ(list.SelectedCount(), 0);
    // Change is raised even though nothing was chosen.
    EXPECT_EQ(events.Count("Change"), 1);

    LoadBuiltIns();
    list.SetSelectorMaxArity(4);
    // Zero draws: nothing chosen, still refilled and changed.
    list.SetSelectorFunctions(0);
    list.RandomSelection();
    EXPECT_EQ(list.SelectedCount(), 0);
    EXPECT_EQ(events.Count("Change"), 1);

    // The same function twice: checked once (with the event), then weighed.
    events.Events.clear();
    list.SetSelectorFunctions(2);
    // The first 0.0 checks Addition with weight 1 and the second raises it to 2, so the host is
    // asked once and not twice.
    draws = {0.0, 0.0};
    list.RandomSelection();
    EXPECT_EQ(list.Slot(0).weight, 2);
    EXPECT_EQ(events.Count("BeforeItemCheck:Addition"), 1);

    // A refusal stops the selection.
    events.Events.clear();
    // The first question is refused, so none of the three draws adds a function. The one still
    // selected is Addition from the step before.
    events.CheckAnswers = {1};
    list.SetSelectorFunctions(5);
    draws = {0.05, 0.1, 0.2};
    list.RandomSelection();
    EXPECT_EQ(list.SelectedCount(), 1);
    EXPECT_EQ(events.Count("Change"), 1);
}

TEST_F(FunctionListTest, RandomAtTheLimitShowsTheMessageOnceAndChangesNothing)
{
    LoadBuiltIns();
    list.SetValue(
        "<Dynamic><item index=\"0\" name=\"Addition\" arity=\"2\" selected=\"1\" editable=\"0\" shortdef=\"\" "
        "symbol=\"+\" weight=\"1024\" itemtype=\"0\" paramlst=\"\"/></Dynamic>");
    // Three functions are asked for while the total already stands at the limit of 1024, yet the
    // message must appear once and not three times.
    list.SetSelectorFunctions(3);
    list.Random = [] { return 0.5; };
    list.RandomSelection();
    EXPECT_EQ(messages, (QStringList{"You can only use up to 1024 functions."}));
    EXPECT_EQ(list.TotalWeight(), 1024);
}

TEST_F(FunctionListTest, AddWeightStopsAtTheLimitAndReduceWeightKeepsOne)
{
    LoadBuiltIns();
    list.SetValue(
        "<Dynamic><item index=\"0\" name=\"Addition\" arity=\"2\" selected=\"1\" editable=\"0\" shortdef=\"\" "
        "symbol=\"+\" weight=\"1022\" itemtype=\"0\" paramlst=\"\"/><item index=\"1\" name=\"Subtraction\" "
        "arity=\"2\" selected=\"1\" editable=\"0\" shortdef=\"\" symbol=\"-\" weight=\"1\" itemtype=\"0\" "
        "paramlst=\"\"/></Dynamic>");
    ASSERT_EQ(list.TotalWeight(), 1023);
    // The total is 1022 + 1 = 1023, so there is room for one more. Addition comes first in slot
    // order and takes it; Subtraction is left at 1, and the message is shown.
    list.AddWeight();
    EXPECT_EQ(list.Slot(0).weight, 1023);
    EXPECT_EQ(list.Slot(1).weight, 1);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(events.Count("Change"), 1);

    // Two reductions take Addition from 1023 to 1021, while Subtraction is held at 1: reducing
    // does not uncheck a function. Each call raises its own Change, which makes three with the add
    // before.
    list.ReduceWeight();
    list.ReduceWeight();
    EXPECT_EQ(list.Slot(0).weight, 1021);
    EXPECT_EQ(list.Slot(1).weight, 1);
    EXPECT_EQ(events.Count("Change"), 3);

    // The host may refuse Add Weight: nothing changes and no Change.
    events.AddWeightAnswer = 1;
    list.AddWeight();
    EXPECT_EQ(list.Slot(0).weight, 1021);
    EXPECT_EQ(events.Count("Change"), 3);
}

TEST_F(FunctionListTest, TheUdfListsOwnLimitHoldsOnItsBulkPaths)
{
    LoadUdfs(Udfs(2, true, 499));
    // The limit and its message belong to this list. Twice 499 is 998, so the first add gives 500
    // + 500 = 1000 and the second changes nothing.
    list.SetWeightLimit(1000, "UDF limit");
    list.AddWeight();
    EXPECT_EQ(list.TotalWeight(), 1000);
    list.AddWeight();
    EXPECT_EQ(list.TotalWeight(), 1000);
    EXPECT_EQ(messages.back(), "UDF limit");
}

TEST_F(FunctionListTest, WeightEdits)
{
    LoadUdfs({Item(2000, "a", 0, StaticUdf, true, 3)});
    // The rows share one function, so each starts from the weight the previous one left. A half
    // goes to the even neighbour, 3.5 to 4 and 2.5 to 2. Text that is no number, a negative number
    // and the weight already set are turned down without any event.
    const struct {
        const char* Text;
        bool Accepted;
        long Weight;
    } cases[] = {{"abc", false, 3}, {"-1", false, 3}, {"3", false, 3},
                 {"3.5", true, 4},  {"2.5", true, 2}, {"7", true, 7}};
    for (const auto& c : cases) {
        events.Events.clear();
        EXPECT_EQ(list.EditWeight(0, c.Text), c.Accepted) << c.Text;
        EXPECT_EQ(list.Slot(0).weight, c.Weight) << c.Text;
        if (!c.Accepted) {
            EXPECT_TRUE(events.Events.isEmpty()) << c.Text;
        }
    }
    // An increase refused by the host.
    events.Events.clear();
    events.LabelAnswer = 1;
    EXPECT_FALSE(list.EditWeight(0, "9"));
    EXPECT_EQ(list.Slot(0).weight, 7);
    EXPECT_EQ(events.Events, (QStringList{"BeforeLabelEdit:9"}));
    // A decrease is announced with 0 and goes through whatever the answer.
    events.Events.clear();
    EXPECT_TRUE(list.EditWeight(0, "5"));
    EXPECT_EQ(events.Events, (QStringList{"BeforeLabelEdit:0", "AfterLabelEdit:5"}));
    // 0 runs the uncheck protocol; a refusal keeps the row checked and its weight.
    events.LabelAnswer = 0;
    events.UncheckAnswer = 1;
    events.Events.clear();
    EXPECT_FALSE(list.EditWeight(0, "0"));
    EXPECT_TRUE(list.Slot(0).selected);
    EXPECT_EQ(list.Slot(0).weight, 5);
    // The shown row is kept apart from the slot, so both have to be checked after a refusal.
    EXPECT_TRUE(list.Rows()[0].selected);
}

TEST_F(FunctionListTest, ARefusedIncreaseOfAnUncheckedRowLeavesItUnchecked)
{
    LoadUdfs({Item(2000, "a", 0, StaticUdf, false, 0)});
    events.LabelAnswer = 1;
    // The refusal must hold for the weight and the check mark together, since a function with a
    // weight above 0 counts as selected.
    EXPECT_FALSE(list.EditWeight(0, "4"));
    EXPECT_FALSE(list.Slot(0).selected);
    EXPECT_EQ(list.Slot(0).weight, 0);
}

TEST_F(FunctionListTest, ClearAndSelectAllActOnTheShownFunctionsOnly)
{
    LoadUdfs({Item(2000, "a", 0, StaticUdf, true, 2), Item(2001, "b", 0, StaticUdf, true, 2),
              Item(2002, "c", 0, StaticUdf, false, 0)});
    // Entry 2 is Search in a list of user functions.
    list.SelectShow(2);
    list.SetSearchText("UDF1");
    list.Search();
    ASSERT_EQ(Names(list), (QStringList{"Static UDF1"}));
    // Only b is shown under this search, so a keeps its check mark and its weight of 2.
    list.ClearSelection();
    EXPECT_TRUE(list.Slot(0).selected);
    EXPECT_FALSE(list.Slot(1).selected);
    EXPECT_EQ(list.Slot(1).weight, 0);
    list.SetSearchText("UDF");
    list.Search();
    // "UDF" matches all three. The function already selected keeps its weight of 2, and the newly
    // selected ones start at 1.
    list.SelectAll();
    EXPECT_EQ(list.SelectedCount(), 3);
    EXPECT_EQ(list.Slot(0).weight, 2);
    EXPECT_EQ(list.Slot(2).weight, 1);
}

TEST_F(FunctionListTest, UncheckingUnderSelectedOnlyRemovesTheRowUnlessRefused)
{
    LoadUdfs(Udfs(2, true, 1));
    list.SelectShow(1);
    ASSERT_EQ(list.Count(), 2);
    // Under "Selected Only" an unchecked function would leave the list, so after a refusal the row
    // must still be there and be checked again.
    events.UncheckAnswer = 1;
    list.SetRowChecked(0, false);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Rows()[0].selected);
    // ItemUnchecked is raised even though the host refused, so it does not prove that the slot has
    // changed.
    EXPECT_EQ(events.Count("ItemUnchecked"), 1);
    events.UncheckAnswer = 0;
    list.SetRowChecked(0, false);
    // The accepted uncheck takes the row away at once, without a refill by the test.
    EXPECT_EQ(Names(list), (QStringList{"Static UDF1"}));
    EXPECT_FALSE(list.Slot(0).selected);
    EXPECT_EQ(list.Slot(0).weight, 0);
}

TEST_F(FunctionListTest, ACheckTakesTheWeightTheHostLeaves)
{
    LoadUdfs(Udfs(1));
    list.SetRowChecked(0, true);
    EXPECT_TRUE(list.Slot(0).selected);
    // The recorder leaves the item as it is, so the weight is the 1 the list proposes.
    EXPECT_EQ(list.Slot(0).weight, 1);
    EXPECT_EQ(events.Events, (QStringList{"BeforeItemCheck:Static UDF0", "ItemChecked"}));
    // Only a check takes an answer from this queue. The uncheck that follows leaves it alone, and
    // the next check uses it and is refused.
    events.CheckAnswers = {1};
    list.SetRowChecked(0, false);
    list.SetRowChecked(0, true);
    EXPECT_FALSE(list.Slot(0).selected);
}

TEST_F(FunctionListTest, CopyGivesAHeaderAndOneLinePerShownRow)
{
    list.Init(UdfList);
    EXPECT_EQ(list.CopyText(), "Weight\tName\tRepresentation\tArity\tDefinition\r\n");
    FunctionItem noDefinition = Item(2000, "a", 0, StaticUdf, true, 2);
    // With no definition the line ends after the arity, with no trailing tab, so it has one field
    // fewer than the header.
    noDefinition.shortdef.clear();
    LoadUdfs({noDefinition, Item(2001, "b", 0, StaticUdf)});
    // The weight and the new names come from the list, while "b def" is the definition as loaded:
    // renumbering leaves it alone.
    EXPECT_EQ(list.CopyText(), "Weight\tName\tRepresentation\tArity\tDefinition\r\n"
                               "2\tStatic UDF0\tUDF0\t0\r\n"
                               "0\tStatic UDF1\tUDF1\t0\tb def\r\n");
    list.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), list.CopyText());
}

TEST_F(FunctionListTest, EditAndRemoveFollowTheClickedRow)
{
    LoadBuiltIns();
    list.AddDDF(true, 1, 2, "(x0, x1)", "mine", "return x0;");
    const int builtIn = 0;
    // The added function is expected in the last row, behind the built-in ones.
    const int ddf = list.Count() - 1;
    list.ClickRow(builtIn);
    EXPECT_FALSE(list.EditEnabled());
    EXPECT_FALSE(list.RemoveEnabled());
    events.Events.clear();
    // A double click must respect the same rule as the disabled Edit button, so a built-in
    // function raises no EditItem.
    list.DoubleClickRow(builtIn);
    EXPECT_FALSE(events.Events.contains("EditItem"));
    list.ClickRow(ddf);
    EXPECT_TRUE(list.EditEnabled());
    list.DoubleClickRow(ddf);
    EXPECT_TRUE(events.Events.contains("EditItem"));
}

TEST_F(FunctionListTest, AddStoresTheHostsItemUnderANewIndex)
{
    LoadBuiltIns();
    // The host hands back index 0; the list replaces it with the next free one for this kind,
    // 1000, and sets the name to match.
    events.OnAdd = [](FunctionItem& item, long&) { item = Item(0, "DDF0", 2, DynamicUdf, true, 1); };
    list.AddCustomFunction();
    const int slot = list.FindBySymbol("DDF0");
    EXPECT_EQ(list.Slot(slot).index, 1000);
    EXPECT_EQ(list.Slot(slot).name, "Dynamic UDF0");
    EXPECT_EQ(list.Status(), StatusIdle);
    // With cancel set, the item is dropped and the number of functions stays as it was.
    events.OnAdd = [](FunctionItem&, long& cancel) { cancel = 1; };
    const long before = list.Functions();
    list.AddCustomFunction();
    EXPECT_EQ(list.Functions(), before);
}

TEST_F(FunctionListTest, ValueAppendsUdfsAndSelectsKnownBuiltIns)
{
    const QString udfs = core::FunctionSet::WriteItems(Udfs(2), "UDFs", "itm");
    list.Init(UdfList);
    list.SetValue(udfs);
    // The same text a second time is appended and not merged: 2 + 2 = 4.
    list.SetValue(udfs);
    EXPECT_EQ(list.Functions(), 4);

    LoadBuiltIns();
    const long natives = list.Functions();
    // For a built-in function the text only sets the choice. The name "x" is ignored, and the
    // weight of 5 selects Division although the text says selected="0". The user function is not
    // known yet, so it is added as a new one, unselected because its weight is 0.
    list.SetValue(
        "<Dynamic><item index=\"3\" name=\"x\" arity=\"2\" selected=\"0\" editable=\"0\" shortdef=\"\" "
        "symbol=\"/\" weight=\"5\" itemtype=\"0\" paramlst=\"\"/><item index=\"1000\" name=\"Dynamic UDF0\" "
        "arity=\"3\" selected=\"0\" editable=\"1\" shortdef=\"s\" symbol=\"DDF0\" weight=\"0\" itemtype=\"1\" "
        "paramlst=\"(x0, x1, x2)\">return x0;</item></Dynamic>");
    const int division = list.FindBySymbol("/");
    EXPECT_EQ(list.Slot(division).name, "Division");
    EXPECT_TRUE(list.Slot(division).selected);
    EXPECT_EQ(list.Slot(division).weight, 5);
    EXPECT_EQ(list.Functions(), natives + 1);
    const FunctionItem& ddf = list.Slot(list.FindBySymbol("DDF0"));
    EXPECT_EQ(ddf.arity, 3);
    EXPECT_FALSE(ddf.selected);
    EXPECT_EQ(ddf.definition, "return x0;");
    // Malformed text changes nothing.
    list.SetValue("<Dynamic><item");
    EXPECT_EQ(list.Functions(), natives + 1);
}

TEST_F(FunctionListTest, UpdateListSkipsWhatUpdateNativeListApplies)
{
    LoadBuiltIns();
    list.AddDDF(false, 0, 2, "(x0, x1)", "d", "return x0;");
    list.SetValue(
        "<Dynamic><item index=\"0\" name=\"Addition\" arity=\"2\" selected=\"1\" editable=\"0\" shortdef=\"\" "
        "symbol=\"+\" weight=\"4\" itemtype=\"0\" paramlst=\"\"/></Dynamic>");
    const QString text =
        "<Dynamic><item index=\"0\" name=\"Addition\" arity=\"2\" selected=\"1\" editable=\"0\" "
        "shortdef=\"\" symbol=\"+\" weight=\"9\" itemtype=\"0\" paramlst=\"\"/><item index=\"1000\" "
        "name=\"Dynamic UDF0\" arity=\"2\" selected=\"1\" editable=\"1\" shortdef=\"\" symbol=\"DDF0\" "
        "weight=\"6\" itemtype=\"1\" paramlst=\"\"/><item index=\"1\" name=\"Subtraction\" arity=\"2\" "
        "selected=\"1\" editable=\"0\" shortdef=\"\" symbol=\"-\" weight=\"0\" itemtype=\"0\" "
        "paramlst=\"\"/></Dynamic>";
    // UpdateList leaves Addition at 4, although the text says 9, and does not touch the user
    // function; Subtraction, which was not selected, becomes selected.
    list.UpdateList(text);
    EXPECT_EQ(list.Slot(0).weight, 4);
    EXPECT_FALSE(list.Slot(list.FindBySymbol("DDF0")).selected);
    EXPECT_TRUE(list.Slot(1).selected);
    // A shown row whose weight was 0 reads 1 until the next refill.
    EXPECT_EQ(list.Rows()[1].weight, 1);
    // The same text now goes through in full: Addition gets 9 and the user function is selected.
    list.UpdateNativeList(text);
    EXPECT_EQ(list.Slot(0).weight, 9);
    EXPECT_TRUE(list.Slot(list.FindBySymbol("DDF0")).selected);
    // A symbol the list does not hold is an error here and is not skipped.
    EXPECT_EQ(ErrorNumberOf([&] {
                  list.UpdateNativeList(
                      "<Dynamic><item index=\"77\" name=\"?\" arity=\"2\" selected=\"1\" editable=\"0\" "
                      "shortdef=\"\" symbol=\"Nope\" weight=\"1\" itemtype=\"0\" paramlst=\"\"/></Dynamic>");
              }),
              31000);
}

TEST_F(FunctionListTest, SelectorValuesAreClampedAndTheMissingValueIsIgnored)
{
    list.Init(UdfList);
    list.SetSelectorMaxArity(3);
    // This number stands for a missing value and leaves the 3 in place; it is not clamped to 0.
    list.SetSelectorMaxArity(-999999);
    EXPECT_EQ(list.SelectorMaxArity(), 3);
    list.SetSelectorMaxArity(99);
    EXPECT_EQ(list.SelectorMaxArity(), list.SelectorMaximum(1));
    // An emptied box reads back as "0".
    list.SetSelectorText(0, "");
    EXPECT_EQ(list.SelectorText(0), "0");
}

TEST_F(FunctionListTest, TheSelectorUpDownsStepBetweenZeroAndTheirMaximum)
{
    list.Init(BuiltInList, "DDFs", true, true, true);
    // The maxima are taken from the list and not written as numbers, because settings can change
    // them.
    const long functionsMax = list.SelectorMaximum(0);
    const long arityMax = list.SelectorMaximum(1);
    ASSERT_GT(arityMax, 1);
    const struct {
        int Box;
        QString Start;
        int Delta;
        QString Expected;
    } cases[] = {
        {1, QString::number(arityMax - 1), 1, QString::number(arityMax)},
        {1, QString::number(arityMax), 1, QString::number(arityMax)},
        {1, QStringLiteral("1"), -1, QStringLiteral("0")},
        {1, QStringLiteral("0"), -1, QStringLiteral("0")},
        {0, QStringLiteral("18"), -1, QStringLiteral("17")},
        {0, QStringLiteral("18"), 1, QStringLiteral("19")},
        {0, QString::number(functionsMax), 1, QString::number(functionsMax)},
        // An emptied box counts as 0.
        {0, QString(), 1, QStringLiteral("1")},
    };
    for (const auto& c : cases) {
        list.SetSelectorText(c.Box, c.Start);
        // Setting the start text may itself count as a change, so the events are cleared before
        // the step.
        events.Events.clear();
        list.StepSelector(c.Box, c.Delta);
        EXPECT_EQ(list.SelectorText(c.Box), c.Expected) << c.Box << " " << c.Start.toStdString() << " " << c.Delta;
        // A step that changes the number is a change of the box.
        EXPECT_EQ(events.Count("SelectorValueChanged"), list.SelectorText(c.Box) != c.Start ? 1 : 0)
            << c.Box << " " << c.Start.toStdString() << " " << c.Delta;
    }
}

// The list's six settings are read in their order; a missing key ends the
// reading there, the keys after it keep their values, and the next set-up
// reads again. Once all were read they are not read again.
TEST_F(FunctionListTest, SettingsAreReadInOrderUntilAKeyIsMissing)
{
    // A list of its own is used, so its design values can be noted before any settings are read.
    FunctionList fresh;
    const QString designArity = fresh.SelectorText(1);
    const long designMaximum = fresh.SelectorMaximum(0);
    KeyedTextCollection partial;
    partial.Add(QStringLiteral("Functions.Checked.Forecolor"), QStringLiteral("255"));
    partial.Add(QStringLiteral("Functions.UnChecked.Forecolor"), QStringLiteral("65280"));
    partial.Add(QStringLiteral("Functions.NumberOfFunctions.Default"), QStringLiteral("7"));
    // This key is present but comes after Functions.MaxArity.Default in the order of reading. That
    // one is missing, so this value must not be applied.
    partial.Add(QStringLiteral("Functions.Random.Functions.Max"), QStringLiteral("50"));
    fresh.LoadSettings(&partial);
    EXPECT_EQ(fresh.CheckedColour(), 255u);
    EXPECT_EQ(fresh.UncheckedColour(), 65280u);
    EXPECT_EQ(fresh.SelectorText(0), "7");
    EXPECT_EQ(fresh.SelectorText(1), designArity) << "read past the missing key";
    EXPECT_EQ(fresh.SelectorMaximum(0), designMaximum) << "read past the missing key";

    KeyedTextCollection full;
    for (const auto& [key, value] : {std::pair{"Functions.Checked.Forecolor", "1"},
                                     {"Functions.UnChecked.Forecolor", "2"},
                                     {"Functions.NumberOfFunctions.Default", "30"},
                                     {"Functions.MaxArity.Default", "3"},
                                     {"Functions.Random.Functions.Max", "20"},
                                     {"Functions.Random.Arity.Max", "3"}})
        full.Add(QLatin1String(key), QLatin1String(value));
    // The first reading was incomplete, so this one starts again from the first key and replaces
    // the values already taken.
    fresh.LoadSettings(&full);
    EXPECT_EQ(fresh.CheckedColour(), 1u);
    EXPECT_EQ(fresh.SelectorMaximum(0), 20);
    EXPECT_EQ(fresh.SelectorText(0), "20") << "the default is held within its maximum";
    EXPECT_EQ(fresh.SelectorText(1), "3");
    // All six keys have been read by now, so the 255 in this collection must not replace the 1.
    fresh.LoadSettings(&partial);
    EXPECT_EQ(fresh.CheckedColour(), 1u) << "read a second time";
}

// Going idle enables Edit and Remove without a click when a list of user functions has something
// in it. An empty one and a built-in list keep Edit off.
TEST_F(FunctionListTest, StatusIdleEnablesEditOnlyOnAFilledUdfList)
{
    list.Init(UdfList);
    list.SetStatus(StatusIdle);
    EXPECT_FALSE(list.EditEnabled());
    EXPECT_FALSE(list.RemoveEnabled());
    LoadUdfs(Udfs(1));
    list.SetStatus(StatusIdle);
    EXPECT_TRUE(list.EditEnabled());
    EXPECT_TRUE(list.RemoveEnabled());
    LoadBuiltIns();
    list.SetStatus(StatusIdle);
    EXPECT_FALSE(list.EditEnabled());
    // The disabled state also switches off adding and the list itself.
    list.SetStatus(StatusDisabled);
    EXPECT_FALSE(list.AddEnabled());
    EXPECT_FALSE(list.ListEnabled());
}
