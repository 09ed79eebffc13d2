#include "library/foundation/ReleaseOffWindow.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// A table that tells on which thread it was freed.
class Table {
public:
    explicit Table(std::promise<std::thread::id>& freed) : m_freed(freed) {}
    ~Table() { m_freed.set_value(std::this_thread::get_id()); }

private:
    std::promise<std::thread::id>& m_freed;
};

// Long enough for any machine; the wait ends as soon as the table is freed.
constexpr auto kNoLongerThan = std::chrono::seconds(30);

} // namespace

TEST(ReleaseOffWindow, TheLastReferenceFreesTheTableOnAnotherThread)
{
    std::promise<std::thread::id> freed;
    std::future<std::thread::id> freedOn = freed.get_future();
    auto table = std::make_shared<Table>(freed);
    std::weak_ptr<Table> watch = table;

    std::vector<std::shared_ptr<const void>> held;
    held.push_back(std::move(table));
    held.push_back(nullptr);
    ReleaseOffWindow(std::move(held));

    ASSERT_EQ(freedOn.wait_for(kNoLongerThan), std::future_status::ready) << "the table was never freed";
    EXPECT_NE(freedOn.get(), std::this_thread::get_id());
    EXPECT_TRUE(watch.expired());
}

TEST(ReleaseOffWindow, ATableStillHeldElsewhereIsFreedByItsLastHolderOnly)
{
    std::promise<std::thread::id> freedFirst, freedSecond;
    std::future<std::thread::id> firstOn = freedFirst.get_future();
    std::future<std::thread::id> secondOn = freedSecond.get_future();
    auto kept = std::make_shared<Table>(freedFirst);
    auto dropped = std::make_shared<Table>(freedSecond);

    ReleaseOffWindow(kept, std::move(dropped));

    // The dropped table is freed by the thread; the kept one stays whole
    // once the thread let go of it, and is freed here when let go here.
    ASSERT_EQ(secondOn.wait_for(kNoLongerThan), std::future_status::ready);
    EXPECT_NE(secondOn.get(), std::this_thread::get_id());
    const auto deadline = std::chrono::steady_clock::now() + kNoLongerThan;
    while (kept.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(kept.use_count(), 1) << "the thread kept its reference";
    EXPECT_EQ(firstOn.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "a held table was freed";
    kept.reset();
    ASSERT_EQ(firstOn.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(firstOn.get(), std::this_thread::get_id());
}
