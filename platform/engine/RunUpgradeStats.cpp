#include "platform/engine/RunUpgradeStats.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/StoredModelOutputs.h"

namespace engine {
namespace {

// The ModelsExt5 columns a statistic writes.
struct Figures {
    std::vector<std::pair<std::string_view, double>> Values;
};

void Store(runfile::SqliteDb& db, std::int64_t modelId, const Figures& f)
{
    runfile::writer::WriteModelFigures(db, modelId, f.Values);
}

// A no from the question ends the computation of a model: it answers false
// and the caller asks again.
using Compute =
    std::function<bool(const Problem&, const runfile::StoredModel&, Figures&, const work::ContinueCallback&)>;

// Thrown out of the work when the question said no.
struct Stopped {};

// With `path` (a file whose changes are all committed) the records are
// read through readers of their own, a large table in parts at once, rather
// than through `db` alone; with `training` too, the training records are
// that table's when it is the file's (TrainingOfTable), and nothing else of
// the records is read.
long ForModelsIn(runfile::SqliteDb& db, std::int64_t onlyModel, const Compute& compute,
                 const work::ContinueCallback& goOn, const std::string* path = nullptr,
                 const runfile::DataMatrix* training = nullptr)
{
    try {
        runfile::RunFileReader reader(db);
        Problem problem;
        try {
            bool held = false;
            if (path && training) {
                problem = LoadProblem(*path, RecordsRead::None, 0, goOn);
                bool stopped = false;
                held = TrainingOfTable(*training, *path, problem, goOn, stopped);
                if (stopped)
                    throw Stopped{};
            }
            if (!held)
                problem = path ? LoadProblem(*path, RecordsRead::All, 0, goOn)
                               : LoadProblem(reader, RecordsRead::All, 0, goOn);
        } catch (const Stopped&) {
            throw;
        } catch (...) {
            if (!work::GoOn(goOn))
                throw Stopped{};
            throw;
        }
        // The figures come from the models' programs on the records: the
        // stored outputs (a million values a model on a large run, read
        // without a pause to ask goOn) stay in the file.
        std::vector<runfile::StoredModel> models;
        if (onlyModel > 0) {
            if (auto m = reader.ReadModel(onlyModel, false))
                models.push_back(std::move(*m));
            else
                return -2;
        } else {
            models = reader.ReadModels(true, false);
        }
        // Every figure is worked out before the first is written: a stop
        // leaves the file untouched.
        std::vector<std::pair<std::int64_t, Figures>> computed;
        for (const auto& m : models) {
            if (!work::GoOn(goOn))
                throw Stopped{};
            Figures f;
            const bool done = compute(problem, m, f, goOn);
            if (!work::GoOn(goOn))
                throw Stopped{};
            if (done)
                computed.emplace_back(m.Id, std::move(f));
        }
        runfile::SqliteTransaction tx(db);
        for (const auto& [id, f] : computed)
            Store(db, id, f);
        tx.Commit();
        return 0;
    } catch (const Stopped&) {
        return kStatsStopped;
    } catch (...) {
        // A statement interrupted by the question is a stop as well.
        return work::GoOn(goOn) ? -1 : kStatsStopped;
    }
}

long ForModels(const std::string& runPath, std::int64_t onlyModel, const Compute& compute,
               const work::ContinueCallback& goOn = {}, const runfile::DataMatrix* training = nullptr)
{
    try {
        // The connection of this call alone, on its thread.
        runfile::SqliteDb db(runPath, runfile::SqliteDb::Mode::ReadWrite, runfile::SqliteDb::Threads::OneAtATime);
        return ForModelsIn(db, onlyModel, compute, goOn, &runPath, training);
    } catch (...) {
        return -1;
    }
}

// The model's outputs on the training records, asking goOn as they are
// computed; non-finite outputs count as 0.
bool TrainingOutputs(const Problem& p, const runfile::StoredModel& m, std::vector<double>& out,
                     const work::ContinueCallback& goOn)
{
    if (p.Training.Rows == 0 || !EvaluateStoredModel(p, m, p.Training, out, nullptr, goOn))
        return false;
    for (double& v : out)
        if (!std::isfinite(v))
            v = 0.0;
    return true;
}

bool OutputStats(const Problem& p, const runfile::StoredModel& m, Figures& f, const work::ContinueCallback& goOn)
{
    std::vector<double> out;
    if (p.Training.Rows == 0 || !EvaluateStoredModel(p, m, p.Training, out, nullptr, goOn))
        return false;
    std::size_t errors = 0;
    for (double& v : out)
        if (!std::isfinite(v)) {
            v = 0.0;
            ++errors;
        }
    const double n = static_cast<double>(out.size());
    double sum = 0;
    for (double v : out)
        sum += v;
    const double mean = sum / n;
    double ss = 0;
    for (double v : out)
        ss += (v - mean) * (v - mean);
    const auto& t = p.Training.Target;
    const double tmax = *std::max_element(t.begin(), t.end());
    f.Values = {{"TrainAverage", mean},
                {"TrainStdev", out.size() > 1 ? std::sqrt(ss / (n - 1)) : 0.0},
                {"TrainMin", *std::min_element(out.begin(), out.end())},
                {"TrainMax", *std::max_element(out.begin(), out.end())},
                {"TrainSetTargetMaxValue", tmax},
                {"TrainSetTargetMinValue", *std::min_element(t.begin(), t.end())},
                {"TrainSetTargetNoOfMaxVals", static_cast<double>(std::count(t.begin(), t.end(), tmax))},
                {"TrainCalcErrors", static_cast<double>(errors)}};
    return true;
}

bool LogisticStats(const Problem& p, const runfile::StoredModel& m, Figures& f, const work::ContinueCallback& goOn)
{
    std::vector<double> out;
    if (!TrainingOutputs(p, m, out, goOn))
        return false;
    const auto& t = p.Training.Target;
    const LogisticFit fit = FitLogistic(t, out, *std::max_element(t.begin(), t.end()), goOn);
    f.Values = {{"Slope", fit.Ok ? fit.Slope : 0.0},
                {"Intercept", fit.Ok ? fit.Intercept : 0.0},
                {"RoundingThreshold", fit.Ok && fit.Slope != 0 ? fit.Threshold() : -999999.0}};
    return true;
}

} // namespace

long CalculateSomeStatsForRunUpgrade(const std::string& runPath) { return ForModels(runPath, 0, OutputStats); }

long CalculateSomeStatsForRunUpgrade(const std::string& runPath, const work::ContinueCallback& goOn)
{
    return ForModels(runPath, 0, OutputStats, goOn);
}

long CalculateAllLogisticRegressionStats(const std::string& runPath, const work::ContinueCallback& goOn)
{
    return ForModels(runPath, 0, LogisticStats, goOn);
}

long CalculateAllLogisticRegressionStats(const std::string& runPath, const runfile::DataMatrix* training,
                                         const work::ContinueCallback& goOn)
{
    return ForModels(runPath, 0, LogisticStats, goOn, training);
}

long CalculateSomeStatsForRunUpgrade(runfile::SqliteDb& db, const work::ContinueCallback& goOn)
{
    return ForModelsIn(db, 0, OutputStats, goOn);
}

long CalculateAllLogisticRegressionStats(runfile::SqliteDb& db, const work::ContinueCallback& goOn)
{
    return ForModelsIn(db, 0, LogisticStats, goOn);
}

long CalculateLogisticRegressionStatsForModel(const std::string& runPath, std::int64_t modelId,
                                              const work::ContinueCallback& goOn)
{
    return modelId > 0 ? ForModels(runPath, modelId, LogisticStats, goOn) : -2;
}

long CalculateLogisticRegressionStatsForModel(const std::string& runPath, std::int64_t modelId,
                                              const runfile::DataMatrix* training, const work::ContinueCallback& goOn)
{
    return modelId > 0 ? ForModels(runPath, modelId, LogisticStats, goOn, training) : -2;
}

} // namespace engine
