#pragma once
// What the benchmarks share: medians of repeated timings and large
// function-finding runs made the way a user makes them, from a CSV file
// through the new-run importer.
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace benchruns {

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Writes folder/data/<name>.csv with `records` records of ten inputs x0..x9
// uniform in [0, 10) and y = x2 x8 + x0 - 0.5 x5, and makes folder/<name>.gep
// of it with `validationShare` of the records held back for validation.
inline bool MakeFunctionFindingRun(const std::filesystem::path& folder, const std::string& name, long records,
                                   unsigned seed, double validationShare)
{
    const std::filesystem::path csv = folder / "data" / (name + ".csv");
    std::filesystem::create_directories(folder / "data");
    std::ofstream out(csv);
    out << "x0,x1,x2,x3,x4,x5,x6,x7,x8,x9,y\n";
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> value(0.0, 10.0);
    char line[256];
    for (long r = 0; r < records; ++r) {
        double x[10];
        for (double& v : x)
            v = value(rng);
        const double y = x[2] * x[8] + x[0] - 0.5 * x[5];
        std::snprintf(line, sizeof line, "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\n", x[0], x[1], x[2],
                      x[3], x[4], x[5], x[6], x[7], x[8], x[9], y);
        out << line;
    }
    out.close();
    QProcess tool;
    tool.start(QStringLiteral(MRVN_BIN_DIR "/../tools/mrvn_make_run"),
               {QStringLiteral("sample"), QString::fromStdString((folder / (name + ".gep")).string()),
                QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), QString::fromStdString(csv.string()),
                QStringLiteral("0"), QStringLiteral("y"), QString::number(validationShare)});
    if (!tool.waitForFinished(600000) || tool.exitCode() != 0) {
        std::fprintf(stderr, "mrvn_make_run failed: %s\n", tool.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace benchruns
