// The progress form behind which a window waits for a whole data set to be
// read (the Data panel's bivariate line): a large data set is read on a
// thread of its own while the window's thread turns and Cancel answers; a
// small one, or one without an owner, at once.
#include "FormWhileHeld.h"
#include "TestDoubles.h"

#include "interfaces/MrvnError.h"
#include "library/datasets/frmReadRecords.h"
#include "library/results/ResultsControlHelper.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace datasets;
using namespace datasets::test;

namespace {

// Three columns of the given length: two inputs and a response.
std::shared_ptr<TableDataSet> Columns(int rows)
{
    std::vector<std::vector<double>> columns(3, std::vector<double>(static_cast<std::size_t>(rows), 1.0));
    return std::make_shared<TableDataSet>(std::move(columns));
}

} // namespace

TEST(frmReadRecords, ALargeSetIsReadOffTheWindowsThreadBehindTheFormWhoseCancelStopsTheReading)
{
    const auto large = Columns(60000);
    const auto small = Columns(50);
    ASSERT_TRUE(results::ResultsControlHelper::NeedsDataProgress(large.get()));
    ASSERT_FALSE(results::ResultsControlHelper::NeedsDataProgress(small.get()));
    for (const FormCase& c : kFormCases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        owner.show();
        // The reading waits at its second step until the window's thread
        // took a turn with the form shown (at most ten seconds), then goes on
        // while it is asked to.
        std::atomic<bool> entered{false}, hold{c.formShown};
        std::thread::id readOn;
        int steps = 0;
        const frmReadRecords::Reading reading = [&](const work::ProgressCallback& progress,
                                                    const work::ContinueCallback& goOn) {
            readOn = std::this_thread::get_id();
            for (steps = 0; steps < 10; ++steps) {
                if (!work::GoOn(goOn))
                    return false;
                work::Report(progress, steps, 10);
                if (steps == 1) {
                    entered = true;
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (hold && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            return true;
        };
        FormWhileHeld watch(ModalForm<frmReadRecords>, entered, hold, c.cancel);
        const bool completed = frmReadRecords::Read(c.large ? *large : *small, reading, c.owner ? &owner : nullptr);
        watch.Stop();
        EXPECT_EQ(watch.Shown, c.formShown);
        EXPECT_EQ(completed, c.completed);
        EXPECT_EQ(steps, c.completed ? 10 : 2) << "the reading went on after Cancel";
        if (c.formShown) {
            EXPECT_TRUE(watch.TurnedWhileHeld) << "the window's thread took no turn during the reading";
            EXPECT_NE(readOn, std::this_thread::get_id()) << "the reading ran on the window's thread";
        } else {
            EXPECT_EQ(readOn, std::this_thread::get_id());
        }
    }
}

// An error of the reading reaches the caller, behind the form or not.
TEST(frmReadRecords, AnErrorOfTheReadingIsRaised)
{
    const auto large = Columns(60000);
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "behind the form" : "at once");
        QWidget owner;
        owner.show();
        const frmReadRecords::Reading reading = [](const work::ProgressCallback&,
                                                   const work::ContinueCallback&) -> bool {
            throw MrvnError(9, "Reading", "Subscript out of range");
        };
        try {
            frmReadRecords::Read(*large, reading, owned ? &owner : nullptr);
            ADD_FAILURE() << "no error raised";
        } catch (const MrvnError& error) {
            EXPECT_EQ(error.Number(), 9);
        }
    }
}
