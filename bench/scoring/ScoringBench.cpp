// Timed harness: scoring a text file of new records with a model of the
// Diabetes sample (10 inputs, a random model of the run's own functions
// written as a program by the code generator), as the scoring panel does:
// records read one at a time, batches scored in the script helper, one line
// written per record. Prints the records per second of each repeat, the
// median, and the resident memory of this process and of the script helper
// at a tenth and at the end of the run, so that growth shows.
//
//   bench_scoring [records=1000000] [repeats=3]
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "library/model/ScoringHelpers.h"
#include "library/scoring/ScoringJob.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/engine/RunFileProblem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace fs = std::filesystem;
namespace codes = runfile::codes;

namespace {

// Resident memory of a process in megabytes (from /proc), 0 when unknown.
double ResidentMb(pid_t pid)
{
    // The file holds one "Key: value" entry per line, so the loop reads a key and then either its
    // value or the rest of the line. A status of 51200 kB comes back as 50 MB.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        // Drops the value, so that the next read starts at the key of the following line.
        std::string rest;
        std::getline(status, rest);
    }
    // Also reached when the process has already ended: the file does not open, the first read
    // fails and the loop is skipped.
    return 0;
}

// The script helpers this process started.
std::vector<pid_t> Helpers()
{
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the folders named by a number are processes; /proc holds other entries too.
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The command name stands in parentheses and may itself contain spaces or a ')', so the
        // fields are counted from the last one. From "812 (Mrvn5Script) S 790" the scan below
        // takes state S and parent 790. A process that ended since the listing leaves an empty
        // line and is passed over.
        const auto close = line.rfind(')');
        if (close == std::string::npos || line.find("Mrvn5Script") == std::string::npos)
            continue;
        int ppid = 0;
        char state = 0;
        std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid);
        // Keeps direct children only, so the helpers of another program running at the same time
        // are not counted.
        if (ppid == ::getpid())
            found.push_back(std::stoi(name));
    }
    return found;
}

// Looks the helpers up afresh on each call and adds up their memory; the sum is 0 while none is
// running.
double HelperMb()
{
    double mb = 0;
    for (pid_t pid : Helpers())
        mb += ResidentMb(pid);
    return mb;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;

    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / "Diabetes.gep";
    if (!fs::exists(sample)) {
        std::fprintf(stderr, "the sample runs are not built\n");
        return 1;
    }
    fs::create_directories(folder / "data");
    fs::create_directories(folder / "work");
    // The run is opened from a copy in the temporary folder, which leaves the build's own sample
    // as it was.
    fs::copy_file(sample, folder / "Diabetes.gep");
    for (const auto& entry : fs::directory_iterator(sample.parent_path() / "data"))
        fs::copy_file(entry.path(), folder / "data" / entry.path().filename());
    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString((folder / "work").string());
    auto run = core::RunFiles::OpenRunFile(QString::fromStdString((folder / "Diabetes.gep").string()), options);
    if (!run)
        return 1;
    model::ScoringHelpers::SetGrammarsFolder(QStringLiteral(MRVN_BIN_DIR "/grammars"));

    // A random model of the run's functions: every gene's head half functions.
    const engine::Problem problem = engine::LoadProblem(run->Path().toStdString());
    // The fixed seed repeats the same model on each start. The generator goes on to draw the
    // records below, so one more draw here would change those as well.
    std::mt19937 rng(29);
    auto model = run->Models()->NewModel(*run);
    const int inputs = run->GetDataset(IRun::kTraining)->TerminalCount();
    QStringList chromosome;
    for (long g = 0; g < model->Genes(); ++g) {
        for (long i = 0; i < model->GeneSize(); ++i) {
            // Each position starts as a random input. In the head an even draw replaces it with a
            // function, the tail keeps its inputs, and the positions after the tail take constant
            // code 0. With a head of 7 and a tail of 8, those are positions 0-6, 7-14 and 15
            // onwards.
            int code = codes::VariableCode(int(rng() % unsigned(inputs)));
            if (i < model->HeadSize() && rng() % 2 == 0)
                code = problem.Functions[rng() % problem.Functions.size()].Index;
            else if (i >= model->HeadSize() + model->TailSize())
                code = codes::ConstantCode(0);
            chromosome.append(QString::number(code));
        }
    }
    QString error;
    if (!model->SetChromosomeText(chromosome.join(u','), error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Has to come before the script is generated, since that call is handed the run and not the
    // model.
    run->Models()->SetCurrentModel(model);
    const QString script = model::ScoringHelpers::GenerateJavaScriptModel(run, 0);
    if (script.isEmpty())
        return 1;

    // The records: values around the sample's.
    const QString input = dir.filePath(QStringLiteral("records.csv"));
    {
        // The enclosing block closes the stream at its end, so the whole file is written out
        // before a job reads it.
        std::ofstream out(input.toStdString());
        const auto data = run->GetDataset(IRun::kTraining);
        for (int c = 0; c < inputs; ++c)
            out << (c ? "," : "") << data->GetLabel(c).toStdString();
        out << "\n";
        std::uniform_int_distribution<int> pick(0, data->Rows() - 1);
        char cell[64];
        for (long r = 0; r < records; ++r) {
            const int row = pick(rng);
            for (int c = 0; c < inputs; ++c) {
                // The factor runs from 0.9 to just under 1.1: a draw of 250 gives 0.95 and turns
                // 40 into 38. A zero in the sample stays zero.
                std::snprintf(cell, sizeof cell, "%s%.6g", c ? "," : "",
                              data->GetItem(c, row) * (0.9 + 0.2 * (rng() % 1000) / 1000.0));
                out << cell;
            }
            out << "\n";
        }
    }

    std::printf("scoring %ld records of a %d-input model (%lld characters of script)\n", records, inputs,
                static_cast<long long>(script.size()));
    std::vector<double> rates;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        scoring::ScoringSetup setup;
        setup.SourcePath = input;
        // Matches the line of labels written at the top of the input.
        setup.HasNames = true;
        setup.OutputPath = dir.filePath(QStringLiteral("scores.csv"));
        setup.Separator = 2;
        setup.Script = script;
        setup.InputCount = inputs;
        setup.Locale = QLocale::c();
        setup.PreviewRows = 100;
        setup.PreviewColumns = 50;
        scoring::ScoringJob job(setup);
        double tenthSelf = 0, tenthHelper = 0, endHelper = 0;
        job.BatchDone = [&](long done) {
            // A zero here means "not read yet", so the figures come from the first batch that
            // reaches a tenth, 100,000 of 1,000,000 records, and later batches leave them alone.
            if (tenthSelf == 0 && done >= records / 10) {
                tenthSelf = ResidentMb(::getpid());
                tenthHelper = HelperMb();
            }
            // Read inside the callback, while the job is still running. The test can hold for more
            // than one batch near the end; the last reading stands.
            if (done + setup.BatchSize >= records)
                endHelper = HelperMb();
        };
        // Started after the job is built, so its construction is not timed, while the memory
        // readings in the callback are.
        QElapsedTimer timer;
        timer.start();
        const scoring::ScoringOutcome outcome = job.Run();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!outcome.Completed) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(outcome.Error));
            return 1;
        }
        // Uses the count the job reports, not the one asked for: 1,000,000 records in 4 s give
        // 250,000 per second.
        const double rate = double(outcome.Records) / seconds;
        rates.push_back(rate);
        std::printf("repeat %d: %.2f s, %.0f records/s, %ld failed; memory at 10%%: self %.1f MB, helper %.1f MB; "
                    "at the end: self %.1f MB, helper %.1f MB\n",
                    repeat + 1, seconds, rate, outcome.Failed, tenthSelf, tenthHelper, ResidentMb(::getpid()),
                    endHelper);
    }
    // Ascending order puts the fastest repeat last. The middle index is 1 for three repeats; for
    // four it is 2, the upper of the two middle rates.
    std::sort(rates.begin(), rates.end());
    std::printf("median %.0f records/s, best %.0f records/s\n", rates[rates.size() / 2], rates.back());
    return 0;
}
