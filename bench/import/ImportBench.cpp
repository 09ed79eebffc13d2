// Importing a large CSV file as the new-run wizard does: reading the file
// (LoadFile) and turning the columns into the run's variables
// (ImportTraining). Writes a file of about 1 GB (or the size in MB given as
// the first argument) into a temporary folder, deletes it afterwards, and
// prints the time of each step and the peak resident memory of the process.
//
// The file: ten columns of numbers written with six or seven significant
// digits, one text column of five categories, one numeric response; one
// cell in a thousand is missing. A size of 0 skips it.
//
// Then a run is created (Create: import and run file) from a file whose text
// column is an identifier, one distinct value a record: 1,000,000 records
// (or the count given as the second argument); its time shows that the
// categories of such a column are counted in one pass. It also prints the
// longest time between two of Create's questions about Cancel and from its
// last question to its end: the longest a Cancel waits to be heard.
#include "interfaces/MrvnError.h"
#include "platform/wizard/NewRunBuilder.h"
#include "platform/wizard/TemplateFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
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

// A record count of identifiers ("id0000001", ...), a measurement and a
// numeric response.
qint64 WriteIdentifierFile(const QString& path, long records)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write("id,x,y\n");
    QByteArray block;
    char line[96];
    for (long r = 0; r < records; ++r) {
        const int n = std::snprintf(line, sizeof line, "id%07ld,%ld.5,%ld\n", r, r % 1000, (r * 7) % 101);
        block.append(line, n);
        if (block.size() > (1 << 20)) {
            if (file.write(block) != block.size())
                return -1;
            block.clear();
        }
    }
    if (file.write(block) != block.size())
        return -1;
    return file.size();
}

// Creates a run from a file of `records` distinct identifiers and prints
// the time of each step.
int CreateFromIdentifiers(const QTemporaryDir& dir, long records)
{
    const QString path = dir.filePath(QStringLiteral("identifiers.csv"));
    if (WriteIdentifierFile(path, records) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    try {
        wizard::NewRunBuilder builder;
        auto start = std::chrono::steady_clock::now();
        builder.LoadFile(path);
        const double readSeconds = Seconds(start);
        builder.Choices.Category = wizard::ProblemCategory::kFunctionFinding;
        start = std::chrono::steady_clock::now();
        auto asked = start;
        double longest = 0, longestAfter = 0, share = 0;
        long questions = 0;
        builder.Create(wizard::TemplateFile::DefaultFolder(), dir.filePath(QStringLiteral("identifiers.gep")),
                       [&](double told) {
                           if (Seconds(asked) > longest) {
                               longest = Seconds(asked);
                               longestAfter = share;
                           }
                           share = told;
                           asked = std::chrono::steady_clock::now();
                           ++questions;
                           return true;
                       });
        const double createSeconds = Seconds(start);
        const double afterLast = Seconds(asked);
        std::printf("%ld distinct identifiers: LoadFile %5.1f s, Create %6.1f s (import, run file, categories "
                    "counted), peak %6.0f MB\n",
                    records, readSeconds, createSeconds, PeakMegabytes());
        std::printf("  Create asked %ld times; longest between two questions %.2f s (after %.0f %% told), from "
                    "the last one to its end %.2f s\n",
                    questions, longest, 100 * longestAfter, afterLast);
    } catch (const MrvnError& e) {
        std::printf("refused: %s\n", e.Description().c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("MRVN_BIN_DIR"))
        qputenv("MRVN_BIN_DIR", MRVN_BIN_DIR);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
    const long identifiers = argc > 2 ? std::atol(argv[2]) : 1000000;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    if (megabytes <= 0)
        return CreateFromIdentifiers(dir, identifiers);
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
    QFile::remove(path);
    const int created = CreateFromIdentifiers(dir, identifiers);
    dir.remove();
    return created;
}
