// Deploying one model over 100,000 records: the workbook built in memory,
// every formula's value computed, and the .xlsm written (embedded model:
// inputs, model formula, Class and Match columns, statistics, scoring
// example, summary, code module). Prints the time of each step and the
// peak memory. Arguments: records (100000), inputs (10), and a path to keep
// the workbook at (it is removed otherwise).
#include "interfaces/ProblemCategory.h"
#include "library/deploy/WorkbookBuilder.h"
#include "platform/excel/FormulaEvaluator.h"
#include "platform/excel/WorkbookWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>

#include <sys/resource.h>

using namespace deploy;
using Clock = std::chrono::steady_clock;

namespace {
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
} // namespace

int main(int argc, char** argv)
{
    const std::size_t rows = argc > 1 ? std::stoul(argv[1]) : 100000;
    const int inputs = argc > 2 ? std::stoi(argv[2]) : 10;
    const std::string keep = argc > 3 ? argv[3] : "";
    DeploymentData d;
    d.category = categories::kClassification;
    d.outputType = outputtype::kRaw;
    d.embed = true;
    d.dataSets = datasets::kTraining;
    for (int i = 0; i < inputs; ++i)
        d.headers.push_back("x" + std::to_string(i));
    d.headers.push_back("y");
    d.evaluate = [](const std::vector<double>& x) { return std::sin(x[0]) * x[1] - x[2] / (1.0 + x[3]); };
    d.training.sheetName = kTrainingSheet;
    d.training.rows = rows;
    d.training.inputs.assign(inputs, std::vector<double>(rows));
    std::uint32_t s = 12345;
    for (std::size_t k = 0; k < rows; ++k) {
        std::vector<double> x(inputs);
        for (int i = 0; i < inputs; ++i) {
            s = s * 1664525u + 1013904223u;
            x[i] = static_cast<double>(s % 100000) / 10000.0;
            d.training.inputs[i][k] = x[i];
        }
        d.training.outputs.push_back(d.evaluate(x));
        d.training.target.push_back(k % 2 ? 1.0 : 0.0);
    }
    d.threshold = 0.5;
    d.code = "Public Function gepModel(ByRef r As Range) As Double\r\n    gepModel = Sin(r(1)) * r(2) - r(3) / (1 + "
             "r(4))\r\nEnd Function\r\n";

    const std::string path =
        keep.empty() ? (std::filesystem::temp_directory_path() / "mrvn-deploy-bench.xlsm").string() : keep;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto t0 = Clock::now();
    excel::Workbook book;
    BuildModelWorkbook(d, book, {});
    const auto t1 = Clock::now();
    excel::FormulaEvaluator evaluator(book);
    InstallModelFunction(d, book, evaluator);
    evaluator.CalculateAll();
    const auto t2 = Clock::now();
    std::string error;
    // The bar as the save reports it: when it moved and to where.
    std::vector<std::pair<double, double>> bar;
    const bool saved = excel::SaveWorkbook(book, path, error, [&](std::size_t written, std::size_t total) {
        const double share = total > 0 ? static_cast<double>(written) / static_cast<double>(total) : 1.0;
        if (bar.empty() || share != bar.back().second)
            bar.emplace_back(Seconds(t2, Clock::now()), share);
        return true;
    });
    const auto t3 = Clock::now();
    std::printf("deploy %zu records x %d inputs: build %.2f s, values %.2f s, write %.2f s, total %.2f s%s\n", rows,
                inputs, Seconds(t0, t1), Seconds(t1, t2), Seconds(t2, t3), Seconds(t0, t3),
                saved ? "" : (" FAILED: " + error).c_str());
    std::printf("workbook: %s (%.1f MB)\n", path.c_str(),
                saved ? static_cast<double>(std::filesystem::file_size(path)) / 1e6 : 0.0);
    // The bar against the time of the save: where it stood at each quarter
    // of the time, and its longest stand-still.
    const double saving = Seconds(t2, t3);
    double longest = 0.0, last = 0.0;
    for (const auto& [at, share] : bar) {
        longest = std::max(longest, at - last);
        last = at;
    }
    longest = std::max(longest, saving - last);
    std::printf("save progress: %zu steps; at 1/4, 1/2, 3/4 of the time:", bar.size());
    for (const double quarter : {0.25, 0.5, 0.75}) {
        double share = 0.0;
        for (const auto& [at, s] : bar)
            if (at <= quarter * saving)
                share = s;
        std::printf(" %.0f%%", 100.0 * share);
    }
    std::printf("; longest stand-still %.2f s of %.2f s\n", longest, saving);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double data = static_cast<double>(rows) * (inputs + 2) * sizeof(double) / 1e6;
    std::printf("peak memory: %.0f MB before the deployment, %.0f MB after (the records: %.0f MB)\n",
                static_cast<double>(before.ru_maxrss) / 1e3, static_cast<double>(after.ru_maxrss) / 1e3, data);
    if (keep.empty())
        std::filesystem::remove(path);
    return saved ? 0 : 1;
}
