/*
 * Drives a FunctionsPresenter against an in-memory run and a scripted view, and checks what
 * reaches the run's function set and parameters, and which questions, messages and events come
 * out. A case prepares the run first, because Start hands it to InitPanel, which fills the
 * presenter's two lists from it. The case then acts through a list or the presenter itself, and
 * the outcome is read from the run and from the view's records. Those records build up over a
 * case: Start empties the raised events but leaves questions, messages and editor calls alone, so
 * cases that need a fresh count clear them.
 */
#include "FunctionsFixtures.h"

#include "library/functions/FunctionsPresenter.h"
#include "interfaces/RunParameterType.h"
#include "platform/core/runfile/keys/Functions.h"
#include "platform/core/runfile/keys/General.h"
#include "tests/support/MissingSamples.h"

#include <QFile>
#include <gtest/gtest.h>

#include <deque>

using namespace functions;
using functionstest::FunctionsRun;
using functionstest::Item;
namespace k = runfile::keys;

namespace {

// Holds one presenter, one view and a run that SetUp replaces. The presenter and view live as long
// as the fixture object, so a case that calls SetUp again gets a new run but keeps their state.
class FunctionsPresenterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The parameters go in before InitPanel runs, so a case can still remove or change one
        // between SetUp and Start.
        run = std::make_shared<FunctionsRun>();
        run->Category = 0;
        run->Params.Put(k::kUseMathFunctions, true, kParamBoolean);
        run->Params.Put(k::kUseUDFs, true, kParamBoolean);
        run->Params.Put(k::kGenes, 3LL, kParamLong);
        run->Params.Put(k::kHead, 7LL, kParamLong);
        run->Params.Put(k::kACIMaxComplexity, 3LL, kParamLong);
        presenter.MathFuncs().TemplatesPath = functionstest::TemplatesFile();
        presenter.SetView(&view);
        // Stands in for the editor dialog. It notes how it was called before deciding on the
        // outcome, so even a cancelled edit leaves its mode in editorModes.
        view.Editor = [this](long mode, FunctionItem& item, bool isNew) {
            editorModes.push_back(mode);
            editorWasNew = isNew;
            editorSawUseUdfs = presenter.UseUdfs();
            if (!editorSaves)
                return false;
            // Reached only when the edit is saved; a cancelled edit returns before the item is
            // touched. The parameter list is fixed by the mode, so it stays "(x0, x1)" even when a
            // case sets editorArity to 3.
            item.arity = editorArity;
            item.definition = QStringLiteral("return 1;");
            item.shortdef = QStringLiteral("one");
            item.paramlst =
                mode == FunctionsPresenter::DynamicUdfEditor ? QStringLiteral("(x0, x1)") : QStringLiteral("()");
            return true;
        };
    }

    // The run's set: Addition (2, weight 2), Sine (1, weight 1) and the
    // given user functions.
    void Start(const std::vector<FunctionItem>& users = {}, long tab = 0)
    {
        // The built-ins weigh 2 + 1 = 3 and the largest arity among them is 2; the weight-limit
        // and arity cases build on these numbers.
        run->Set.AddFunction(Item(0, "Addition", 2, 0, true, 2), 0);
        run->Set.AddFunction(Item(10, "Sine", 1, 0, true, 1), 0);
        for (const auto& f : users)
            run->Set.AddFunction(f, 1);
        // The set must be filled before this call. Clearing the events afterwards means later
        // counts cover only what the case itself does.
        presenter.InitPanel(run, tab);
        raised.clear();
    }

    int Raised(int event) const { return static_cast<int>(std::count(raised.begin(), raised.end(), event)); }

    // Reads the run's set, not the presenter's lists, so it shows what was really stored. The
    // items keep the set's order, which the renumbering cases rely on.
    std::vector<FunctionItem> SetItems(long type) const
    {
        std::vector<FunctionItem> items;
        for (const auto& f : run->Set.GetFunctions())
            if (f.itemtype == type)
                items.push_back(f);
        return items;
    }

    // Gives a position among the rows now shown, which is not the slot number that Slot takes.
    // Cases look the row up again before each use instead of keeping it across changes. A name
    // that is not shown gives -1.
    int RowOf(FunctionList& list, const QString& name)
    {
        for (int r = 0; r < list.Count(); ++r)
            if (list.Rows()[static_cast<std::size_t>(r)].name == name)
                return r;
        return -1;
    }

    std::shared_ptr<FunctionsRun> run;
    FunctionsPresenter presenter;
    functionstest::ScriptedFunctionsView view;
    // What the view recorded and answers, under the names the cases use.
    std::vector<int>& raised = view.Raised;
    // These references must stay declared below view, because members are initialised in
    // declaration order and they bind to view's fields.
    QStringList& questions = view.Questions;
    QStringList& messages = view.Messages;
    bool& answerYes = view.AnswerYes;
    bool& protection = view.Protection;
    int& copyStatus = view.CopyStatus;
    bool editorSaves = true;
    // The arity a saved edit gives the item. At 2 it does not exceed Addition's; a case raises it
    // to 3 to go beyond.
    long editorArity = 2;
    std::vector<long> editorModes;
    bool editorWasNew = false;
    // Records the presenter's UDF switch at the moment the editor opens, which can't be told from
    // its state afterwards.
    bool editorSawUseUdfs = false;
};

// Makes n selected functions of weight 1 with indexes from 1000. Each body carries its starting
// number, so Ddfs(5) gives "return x0;" to "return x4;" and a function can still be recognised
// after its index, name and symbol are renumbered.
std::vector<FunctionItem> Ddfs(int n)
{
    std::vector<FunctionItem> items;
    for (int i = 0; i < n; ++i) {
        FunctionItem f = Item(1000 + i, QStringLiteral("Dynamic UDF%1").arg(i), 2, DynamicUdf, true, 1);
        f.symbol = QStringLiteral("DDF%1").arg(i);
        f.definition = QStringLiteral("return x%1;").arg(i);
        items.push_back(f);
    }
    return items;
}

// The same scheme for functions without arguments, indexed from 2000 and returning their own
// number. The weight applies to each item, so one item of weight 1000 is enough to reach the UDF
// limit.
std::vector<FunctionItem> StaticUdfs(int n, bool selected = true, long weight = 1)
{
    std::vector<FunctionItem> items;
    for (int i = 0; i < n; ++i) {
        FunctionItem f = Item(2000 + i, QStringLiteral("Static UDF%1").arg(i), 0, StaticUdf, selected, weight);
        f.symbol = QStringLiteral("UDF%1").arg(i);
        f.definition = QStringLiteral("return %1;").arg(i);
        items.push_back(f);
    }
    return items;
}

} // namespace

TEST_F(FunctionsPresenterTest, SetUpFillsBothListsFromTheRun)
{
    Start(StaticUdfs(2));
    const FunctionList& math = presenter.MathFuncs();
    EXPECT_TRUE(math.Enabled());
    EXPECT_EQ(math.SelectedCount(), 2);
    // Addition's 2 plus Sine's 1; the two static UDFs, also selected with weight 1 each, are not
    // counted in this list.
    EXPECT_EQ(math.TotalWeight(), 3);
    EXPECT_EQ(presenter.UdfFuncs().Functions(), 2);
    EXPECT_TRUE(presenter.UseUdfs());
    EXPECT_FALSE(presenter.AreEventsSuspended());
    // The set-up saves nothing and raises nothing.
    EXPECT_TRUE(run->Saves.empty());
    EXPECT_TRUE(raised.empty());
}

TEST_F(FunctionsPresenterTest, AMissingSwitchLeavesItsListDisabled)
{
    // Removed, not set to false: an absent switch has to read as off.
    run->Params.Remove(k::kUseMathFunctions);
    Start();
    EXPECT_FALSE(presenter.UseMathFunctions());
    EXPECT_FALSE(presenter.MathFuncs().Enabled());
}

TEST_F(FunctionsPresenterTest, SelectorValuesComeFromTheRunWhenPresent)
{
    run->Params.Put(k::kSelectorFunctions, 7LL, kParamLong);
    run->Params.Put(k::kUdfSelectorMaxArity, 2LL, kParamLong);
    Start();
    EXPECT_EQ(presenter.MathFuncs().SelectorFunctions(), 7);
    EXPECT_EQ(presenter.UdfFuncs().SelectorMaxArity(), 2);
    // Absent: the list's own value stays.
    EXPECT_EQ(presenter.UdfFuncs().SelectorFunctions(), 10);
}

TEST_F(FunctionsPresenterTest, AFailedSetUpStillResumesEvents)
{
    // Throws on the first existence check, so InitPanel fails partway through its set-up.
    class FailingParameters final : public MemoryRunParameters {
    public:
        bool Exists(const QString&) override { throw MrvnError(5, "test", "store unreadable"); }
    };
    class FailingRun final : public FakeRun {
    public:
        IRunParameters* Parameters() override { return &Broken; }
        FailingParameters Broken;
    };
    auto broken = std::make_shared<FailingRun>();
    EXPECT_THROW(presenter.InitPanel(broken, 0), MrvnError);
    // Suspensions are counted, so one left behind by the exception would keep later saves from
    // being written.
    EXPECT_FALSE(presenter.AreEventsSuspended());
    EXPECT_FALSE(presenter.IsInitialized());
}

TEST_F(FunctionsPresenterTest, ConfirmationsFollowTheHistoryAndTheProtectionOption)
{
    // A question is asked only when there is a model to lose and protection is on. In the other
    // rows Yes is false on purpose: had the question been asked, the removal would have been
    // refused.
    const struct {
        int Models;
        bool Protection;
        bool Yes;
        long Answer;
        bool Asked;
        bool Cleared;
    } cases[] = {
        {0, true, false, FunctionsPresenter::Accept, false, true},
        {1, false, false, FunctionsPresenter::Accept, false, true},
        {1, true, true, FunctionsPresenter::Accept, true, true},
        {1, true, false, FunctionsPresenter::Refused, true, false},
    };
    for (const auto& c : cases) {
        // Gives each row a new run, so models added for one row don't carry over to the next. The
        // view is the same one throughout, which is why the questions are emptied at the end of
        // the loop.
        SetUp();
        for (int m = 0; m < c.Models; ++m)
            run->AddUsingModel({});
        protection = c.Protection;
        answerYes = c.Yes;
        Start(StaticUdfs(3), 1);
        long answer = -1;
        // Removing a static UDF that is not the last one renumbers the others.
        presenter.BeforeItemRemoval(presenter.UdfFuncs(), 2000, false, answer);
        EXPECT_EQ(answer, c.Answer);
        EXPECT_EQ(!questions.isEmpty(), c.Asked);
        // The request to clear the history follows each accepted removal, even in the first row,
        // where the history is empty.
        EXPECT_EQ(Raised(FunctionsPresenter::HistoryClearRequested), c.Cleared ? 1 : 0);
        if (c.Asked) {
            EXPECT_EQ(questions.first(), FunctionsPresenter::ReindexingText("UDF"));
        }
        questions.clear();
    }
}

TEST_F(FunctionsPresenterTest, RemovingTheLastUnusedFunctionNeedsNothing)
{
    // The only model uses index 0, so UDF 2001 is unused, and as the last of two its removal
    // renumbers nothing.
    run->AddUsingModel({0});
    Start(StaticUdfs(2), 1);
    long answer = -1;
    presenter.BeforeItemRemoval(presenter.UdfFuncs(), 2001, true, answer);
    EXPECT_EQ(answer, FunctionsPresenter::Accept);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Raised(FunctionsPresenter::HistoryClearRequested), 0);
    // A used one asks.
    presenter.BeforeItemRemoval(presenter.UdfFuncs(), 0, true, answer);
    // The flag is true here as well, so renumbering is no ground for asking; the question comes
    // from the model's use of index 0.
    EXPECT_EQ(questions, (QStringList{FunctionsPresenter::RemoveUsedFunctionText()}));
}

TEST_F(FunctionsPresenterTest, TheConfirmationTextsReadAsTheyShould)
{
    // Compared in full, including the \r\n breaks and the function kind, which is put in twice,
    // the second time as a plural.
    EXPECT_EQ(FunctionsPresenter::ReindexingText("DDF"),
              "Removing this DDF will result in the reindexing of the remaining \r\nDDFs and all the Models in the Run "
              "History will be deleted.\r\n\r\nAre you sure you want to remove this function?");
    EXPECT_EQ(FunctionsPresenter::UdfWeightLimitText(), "You've exceeded the limit weight of 1000 for the UDFs.");
    EXPECT_TRUE(FunctionsPresenter::HigherArityText().endsWith("\r\n\r\nAre you sure you want to add this function?"));
}

TEST_F(FunctionsPresenterTest, UncheckingAUsedFunctionAsksAndClearsTheHistory)
{
    // Index 10 is Sine, so the model depends on the function being unchecked.
    run->AddUsingModel({10});
    Start();
    FunctionList& math = presenter.MathFuncs();
    answerYes = false;
    math.SetRowChecked(RowOf(math, "Sine"), false);
    // After a No the run's set keeps the function selected and no clearing is requested. The same
    // uncheck is then repeated with a Yes.
    EXPECT_TRUE(run->Set.GetFunction(10).selected);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(Raised(FunctionsPresenter::HistoryClearRequested), 0);
    answerYes = true;
    math.SetRowChecked(RowOf(math, "Sine"), false);
    EXPECT_EQ(Raised(FunctionsPresenter::HistoryClearRequested), 1);
    // An unchecked built-in leaves the run's set.
    bool found = true;
    run->Set.Contains(10, found);
    EXPECT_FALSE(found);
}

TEST_F(FunctionsPresenterTest, TheFunctionsListKeepsTo1024)
{
    Start();
    FunctionList& math = presenter.MathFuncs();
    const int sine = RowOf(math, "Sine");
    // 1023 in all: a check of a fitting function is accepted.
    ASSERT_TRUE(math.EditWeight(sine, "1021"));
    // Sine's new weight of 1021 plus Addition's 2.
    ASSERT_EQ(math.TotalWeight(), 1023);
    // Start never adds Cosine or Tangent to the run's set; the list offers them all the same,
    // unchecked.
    const int cosine = RowOf(math, "Cosine");
    math.SetRowChecked(cosine, true);
    EXPECT_TRUE(math.Slot(math.FindByName("Cosine")).selected);
    ASSERT_EQ(math.TotalWeight(), 1024);
    // At 1024 a check and an addition are refused with the message.
    math.SetRowChecked(RowOf(math, "Tangent"), true);
    EXPECT_FALSE(math.Slot(math.FindByName("Tangent")).selected);
    math.AddCustomFunction();
    // The refusal comes before the editor opens, so the user does no work that would then be lost.
    EXPECT_TRUE(editorModes.empty());
    EXPECT_EQ(messages, (QStringList{FunctionWeightLimitMessage(), FunctionWeightLimitMessage()}));
    // A total driven above 1024 by a loaded text still refuses additions.
    math.SetValue(
        "<Dynamic><item index=\"0\" name=\"Addition\" arity=\"2\" selected=\"1\" editable=\"0\" shortdef=\"\" "
        "symbol=\"+\" weight=\"50\" itemtype=\"0\" paramlst=\"\"/></Dynamic>");
    // This holds only if loading a text keeps the functions already in the list: the loaded item's
    // 50 alone would be far below the limit, while Sine still brings 1021.
    ASSERT_GT(math.TotalWeight(), 1024);
    math.AddCustomFunction();
    EXPECT_TRUE(editorModes.empty());
    // A weight edit over the limit is refused.
    EXPECT_FALSE(math.EditWeight(RowOf(math, "Addition"), "60"));
}

// Unlike the functions list, which refuses an addition at its limit, this one accepts it at
// exactly 1000 with weight 0 and refuses only above 1000.
TEST_F(FunctionsPresenterTest, TheUdfListKeepsTo1000)
{
    Start(StaticUdfs(1, true, 1000), 1);
    FunctionList& udfs = presenter.UdfFuncs();
    // At 1000 an addition goes through and the new UDF waits unchecked.
    udfs.AddCustomFunction();
    ASSERT_EQ(udfs.Functions(), 2);
    const FunctionItem added = udfs.Slot(1);
    EXPECT_FALSE(added.selected);
    EXPECT_EQ(added.weight, 0);
    EXPECT_EQ(added.name, "Static UDF1");
    // The message appears although the addition succeeds; it tells why the new UDF arrives
    // unchecked.
    EXPECT_EQ(messages, (QStringList{FunctionsPresenter::UdfWeightLimitText()}));
    EXPECT_EQ(editorModes, (std::vector<long>{FunctionsPresenter::StaticUdfEditor}));
    // Add Weight does nothing at 1000, silently.
    udfs.AddWeight();
    EXPECT_EQ(udfs.TotalWeight(), 1000);
    EXPECT_EQ(messages.size(), 1);
    // Above 1000 an addition is refused.
    udfs.SetValue(core::FunctionSet::WriteItems({Item(2100, "z", 0, StaticUdf, true, 1)}, "UDFs", "itm"));
    // The loaded item adds its weight of 1 to the 1000 already there.
    ASSERT_EQ(udfs.TotalWeight(), 1001);
    udfs.AddCustomFunction();
    // Still the one editor call from the first addition, so the second was refused before editing,
    // with a message of its own.
    EXPECT_EQ(editorModes.size(), 1u);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(FunctionsPresenterTest, ANewDdfIsWeighedAgainstTheFunctionsList)
{
    // The UDF list is already at its limit of 1000. The new DDF still arrives selected with weight
    // 1, because it counts toward the functions list, whose total is only 3.
    Start(StaticUdfs(1, true, 1000));
    FunctionList& math = presenter.MathFuncs();
    math.AddCustomFunction();
    const int slot = math.FindBySymbol("DDF0");
    const FunctionItem ddf = math.Slot(slot);
    EXPECT_TRUE(ddf.selected);
    EXPECT_EQ(ddf.weight, 1);
    EXPECT_EQ(ddf.index, 1000);
    EXPECT_EQ(ddf.itemtype, DynamicUdf);
    EXPECT_EQ(ddf.paramlst, "(x0, x1)");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(editorModes, (std::vector<long>{FunctionsPresenter::DynamicUdfEditor}));
    EXPECT_TRUE(editorWasNew);
    // It reached the run's set.
    ASSERT_EQ(SetItems(DynamicUdf).size(), 1u);
    // The body written by the scripted editor, so the stored item is the edited one and not the
    // blank it started from.
    EXPECT_EQ(SetItems(DynamicUdf)[0].definition, "return 1;");
}

TEST_F(FunctionsPresenterTest, ANewDdfOfHigherArityAsksFirst)
{
    // The question needs a model in the history as well as an arity above the present largest: 3
    // against Addition's 2.
    run->AddUsingModel({0});
    Start();
    editorArity = 3;
    answerYes = false;
    presenter.MathFuncs().AddCustomFunction();
    EXPECT_EQ(questions, (QStringList{FunctionsPresenter::HigherArityText()}));
    EXPECT_TRUE(SetItems(DynamicUdf).empty());
    answerYes = true;
    presenter.MathFuncs().AddCustomFunction();
    EXPECT_EQ(SetItems(DynamicUdf).size(), 1u);
    // Two additions were tried but only the confirmed one asks for the history to be cleared.
    EXPECT_EQ(Raised(FunctionsPresenter::HistoryClearRequested), 1);
}

TEST_F(FunctionsPresenterTest, AnEditorClosedWithoutSavingChangesNothing)
{
    Start(Ddfs(1));
    editorSaves = false;
    FunctionList& math = presenter.MathFuncs();
    const long before = math.Functions();
    math.AddCustomFunction();
    EXPECT_EQ(math.Functions(), before);
    // EditSelected works on the clicked row, so the click has to come first; it is repeated before
    // the second edit.
    math.ClickRow(RowOf(math, "Dynamic UDF0"));
    math.EditSelected();
    // The body from Ddfs is intact, since the editor returned false without writing to the item.
    EXPECT_EQ(math.Slot(math.FindBySymbol("DDF0")).definition, "return x0;");
    editorSaves = true;
    math.ClickRow(RowOf(math, "Dynamic UDF0"));
    math.EditSelected();
    EXPECT_FALSE(editorWasNew);
    EXPECT_EQ(SetItems(DynamicUdf)[0].definition, "return 1;");
}

TEST_F(FunctionsPresenterTest, RemovingADdfRenumbersTheRestInTheRun)
{
    Start(Ddfs(5));
    FunctionList& math = presenter.MathFuncs();
    math.ClickRow(RowOf(math, "Dynamic UDF2"));
    math.RemoveSelected();
    const auto ddfs = SetItems(DynamicUdf);
    ASSERT_EQ(ddfs.size(), 4u);
    // The third function is gone while the others keep their bodies in order. Index 1002 now holds
    // "return x3;", which was at 1003 before.
    const char* bodies[] = {"return x0;", "return x1;", "return x3;", "return x4;"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ddfs[static_cast<std::size_t>(i)].index, 1000 + i);
        EXPECT_EQ(ddfs[static_cast<std::size_t>(i)].name, QStringLiteral("Dynamic UDF%1").arg(i));
        EXPECT_EQ(ddfs[static_cast<std::size_t>(i)].symbol, QStringLiteral("DDF%1").arg(i));
        EXPECT_EQ(ddfs[static_cast<std::size_t>(i)].definition, bodies[i]);
    }
    // With an empty history the removal of a middle one still clears it, without a question.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Raised(FunctionsPresenter::HistoryClearRequested), 1);
}

TEST_F(FunctionsPresenterTest, AnUncheckedDdfStaysInTheSetUnselected)
{
    Start(Ddfs(1));
    FunctionList& math = presenter.MathFuncs();
    math.SetRowChecked(RowOf(math, "Dynamic UDF0"), false);
    // A built-in leaves the run's set when unchecked. A user function has to stay, only
    // unselected, or its definition would be lost with it.
    const auto ddfs = SetItems(DynamicUdf);
    ASSERT_EQ(ddfs.size(), 1u);
    EXPECT_FALSE(ddfs[0].selected);
}

TEST_F(FunctionsPresenterTest, StaticUdfsAreRewrittenFromTheListWhateverTheirIndexes)
{
    // A set whose UDF indexes have gaps, as an old file may have.
    auto udfs = StaticUdfs(3);
    // Together with the next line this makes the indexes 2000, 2007 and 2011. Removing the first
    // leaves two, stored again as 2000 and 2001, so positions in the list decide the new indexes
    // and the old gaps vanish.
    udfs[1].index = 2007;
    udfs[2].index = 2011;
    Start(udfs, 1);
    FunctionList& list = presenter.UdfFuncs();
    list.ClickRow(0);
    list.RemoveSelected();
    const auto stored = SetItems(StaticUdf);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].index, 2000);
    EXPECT_EQ(stored[0].definition, "return 1;");
    EXPECT_EQ(stored[1].index, 2001);
    EXPECT_EQ(stored[1].definition, "return 2;");
    EXPECT_GE(Raised(FunctionsPresenter::UdfsChanged), 1);
}

TEST_F(FunctionsPresenterTest, UncheckingTheLastStaticUdfSwitchesUdfsOff)
{
    Start(StaticUdfs(1), 1);
    presenter.UdfFuncs().SetRowChecked(0, false);
    EXPECT_FALSE(presenter.UseUdfs());
    EXPECT_FALSE(presenter.UdfFuncs().Enabled());
    // The switch is turned off in the run's parameters too, not just in the presenter.
    EXPECT_FALSE(run->Params.Find(k::kUseUDFs)->Value.toBool());
}

TEST_F(FunctionsPresenterTest, EmptyingTheUdfListSwitchesUdfsOffWithoutAsking)
{
    Start(StaticUdfs(1), 1);
    // Start doesn't reset this counter, and setting up the panel may already have raised it.
    copyStatus = 0;
    FunctionList& list = presenter.UdfFuncs();
    list.ClickRow(0);
    // Drops whatever the click raised, so that the single UdfsChanged expected below belongs to
    // the removal.
    raised.clear();
    list.RemoveSelected();
    EXPECT_FALSE(presenter.UseUdfs());
    EXPECT_FALSE(list.Enabled());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Raised(FunctionsPresenter::UdfsChanged), 1);
    EXPECT_GE(copyStatus, 1);
}

TEST_F(FunctionsPresenterTest, ASearchShowingNoUdfLeavesThemOn)
{
    Start(StaticUdfs(2), 1);
    FunctionList& list = presenter.UdfFuncs();
    list.SelectShow(2);
    list.SetSearchText("nothing like this");
    list.Search();
    // A click on no row, with nothing shown, must not be taken for an emptied list.
    list.ClickRow(-1);
    EXPECT_EQ(list.Count(), 0);
    // The search hides both UDFs but they still exist and are selected; switching off depends on
    // the list's contents and not on the visible rows.
    EXPECT_TRUE(presenter.UseUdfs());
    EXPECT_TRUE(list.Enabled());
}

TEST_F(FunctionsPresenterTest, ASaveWhileSuspendedWritesNothingButMarksTheRunChanged)
{
    Start();
    presenter.SetEventsSuspended(true);
    presenter.SaveFunctionSet();
    EXPECT_TRUE(run->Saves.empty());
    EXPECT_EQ(Raised(FunctionsPresenter::FunctionSetChanged), 0);
    presenter.SetEventsSuspended(false);
    presenter.SaveFunctionSet();
    // Exactly one, so neither the suspended call nor the resuming itself wrote anything.
    ASSERT_EQ(run->Saves.size(), 1u);
    EXPECT_EQ(run->Saves[0].second, 1);
    EXPECT_EQ(Raised(FunctionsPresenter::FunctionSetChanged), 1);
    // The save must keep each parameter's stored type: a number stays a long and a switch a
    // boolean.
    EXPECT_EQ(run->Params.Find(k::kSelectorFunctions)->Type, kParamLong);
    EXPECT_EQ(run->Params.Find(k::kUseMathFunctions)->Type, kParamBoolean);
}

TEST_F(FunctionsPresenterTest, AFailedSaveIsTold)
{
    Start();
    run->SaveResult = false;
    presenter.SaveFunctionSet();
    // The presenter reports a failed save through the view's message instead of throwing.
    EXPECT_EQ(messages, (QStringList{"The function set could not be saved in the run's working file."}));
}

TEST_F(FunctionsPresenterTest, SuspensionNests)
{
    presenter.SetEventsSuspended(true);
    presenter.SetEventsSuspended(true);
    presenter.SetEventsSuspended(false);
    EXPECT_TRUE(presenter.AreEventsSuspended());
    presenter.SetEventsSuspended(false);
    // One resume more than there were suspensions; events must still count as running afterwards.
    presenter.SetEventsSuspended(false);
    EXPECT_FALSE(presenter.AreEventsSuspended());
}

TEST_F(FunctionsPresenterTest, FunctionSetKeys)
{
    EXPECT_EQ(FunctionsPresenter::FunctionSetKey(0), (std::pair<QString, QString>{"FF", "FunctionSet"}));
    EXPECT_EQ(FunctionsPresenter::FunctionSetKey(1), (std::pair<QString, QString>{"UDF", "FunctionSet"}));
    // A tab number other than 0 or 1 gives a pair of empty strings.
    EXPECT_EQ(FunctionsPresenter::FunctionSetKey(2), (std::pair<QString, QString>{}));
}

TEST_F(FunctionsPresenterTest, RestoreCarriesOutTheFunctionCommands)
{
    // Restore is called here without Start, so it has to set up the panel itself. The status goes
    // in as a command and comes back as the number of the tab left selected.
    const QStringList& titles = view.ImportTitles;
    QString status = "1151";
    presenter.Restore(run, status);
    EXPECT_TRUE(presenter.IsInitialized());
    EXPECT_EQ(status, "0");
    EXPECT_EQ(presenter.SelectedTab(), 0);
    // The scripted dialog answers with no file, which counts as cancelled; the restore still
    // completes.
    EXPECT_EQ(titles, (QStringList{"Import Function Set"}));

    // UDFs are switched off before the next command so that the editor's record can show them on
    // again by the time it opens.
    run->Params.Put(k::kUseUDFs, false, kParamBoolean);
    status = "1123";
    presenter.Restore(run, status);
    EXPECT_EQ(status, "1");
    EXPECT_EQ(presenter.SelectedTab(), 1);
    EXPECT_TRUE(editorSawUseUdfs);
    // One entry in all: the import command before it opened no editor.
    EXPECT_EQ(editorModes, (std::vector<long>{FunctionsPresenter::StaticUdfEditor}));
    EXPECT_EQ(presenter.UdfFuncs().Functions(), 1);

    status = "";
    presenter.Restore(run, status);
    EXPECT_EQ(status, "0");
    EXPECT_EQ(presenter.SelectedTab(), 0);
}

TEST_F(FunctionsPresenterTest, CopyAndHelpFollowTheTab)
{
    Start({}, 1);
    EXPECT_FALSE(presenter.SupportsCopy());
    EXPECT_EQ(presenter.HelpContext(), "ft=1&useudf=1&fnum=0&arity=4&ddf=0");
    presenter.TabSwitched(0);
    EXPECT_TRUE(presenter.SupportsCopy());
    // Start emptied the events after its own set-up, so this one comes from the tab switch.
    EXPECT_EQ(Raised(FunctionsPresenter::StatusChanged), 1);
    EXPECT_EQ(presenter.HelpContext(), "ft=0&fnum=2&arity=4&ddf=0");
    // Start gave Addition its own name as symbol, yet the copied text has "+", so the symbol comes
    // from the list and not from the run's item.
    EXPECT_TRUE(presenter.CopyText().contains("\tAddition\t+\t2\t"));
}

TEST_F(FunctionsPresenterTest, DefaultsAddTheDefaultSetOfTheCategory)
{
    // The default set is read from a built template file, so the case can't run where that file is
    // absent.
    if (!QFile::exists(qEnvironmentVariable("MRVN_BIN_DIR") + "/templates/FF_1_3.db"))
        MRVN_RUNS_NOT_BUILT("the default runs");
    Start();
    FunctionList& math = presenter.MathFuncs();
    math.DefaultSelection();
    // More than the two functions Start selected, so the defaults really added some.
    EXPECT_GT(math.SelectedCount(), 2);
    EXPECT_TRUE(math.Slot(math.FindBySymbol("*")).selected);
    // The Change that follows stored it.
    EXPECT_TRUE(run->Set.ContainsName("*"));
}

TEST_F(FunctionsPresenterTest, ActiveModelFunctionsAreThoseOfTheCurrentModel)
{
    run->AddUsingModel({0});
    // AddUsingModel makes the newest model the current one, so only index 10, Sine, counts as used
    // by the active model; index 0 belongs to the older one.
    run->AddUsingModel({10});
    Start();
    FunctionList& math = presenter.MathFuncs();
    math.SelectShow(2);
    ASSERT_EQ(math.GetShowChoice(), ShowActiveModel);
    ASSERT_EQ(math.Count(), 1);
    EXPECT_EQ(math.Rows()[0].name, "Sine");
    math.SelectShow(3);
    ASSERT_EQ(math.Count(), 2);
}

TEST_F(FunctionsPresenterTest, UncheckingTheLastFunctionOfTheLargestArityAsksUnderTheArityRule)
{
    // The model uses Sine and not Addition, which rules out the used-function question as the
    // cause.
    run->AddUsingModel({10});
    run->Set.SetArityMode(1);
    Start();
    FunctionList& math = presenter.MathFuncs();
    answerYes = false;
    // Addition carries the set's largest arity and no model uses it.
    math.SetRowChecked(RowOf(math, "Addition"), false);
    // Without Addition the largest arity would drop from 2 to 1, and with the arity mode at 1 that
    // alone brings the question. The No leaves Addition selected in the run's set.
    EXPECT_EQ(questions, (QStringList{FunctionsPresenter::SmallerStructureText()}));
    EXPECT_TRUE(run->Set.GetFunction(0).selected);
    // Without the rule nothing is asked.
    run->Set.SetArityMode(0);
    // Empties the record of the first attempt. The same uncheck, with the model still in the
    // history, now goes through unasked, although the scripted answer is still No.
    questions.clear();
    math.SetRowChecked(RowOf(math, "Addition"), false);
    EXPECT_TRUE(questions.isEmpty());
    bool found = true;
    run->Set.Contains(0, found);
    EXPECT_FALSE(found);
}
