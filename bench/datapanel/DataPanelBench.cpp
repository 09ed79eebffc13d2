// The Data panel on a large run, offscreen: a run whose training set holds
// 1,000,000 records of 20 columns (19 inputs and the response) is opened,
// then the panel is shown on it from IPanel::Restore (its Training view: the
// grid, the column statistics, the chart area), and the grid scrolls to its
// last record. Prints the times and the memory the panel adds.
//   bench_datapanel [records] [columns] [repetitions of the scroll]

#include "bench/support/RandomRunFile.h"
#include "interfaces/IDataSet.h"
#include "library/data/ctlData.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/SqliteDb.h"
#include "bench/support/OffscreenDefaults.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// A function-finding run of random data.
void MakeRun(const std::string& path, int records, int columns)
{
    using benchruns::Param;
    using runfile::ParamValue;
    namespace keys = runfile::keys;
    // The training sample count is set to the full record count, so the parameters agree with a
    // run whose records are all for training.
    benchruns::MakeRandomRun(path, records, columns,
                             {Param(keys::kProblemCategory, ParamValue::FromLong(0)),
                              Param(keys::kGenes, ParamValue::FromLong(3)), Param(keys::kHead, ParamValue::FromLong(7)),
                              Param(keys::kTrainSamples, ParamValue::FromLong(records))});
}

} // namespace

int main(int argc, char* argv[])
{
    benchruns::UseOffscreenDefaults();
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 20;
    const int repetitions = argc > 3 ? std::max(3, std::atoi(argv[3])) : 7;
    // The process id in the name keeps two benches running at once from sharing a folder, which
    // matters because the whole folder is deleted at the end.
    const auto folder = std::filesystem::temp_directory_path() / ("mrvn-bench-datapanel-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bench-run.gep").string();

    // Decimal megabytes of the values as doubles: 1,000,000 x 20 x 8 bytes is 160 MB. The memory
    // ratios printed below are taken against this figure.
    const double rawMb = static_cast<double>(records) * columns * sizeof(double) / 1e6;
    std::printf("run: %d records x %d columns (raw data %.1f MB)\n", records, columns, rawMb);
    MakeRun(path, records, columns);

    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString(folder.string());
    auto run = core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
    // The row count is dropped; the call is made for its effect. Any loading it causes happens
    // before the baseline and the clock, so it is not charged to the panel.
    run->GetDataset(1)->Rows();

    datapanel::ctlData panel;
    panel.resize(1400, 900);
    panel.show();
    // Lets the empty panel lay itself out and paint first, so that this work is not timed as part
    // of Restore.
    QApplication::processEvents();

    // The peak is reset just before the resident size is read, so the later VmHWM minus this base
    // is the growth during Restore and not a peak left from making the run.
    benchruns::ResetPeak();
    const long baseKb = benchruns::StatusKb("VmRSS");
    auto t0 = Clock::now();
    QString status = QStringLiteral("1");
    panel.Restore(run->Parameters(), run, status);
    // Handles the events Restore has queued, so their layout and painting fall inside the measured
    // time.
    QApplication::processEvents();
    const double restoreMs = Ms(t0);
    // The status values are in units of 1024 bytes. Dividing by 1024 gives binary megabytes, and
    // 1.048576 turns those into decimal ones to match rawMb: 1,024,000 becomes 1000, then 1048.576
    // MB.
    const double addedMb = (benchruns::StatusKb("VmHWM") - baseKb) / 1024.0 * 1.048576;
    const double totalMb = benchruns::StatusKb("VmHWM") / 1024.0 * 1.048576;
    controls::MRVNFlexGrid* grid = panel.Grid();
    std::printf("  Restore -> Training view shown: %.1f ms (grid %ld rows)\n", restoreMs, grid->Rows());
    std::printf("  memory: the panel added %.1f MB at its peak (%.2fx the raw data); the process peak %.1f MB "
                "(%.2fx the raw data, the run's own copy included)\n",
                addedMb, addedMb / rawMb, totalMb, totalMb / rawMb);

    std::vector<double> ms;
    for (int r = 0; r < repetitions; ++r) {
        // Going back to the top and painting there is done before the clock starts, so each sample
        // covers only the jump down and its repaint.
        grid->SetTopRow(1);
        QApplication::processEvents();
        t0 = Clock::now();
        grid->SetTopRow(grid->Rows());
        QApplication::processEvents();
        ms.push_back(Ms(t0));
    }
    std::sort(ms.begin(), ms.end());
    // The loop leaves the grid at its end, so the first cell of its last row, printed below, shows
    // which record the scroll reached.
    const QString last = grid->GridText(grid->GridRows() - 1, 0);
    std::printf("  scroll to the last record: median %.2f ms, fastest %.2f ms (%d runs; last row shown: %s)\n",
                ms[ms.size() / 2], ms.front(), repetitions, last.toLocal8Bit().constData());

    // The order matters: the panel lets go first, then this reference to the run is dropped, and
    // only then is the folder with the run file and temporary files deleted.
    panel.Dispose(true);
    run.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
