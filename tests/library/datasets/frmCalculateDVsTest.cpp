/*
 * Checks the form that evaluates user-written script functions over the records of a data set and
 * hands back a new set with a column per function and the response last. The tests fill a FakeRun
 * with functions, call Init with the run and the records, then either call Run directly or show
 * the form modally, and read the outcome afterwards. A direct Run throws its errors to the caller,
 * while a modal show works on a thread of its own and keeps an error in RunError. The modal tests
 * watch which thread reads the records and press Cancel from the window's event loop.
 */
#include "TestDoubles.h"

#include "library/datasets/DVDataset.h"
#include "library/datasets/frmCalculateDVs.h"
#include "platform/script/ScriptEngine.h"

#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

using namespace datasets;
using namespace datasets::test;

namespace {

// Three records of two inputs; the response is 0, 1, 0 and the record ids
// 5, 6, 7.
std::shared_ptr<TableDataSet> Records()
{
    // The scripts see the first two columns as terminals[0] and terminals[1]. The 0 in the third
    // record is there to make a division by terminals[0] infinite.
    return std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{1, 2, 0}, {10, 20, 30}, {0, 1, 0}},
                                          std::vector<long>{5, 6, 7});
}

// A data set whose reads are watched (see ThreadNotes).
class WatchedRecords final : public TableDataSet {
public:
    using TableDataSet::TableDataSet;
    double GetItem(int column, int row) const override
    {
        // The note is taken before the value is read, so a reader held back in Note has not yet
        // got its value.
        notes.Note();
        return TableDataSet::GetItem(column, row);
    }
    // Mutable because GetItem is const. A test sets Hold here before the form is shown and asks
    // about the threads afterwards.
    mutable ThreadNotes notes;
};

std::vector<std::vector<double>> ColumnsOf(const IDataSet& set)
{
    // The outer vector is sized before any read, so a set without rows still gives an empty vector
    // for each column and a comparison covers the column count too.
    std::vector<std::vector<double>> columns(static_cast<std::size_t>(set.Columns()));
    for (int c = 0; c < set.Columns(); ++c)
        for (int r = 0; r < set.Rows(); ++r)
            columns[static_cast<std::size_t>(c)].push_back(set.GetItem(c, r));
    return columns;
}

QStringList LabelsOf(const IDataSet& set)
{
    // Label, long label and column index go into one string, such as "y|Long y|0" for the response
    // of Records(), so that one comparison covers all three.
    QStringList labels;
    for (int c = 0; c < set.Columns(); ++c)
        labels << set.GetLabel(c) + QStringLiteral("|") + set.GetLongLabel(c) + QStringLiteral("|")
                      + QString::number(set.GetColumnIndex(c));
    return labels;
}

// Shows the form modally as a large data set does; a form that never ends
// is hidden after ten seconds so that the test fails instead of hanging.
void ShowModally(CalculationProgressForm& form)
{
    // The form is the timer's context object, so a form destroyed before the time is up drops the
    // call and the captured reference is not used after the form's life. Hiding a modal dialog
    // ends its exec.
    QTimer::singleShot(10000, &form, [&] { form.hide(); });
    form.exec();
}

} // namespace

// The label loses a leading "Static ", and a function's column index is 2000 plus its own index,
// while the response comes last and keeps index 0.
TEST(frmCalculateDVs, EveryUserFunctionBecomesAColumn)
{
    FakeRun run;
    run.functionSet.functions = {
        FakeFunctionSet::Udf(0, "Static Sum", "{ return terminals[0] + terminals[1]; }"),
        FakeFunctionSet::Udf(1, "Ratio", "{ return terminals[1] / terminals[0]; }"),
    };
    frmCalculateDVs form;
    form.Init(&run, Records(), 0);
    form.Run();
    auto result = form.Result();
    ASSERT_TRUE(result);
    EXPECT_TRUE(form.Completed());
    EXPECT_EQ(result->Columns(), 3);
    EXPECT_EQ(result->Rows(), 3);
    EXPECT_EQ(result->GetLabel(0), "Sum");
    EXPECT_EQ(result->GetLongLabel(0), "Sum");
    EXPECT_EQ(result->GetLabel(2), "y");
    EXPECT_EQ(result->GetLongLabel(2), "Long y");
    EXPECT_EQ(result->GetColumnIndex(1), 2001);
    EXPECT_EQ(result->GetColumnIndex(2), 0);
    // Record 2 sums to 2 + 20 = 22 and the ratio of record 1 is 10 / 1 = 10. The response and the
    // record id 7 come over from the source unchanged.
    EXPECT_EQ(result->GetItem(0, 1), 22);
    EXPECT_EQ(result->GetItem(1, 0), 10);
    EXPECT_EQ(result->GetItem(2, 1), 1);
    EXPECT_EQ(result->GetRowOriginalIndex(2), 7);
    // Record 3 divides by zero: infinite, stored as 0 and reported once.
    EXPECT_EQ(result->GetItem(1, 2), 0);
    EXPECT_TRUE(result->HasErrors());
    // The message names the function by its index, UDF1, and not by its label.
    EXPECT_EQ(result->ErrorMessage(),
              "There were calculation or drawing errors showing UDF1; these values were replaced by zero.");
    EXPECT_TRUE(result->HasGlobalRecordStatistics());
    EXPECT_TRUE(result->HasClassRecordStatistics());
    EXPECT_EQ(form.windowTitle(), "Calculating Statistics...");
    EXPECT_TRUE(form.isHidden());
}

// Inputs 1 and 2 make A the square root of a negative number, which is NaN, and C is minus
// infinity for each record. Both kinds count as failures, while B stays finite and is not named.
TEST(frmCalculateDVs, TwoFailingFunctionsAreNamedInOrder)
{
    FakeRun run;
    run.functionSet.functions = {
        FakeFunctionSet::Udf(0, "A", "{ return Math.sqrt(-terminals[0]); }"),
        FakeFunctionSet::Udf(1, "B", "{ return 1; }"),
        FakeFunctionSet::Udf(2, "C", "{ return -1 / 0; }"),
    };
    frmCalculateDVs form;
    form.Init(&run, Records(), 0);
    form.Run();
    ASSERT_TRUE(form.Result());
    EXPECT_EQ(form.Result()->ErrorMessage(),
              "There were calculation or drawing errors showing UDF0, UDF2; these values were replaced by zero.");
    // Record 3 has input 0: sqrt(-0) is 0, a finite value.
    EXPECT_EQ(form.Result()->GetItem(0, 2), 0);
}

// The list holds column indexes: 2003 picks the function with index 3 and leaves A out. In the
// third record 1 / 0 still becomes 0, but the set made from a list reports no error.
TEST(frmCalculateDVs, ListedFunctionsReplaceFailuresWithoutAMessage)
{
    FakeRun run;
    run.functionSet.functions = {
        FakeFunctionSet::Udf(0, "A", "{ return terminals[0]; }"),
        FakeFunctionSet::Udf(3, "Static D", "{ return 1 / terminals[0]; }"),
    };
    frmCalculateDVs form;
    form.Init(&run, Records(), 1, std::vector<long>{2003});
    form.Run();
    auto result = form.Result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Columns(), 2);
    EXPECT_EQ(result->GetLabel(0), "D");
    EXPECT_EQ(result->GetColumnIndex(0), 2003);
    EXPECT_EQ(result->GetItem(0, 0), 1);
    EXPECT_EQ(result->GetItem(0, 2), 0);
    EXPECT_FALSE(result->HasErrors());
    EXPECT_EQ(form.DataChoice(), 1);
}

// Without functions there is no data set at all, without records there is a set with columns but
// no rows, and a null run is accepted and gives no data set.
TEST(frmCalculateDVs, NoFunctionsOrNoRecords)
{
    FakeRun run;
    frmCalculateDVs none;
    none.Init(&run, Records(), 0);
    none.Run();
    EXPECT_FALSE(none.Dataset());

    run.functionSet.functions = {FakeFunctionSet::Udf(0, "A", "{ return 1; }")};
    frmCalculateDVs empty;
    empty.Init(&run, std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{}, {}}), 0);
    empty.Run();
    ASSERT_TRUE(empty.Dataset());
    EXPECT_EQ(empty.Dataset()->Columns(), 2);
    EXPECT_EQ(empty.Dataset()->Rows(), 0);

    frmCalculateDVs noRun;
    noRun.Init(nullptr, Records(), 0);
    noRun.Run();
    EXPECT_FALSE(noRun.Dataset());
}

// The stop is asked for before Run starts, so Run must not clear an earlier request.
TEST(frmCalculateDVs, CancelDuringTheEvaluationLeavesNoResult)
{
    FakeRun run;
    run.functionSet.functions = {FakeFunctionSet::Udf(0, "A", "{ return terminals[0]; }")};
    frmCalculateDVs form;
    form.Init(&run, Records(), 0);
    form.show();
    // Escape pressed while the Cancel button has the focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the request can be checked at once, and it
    // leaves the event on the stack to this function.
    QApplication::sendEvent(form.cmdStop, &escape);
    EXPECT_TRUE(form.StopRequested());
    form.Run();
    EXPECT_FALSE(form.Dataset());
    EXPECT_FALSE(form.Completed());
    EXPECT_TRUE(form.isHidden());
}

// Run throws in each case, and the number tells a timeout apart from a script that fails and from
// a value of the wrong kind. No partial set is left behind.
TEST(frmCalculateDVs, ScriptErrorsEndTheWorkWithoutAResult)
{
    const struct {
        const char* definition;
        long number;
    } cases[] = {
        {"{ return ; ) }", script::ScriptEngine::kScriptError},                // does not compile
        {"{ return undefinedName * 2; }", script::ScriptEngine::kScriptError}, // fails while running
        {"{ return 'abc'; }", 13},                                             // not a number
        {"{ while (true) {} }", script::ScriptEngine::kScriptTimedOut},        // never ends
        // one built-in operation that would run for years
        {"{ return new Array(1e8).fill(1).length; }", script::ScriptEngine::kScriptTimedOut},
    };
    for (const auto& c : cases) {
        FakeRun run;
        run.functionSet.functions = {FakeFunctionSet::Udf(0, "A", c.definition)};
        frmCalculateDVs form;
        // A short limit keeps the last two cases quick. It has to end a single built-in call as
        // well as a loop written in the script.
        form.SetTimeLimit(std::chrono::milliseconds(200));
        form.Init(&run, Records(), 0);
        EXPECT_EQ(ErrorNumberOf([&] { form.Run(); }), c.number) << c.definition;
        EXPECT_FALSE(form.Dataset()) << c.definition;
    }
}

TEST(frmCalculateDVs, AFunctionThatIsNotAUserFunctionIsRefused)
{
    FakeRun run;
    FunctionItem builtIn;
    builtIn.index = 5;
    builtIn.itemtype = 0;
    builtIn.symbol = "Add";
    run.functionSet.functions = {builtIn};
    frmCalculateDVs form;
    form.Init(&run, Records(), 0, std::vector<long>{5});
    EXPECT_EQ(ErrorNumberOf([&] { form.Run(); }), 1000);
}

// Continue is called by hand, without Run. With three records the maximum is 3, so 2 moves the bar
// and 3 leaves it at 2, yet both calls return true and the work may go on.
TEST(frmCalculateDVs, ProgressMovesToTheRecord)
{
    FakeRun run;
    frmCalculateDVs form;
    form.Init(&run, Records(), 0);
    EXPECT_EQ(form.windowTitle(), " Calculating Derived Variables...");
    EXPECT_EQ(form.BarMaximum(), 3);
    EXPECT_TRUE(form.Continue(2, "Record 2"));
    EXPECT_EQ(form.BarValue(), 2);
    EXPECT_EQ(form.StatusText(), "Record 2");
    // At or beyond the maximum the bar stays.
    EXPECT_TRUE(form.Continue(3, "Record 3"));
    EXPECT_EQ(form.BarValue(), 2);
}

// Shown modally, the form evaluates the functions on a thread of its own and
// gives what a direct run gives.
TEST(frmCalculateDVs, ShownItComputesOffTheWindowsThreadWhatADirectRunGives)
{
    const struct {
        const char* name;
        std::vector<FunctionItem> functions;
        std::optional<std::vector<long>> listed;
        std::vector<std::vector<double>> columns;
    } cases[] = {
        {"every function, one failing",
         {FakeFunctionSet::Udf(0, "Static Sum", "{ return terminals[0] + terminals[1]; }"),
          FakeFunctionSet::Udf(1, "Ratio", "{ return terminals[1] / terminals[0]; }")},
         std::nullopt,
         {{1, 2, 0}, {10, 20, 30}, {0, 1, 0}}},
        {"listed functions",
         {FakeFunctionSet::Udf(0, "A", "{ return terminals[0]; }"),
          FakeFunctionSet::Udf(3, "Static D", "{ return 1 / terminals[0]; }")},
         std::vector<long>{2003},
         {{1, 0, 4}, {7, 8, 9}, {1, 0, 1}}},
        {"more records than one batch of the script engine",
         {FakeFunctionSet::Udf(0, "Twice", "{ return 2 * terminals[0] - terminals[1]; }")},
         std::nullopt,
         [] {
             std::vector<std::vector<double>> columns(3);
             // The values vary from row to row so that misplaced batches can show: row 20 holds 20
             // % 17 = 3 and 20 % 5 = 0, which gives 2 * 3 - 0 = 6.
             for (int r = 0; r < 1300; ++r) {
                 columns[0].push_back(r % 17);
                 columns[1].push_back(r % 5);
                 columns[2].push_back(r % 2);
             }
             return columns;
         }()},
        {"no records", {FakeFunctionSet::Udf(0, "A", "{ return 1; }")}, std::nullopt, {{}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRun run;
        run.functionSet.functions = c.functions;
        frmCalculateDVs direct;
        direct.Init(&run, std::make_shared<TableDataSet>(c.columns), 0, c.listed);
        direct.Run();

        // Only the modal run gets the watched records, since the direct run reads on this very
        // thread.
        auto data = std::make_shared<WatchedRecords>(c.columns);
        frmCalculateDVs shown;
        shown.Init(&run, data, 0, c.listed);
        ShowModally(shown);
        // Checked first because exec does not throw what went wrong on the worker. The description
        // is read only when the check fails, so the empty optional is not dereferenced.
        ASSERT_FALSE(shown.RunError().has_value()) << shown.RunError()->Description();
        EXPECT_TRUE(shown.isHidden());
        EXPECT_EQ(shown.Completed(), direct.Completed());
        ASSERT_EQ(bool(shown.Result()), bool(direct.Result()));
        EXPECT_EQ(shown.BarValue(), direct.BarValue());
        EXPECT_EQ(shown.windowTitle(), direct.windowTitle());
        // Both forms agree that there is no set, so there is nothing to compare below.
        if (!direct.Result())
            continue;
        EXPECT_EQ(ColumnsOf(*shown.Result()), ColumnsOf(*direct.Result()));
        EXPECT_EQ(LabelsOf(*shown.Result()), LabelsOf(*direct.Result()));
        EXPECT_EQ(shown.Result()->ErrorMessage(), direct.Result()->ErrorMessage());
        EXPECT_EQ(shown.Result()->HasGlobalRecordStatistics(), direct.Result()->HasGlobalRecordStatistics());
        // With no records no thread may be noted, and with records at least one must be. Without
        // this, the next check would also pass if nothing had been read.
        EXPECT_EQ(data->notes.Threads().empty(), c.columns[0].empty()) << "the records were not read";
        EXPECT_TRUE(data->notes.NeverOn(std::this_thread::get_id())) << "the records were read on the window's thread";
    }
}

// While the worker reads the records, the window's thread turns: Cancel is
// clicked then, and the form ends without a result.
TEST(frmCalculateDVs, ShownTheWindowAnswersWhileTheRecordsAreReadAndCancelStops)
{
    FakeRun run;
    run.functionSet.functions = {FakeFunctionSet::Udf(0, "A", "{ return terminals[0]; }")};
    auto data = std::make_shared<WatchedRecords>(std::vector<std::vector<double>>{{1, 2, 3, 4}, {0, 1, 0, 1}});
    data->notes.Hold = true;
    frmCalculateDVs form;
    form.Init(&run, data, 0);
    bool clickedWhileHeld = false;
    QTimer turn;
    // With interval 0 the timer fires on each turn of the event loop, so it runs only while the
    // window's thread is free.
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        // Wait until the worker is inside a read, and click just once while the form is up.
        if (!data->notes.Entered || clickedWhileHeld || !form.isVisible())
            return;
        form.cmdStop->click();
        // Hold is copied before it is cleared: true means the read was still held when the click
        // had been handled. Clearing it then lets the worker go on and meet the stop.
        clickedWhileHeld = data->notes.Hold;
        data->notes.Hold = false;
    });
    turn.start();
    ShowModally(form);
    turn.stop();
    // Releases the worker even if the timer never clicked, for instance when the ten seconds ran
    // out.
    data->notes.Hold = false;
    EXPECT_TRUE(clickedWhileHeld) << "the window's thread took no turn while the records were read";
    EXPECT_FALSE(form.RunError().has_value());
    EXPECT_TRUE(form.StopRequested());
    EXPECT_FALSE(form.Completed());
    EXPECT_FALSE(form.Dataset());
    EXPECT_TRUE(form.isHidden());
}

// A script error of the worker reaches the caller of the modal show.
TEST(frmCalculateDVs, ShownAScriptErrorReachesTheCaller)
{
    FakeRun run;
    run.functionSet.functions = {FakeFunctionSet::Udf(0, "A", "{ return undefinedName * 2; }")};
    frmCalculateDVs form;
    form.Init(&run, Records(), 0);
    ShowModally(form);
    // The modal show returns normally, and the error waits in RunError with the number that a
    // direct Run throws for the same script.
    ASSERT_TRUE(form.RunError().has_value());
    EXPECT_EQ(form.RunError()->Number(), script::ScriptEngine::kScriptError);
    EXPECT_FALSE(form.Dataset());
    EXPECT_TRUE(form.isHidden());
}
