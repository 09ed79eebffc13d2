// Importing a large CSV file as the new-run wizard does: reading the file
// (LoadFile) and turning the columns into the run's variables
// (ImportTraining). Writes a file of about 1 GB (or the size in MB given as
// the first argument) into a temporary folder, deletes it afterwards, and
// prints the time of each step and the peak resident memory of the process.
//
// The file: ten columns of numbers written with six or seven significant
// digits, one text column of five categories, one numeric response; one
// cell in a thousand is missing.
#include "interfaces/MrvnError.h"
#include "platform/wizard/NewRunBuilder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

qint64 WriteFile(const QString& path, qint64 targetBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    const char* const categories[] = {"north", "south", "east", "west", "centre"};
    file.write("x1,x2,x3,x4,x5,x6,x7,x8,x9,x10,region,y\n");
    QByteArray block;
    char cell[64];
    qint64 written = 0;
    std::uint64_t record = 0;
    while (written < targetBytes) {
        block.clear();
        for (int r = 0; r < 4096; ++r, ++record) {
            double sum = 0;
            for (int c = 0; c < 10; ++c) {
                const double v = value(rng);
                sum += v;
                if ((record * 10 + c) % 1000 == 999)
                    block += "?,";
                else {
                    const int n = std::snprintf(cell, sizeof cell, "%.6g,", v);
                    block.append(cell, n);
                }
            }
            block += categories[record % 5];
            const int n = std::snprintf(cell, sizeof cell, ",%.7g\n", sum);
            block.append(cell, n);
        }
        if (file.write(block) != block.size())
            return -1;
        written += block.size();
    }
    return file.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("import-bench.csv"));
    const qint64 size = WriteFile(path, megabytes * 1024 * 1024);
    if (size < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double fileMb = size / (1024.0 * 1024.0);
    const double baseline = PeakMegabytes();
    std::printf("file: %.0f MB (12 columns); peak memory before reading: %.0f MB\n", fileMb, baseline);

    try {
        wizard::NewRunBuilder builder;
        auto start = std::chrono::steady_clock::now();
        builder.LoadFile(path);
        const double readSeconds = Seconds(start);
        const double readPeak = PeakMegabytes();
        std::printf("LoadFile:       %6.1f s  %7.1f MB/s  peak %6.0f MB  (%.2f x the file)  records %d\n", readSeconds,
                    fileMb / readSeconds, readPeak, readPeak / fileMb, builder.Table().RowCount);

        builder.Choices.Category = wizard::ProblemCategory::kFunctionFinding;
        start = std::chrono::steady_clock::now();
        const wizard::ImportedData data = builder.ImportTraining();
        const double importSeconds = Seconds(start);
        const double importPeak = PeakMegabytes();
        std::printf("ImportTraining: %6.1f s                 peak %6.0f MB  (%.2f x the file)  variables %zu\n",
                    importSeconds, importPeak, importPeak / fileMb, data.Columns.size());
    } catch (const MrvnError& e) {
        std::printf("refused: %s\n", e.Description().c_str());
    }
    dir.remove();
    return 0;
}
