// The Data panel on a large run, offscreen: a run whose training set holds
// 1,000,000 records of 20 columns (19 inputs and the response) is opened,
// then the panel is shown on it from IPanel::Restore (its Training view: the
// grid, the column statistics, the chart area), and the grid scrolls to its
// last record. Prints the times and the memory the panel adds.
//   bench_datapanel [records] [columns] [repetitions of the scroll]

#include "interfaces/IDataSet.h"
#include "library/data/ctlData.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/RunParameterKeys.h"
#include "platform/core/runfile/SqliteDb.h"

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

long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

runfile::ParamEntry Param(const char* key, runfile::ParamValue value)
{
    const std::string k(key);
    const auto at = k.find('#');
    return {k.substr(0, at), k.substr(at + 1), value};
}

// A function-finding run, written row by row.
void MakeRun(const std::string& path, int records, int columns)
{
    using namespace runfile;
    namespace keys = runfile::keys;
    CreateEmptyRunFile(path, "Bench", "");
    SqliteDb db(path, SqliteDb::Mode::ReadWrite);
    db.Exec("PRAGMA journal_mode = OFF");
    db.Exec("PRAGMA synchronous = OFF");
    SqliteTransaction t(db);
    writer::WriteParameters(
        db, {Param(keys::kProblemCategory, ParamValue::FromLong(0)), Param(keys::kGenes, ParamValue::FromLong(3)),
             Param(keys::kHead, ParamValue::FromLong(7)), Param(keys::kTrainSamples, ParamValue::FromLong(records))});
    CreateDataTable(db, DataTable::Training, columns);
    std::string sql = "INSERT INTO TrainingSet VALUES (";
    for (int c = 0; c < columns; ++c)
        sql += "?, ";
    sql += "?)";
    auto s = db.Prepare(sql);
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    for (int r = 0; r < records; ++r) {
        s.Reset();
        for (int c = 0; c < columns; ++c)
            s.Bind(c + 1, value(rng));
        s.Bind(columns + 1, r + 1);
        s.Run();
    }
    t.Commit();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("MRVN_BIN_DIR"))
        qputenv("MRVN_BIN_DIR", MRVN_BIN_DIR);
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 20;
    const int repetitions = argc > 3 ? std::max(3, std::atoi(argv[3])) : 7;
    const auto folder = std::filesystem::temp_directory_path() / ("mrvn-bench-datapanel-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bench-run.gep").string();

    const double rawMb = static_cast<double>(records) * columns * sizeof(double) / 1e6;
    std::printf("run: %d records x %d columns (raw data %.1f MB)\n", records, columns, rawMb);
    MakeRun(path, records, columns);

    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString(folder.string());
    auto run = core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
    run->GetDataset(1)->Rows();

    datapanel::ctlData panel;
    panel.resize(1400, 900);
    panel.show();
    QApplication::processEvents();

    ResetPeak();
    const long baseKb = StatusKb("VmRSS");
    auto t0 = Clock::now();
    QString status = QStringLiteral("1");
    panel.Restore(run->Parameters(), run, status);
    QApplication::processEvents();
    const double restoreMs = Ms(t0);
    const double addedMb = (StatusKb("VmHWM") - baseKb) / 1024.0 * 1.048576;
    const double totalMb = StatusKb("VmHWM") / 1024.0 * 1.048576;
    controls::MRVNFlexGrid* grid = panel.Grid();
    std::printf("  Restore -> Training view shown: %.1f ms (grid %ld rows)\n", restoreMs, grid->Rows());
    std::printf("  memory: the panel added %.1f MB at its peak (%.2fx the raw data); the process peak %.1f MB "
                "(%.2fx the raw data, the run's own copy included)\n",
                addedMb, addedMb / rawMb, totalMb, totalMb / rawMb);

    std::vector<double> ms;
    for (int r = 0; r < repetitions; ++r) {
        grid->SetTopRow(1);
        QApplication::processEvents();
        t0 = Clock::now();
        grid->SetTopRow(grid->Rows());
        QApplication::processEvents();
        ms.push_back(Ms(t0));
    }
    std::sort(ms.begin(), ms.end());
    const QString last = grid->GridText(grid->GridRows() - 1, 0);
    std::printf("  scroll to the last record: median %.2f ms, fastest %.2f ms (%d runs; last row shown: %s)\n",
                ms[ms.size() / 2], ms.front(), repetitions, last.toLocal8Bit().constData());

    panel.Dispose(true);
    run.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
