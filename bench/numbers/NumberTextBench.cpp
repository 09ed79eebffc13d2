// Timed harness: the number texts of a grid column of 1,000,000 records, as
// the results grid, the predictions grid and the data grid make them (the
// general form, in the user's locale), and the text of a results table of
// as many function-finding records (what Save and Copy write). Prints the
// time of each repeat and the median; run it under callgrind for
// instruction counts.
//
//   bench_numbers [records=1000000] [repeats=5]
#include "interfaces/ProblemCategory.h"
#include "library/results/ResultsControlHelper.h"
#include "platform/automation/NumberText.h"

#include "bench/support/BenchRuns.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-1000, 1000);
    std::vector<double> values(static_cast<std::size_t>(records));
    for (double& v : values)
        v = spread(random);

    std::vector<double> column, table;
    qsizetype characters = 0;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (double v : values)
            characters += automation::NumberText::FormatUser(v).size();
        column.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    std::vector<results::ResultRecord> rows(values.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].RecordId = long(i + 1);
        rows[i].Target = std::round(values[i]);
        rows[i].Value = values[i];
    }
    results::TableSettings settings;
    settings.Category = categories::kFunctionFinding;
    settings.FitnessFunction = 42; // residual
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        QString cells[6];
        for (const auto& row : rows) {
            results::FormatResultRow(row, settings, false, cells);
            characters += cells[2].size() + cells[3].size();
        }
        table.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    for (int r = 0; r < repeats; ++r)
        std::printf("repeat %d: column %.0f ms, grid rows %.0f ms\n", r + 1, column[std::size_t(r)],
                    table[std::size_t(r)]);
    std::printf("%ld values in the general form: median %.0f ms; %ld results grid rows: median %.0f ms (%lld "
                "characters)\n",
                records, benchruns::Median(column), records, benchruns::Median(table), (long long)characters);
    return 0;
}
