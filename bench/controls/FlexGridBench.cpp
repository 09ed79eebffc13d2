// Times the virtual flex grid on a 1,000,000-row table, offscreen:
//   (a) handing the table and the row statuses over, laying out and
//       painting the first screenful;
//   (b) scrolling to the last row and painting it;
// and prints how much the process memory grew over the table handed over.
// Prints the median and the fastest of several repetitions in milliseconds.
//   bench_controls [repetitions]

#include "platform/controls/FlexGridTable.h"
#include "platform/controls/MRVNFlexGrid.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kRows = 1000000;

void Report(const char* name, int repetitions, const std::function<void()>& setup, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int r = 0; r < repetitions; ++r) {
        if (setup)
            setup();
        const auto start = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-62s median %8.3f ms   fastest %8.3f ms   (%d runs)\n", name, ms[ms.size() / 2], ms.front(),
                repetitions);
}

// Resident memory of the process in bytes.
double ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() * 1024;
    return 0;
}

// A results table: record number, target, model output, residual, class.
std::shared_ptr<controls::FlexGridTable> MakeTable()
{
    auto table = std::make_shared<controls::FlexGridTable>(5);
    table->Reserve(kRows, std::size_t(kRows) * 40);
    for (long r = 0; r < kRows; ++r) {
        const double target = (r % 997) * 0.125;
        const double output = target + ((r % 13) - 6) * 0.0625;
        table->AppendRow({QString::number(r + 1), QString::number(target, 'g', 8), QString::number(output, 'g', 8),
                          r % 50 == 7 ? QStringLiteral("UNDEFINED") : QString::number(target - output, 'g', 6),
                          QString::number(r % 2)});
    }
    return table;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;

    std::shared_ptr<controls::FlexGridTable> table = MakeTable();
    std::vector<int> status(kRows);
    for (long r = 0; r < kRows; ++r)
        status[std::size_t(r)] = r % 50 == 7 ? 3 : (r % 101 == 0 ? 2 : 0);
    const double tableBytes = double(table->MemoryBytes());
    const double statusBytes = double(status.size() * sizeof(int));
    const double beforeGrid = ResidentBytes();

    controls::MRVNFlexGrid grid;
    grid.resize(900, 600);
    grid.show();
    QApplication::processEvents();
    grid.repaint();
    // The empty grid on screen: what showing the data adds is measured from here.
    const double before = ResidentBytes();
    QStringList headers{"Point", "Record", "Target", "Model", "Residual", "Class"};
    grid.SetColWidth(0, 550);
    grid.SetColWidth(1, 1100);
    grid.SetHeaders(headers);

    bool first = true;
    Report("(a) SetData + SetStatus + Refresh + paint, 1,000,000 rows", repetitions, nullptr, [&] {
        grid.SetData(table);
        grid.SetStatus(first ? std::move(status) : std::vector<int>(kRows));
        first = false;
        grid.Refresh();
        grid.repaint();
    });
    // SetStatus above kept a status list of the same size each time.
    Report(
        "(b) scroll to the last row + paint", repetitions,
        [&] {
            grid.SetTopRow(1);
            grid.repaint();
        },
        [&] {
            grid.SetTopRow(grid.Rows());
            grid.repaint();
        });
    const double after = ResidentBytes();
    const bool lastShown = [&] {
        for (long r = 1; r < grid.GridRows(); ++r)
            if (grid.GridText(r, 0) == QString::number(kRows))
                return true;
        return false;
    }();

    std::printf("rows %ld, grid rows %ld, scroll maximum %d, last row shown: %s\n", grid.Rows(), grid.GridRows(),
                grid.ScrollBar()->maximum(), lastShown ? "yes" : "NO");
    std::printf("table handed to SetData %.1f MB, row statuses %.1f MB\n", tableBytes / 1048576, statusBytes / 1048576);
    std::printf("memory growth over the table, from the empty grid on screen (statuses included) %.2f MB\n",
                (after - before) / 1048576);
    std::printf("memory growth over the table, from before the grid was created %.2f MB\n",
                (after - beforeGrid) / 1048576);
    return lastShown ? 0 : 1;
}
