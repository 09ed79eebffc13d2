#include "platform/excel/WorkbookWriter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace excel;

namespace {

using Clock = std::chrono::steady_clock;

Workbook& SmallBook(Workbook& book, int rows)
{
    Worksheet& s = book.Add();
    s.SetText(1, 1, "x");
    s.SetText(1, 2, "y");
    for (int r = 2; r <= rows; ++r) {
        s.SetNumber(r, 1, r * 0.5);
        s.SetFormula(r, 2, "=A" + std::to_string(r) + "*2");
    }
    return book;
}

std::size_t Entries(const QTemporaryDir& dir)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}));
}

} // namespace

// Saving packs the file while other threads of the program go on with the
// C library's time and memory functions, whose locks they hold at any
// moment: every save ends. A save that waited on such a lock would only end
// when its progress gives up, after half a minute.
TEST(WorkbookWriter, SavesEndWhileOtherThreadsUseTheTimeAndMemoryFunctions)
{
    QTemporaryDir dir;
    std::atomic<bool> running{true};
    std::vector<std::thread> busy;
    for (int t = 0; t < 3; ++t)
        busy.emplace_back([&running, t] {
            std::time_t now = std::time(nullptr) + t;
            std::tm parts{};
            while (running.load(std::memory_order_relaxed)) {
                localtime_r(&now, &parts);
                gmtime_r(&now, &parts);
                void* block = std::malloc(64 + static_cast<std::size_t>(parts.tm_sec));
                std::free(block);
            }
        });
    constexpr int kTries = 60;
    int saved = 0;
    for (int k = 0; k < kTries; ++k) {
        Workbook book;
        SmallBook(book, 40);
        const std::string path = dir.filePath(QStringLiteral("book%1.xlsx").arg(k)).toStdString();
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        std::string error;
        if (SaveWorkbook(book, path, error, [&](std::size_t, std::size_t) { return Clock::now() < deadline; }))
            ++saved;
        else
            ADD_FAILURE() << "save " << k << ": " << error;
        if (::testing::Test::HasFailure())
            break;
    }
    running = false;
    for (std::thread& t : busy)
        t.join();
    EXPECT_EQ(saved, kTries);
    EXPECT_EQ(Entries(dir), static_cast<std::size_t>(saved)); // the books and nothing else
}

// The progress of a save moves through the packing at the end too, which
// takes as long as writing the rows or longer: after the rows it goes on
// rising, short of the total, and reaches the total only once the file is
// saved.
TEST(WorkbookWriter, ProgressMovesWhileTheFileIsPacked)
{
    QTemporaryDir dir;
    constexpr int kRows = 150000;
    auto numbers = std::make_shared<std::vector<double>>();
    for (int k = 0; k < kRows; ++k)
        numbers->push_back(std::fmod(k * 0.61803398875, 97.0));
    Workbook book;
    Worksheet& s = book.Add();
    s.FillNumbers(1, 1, numbers);
    s.FillNumbers(2, 1, numbers, 7);
    s.FillFormula(3, 1, kRows, "=A1*B1+1", 1);
    std::vector<std::size_t> heard;
    std::size_t total = 0;
    std::string error;
    ASSERT_TRUE(SaveWorkbook(book, dir.filePath(QStringLiteral("packed.xlsx")).toStdString(), error,
                             [&](std::size_t written, std::size_t all) {
                                 heard.push_back(written);
                                 total = all;
                                 return true;
                             }))
        << error;
    ASSERT_FALSE(heard.empty());
    EXPECT_GT(total, static_cast<std::size_t>(kRows));
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_EQ(heard.back(), total);
    std::vector<std::size_t> packing;
    for (const std::size_t w : heard)
        if (w > static_cast<std::size_t>(kRows) && w < total && (packing.empty() || w > packing.back()))
            packing.push_back(w);
    EXPECT_GE(packing.size(), 3u) << "distinct figures while packing";
    EXPECT_EQ(std::count(heard.begin(), heard.end(), total), 1);
}
