#include "platform/engine/EngineEntry.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unistd.h>

#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "platform/core/runfile/ModelStructure.h"
#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/engine/ClassificationFitness.h"
#include "platform/engine/ClassificationStatistics.h"
#include "platform/engine/CustomFitnessProvider.h"
#include "platform/engine/Evaluator.h"
#include "platform/engine/FunctionCatalogue.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/SettingsCheck.h"
#include "platform/engine/Statistics.h"
#include "platform/engine/UserFunctions.h"

namespace engine {
namespace {

constexpr const char* kSource = "Engine";

// The two sets one after the other; a column at a time, asking `goOn`
// before each: false when it said no.
bool Concatenate(const Dataset& a, const Dataset& b, Dataset& d, const work::ContinueCallback& goOn)
{
    if (b.Rows == 0 || a.Variables != b.Variables) {
        d = a;
        return work::GoOn(goOn);
    }
    d.Rows = a.Rows + b.Rows;
    d.Variables = a.Variables;
    const std::size_t columns = std::min(a.Inputs.size() / std::max<std::size_t>(1, a.Rows),
                                         b.Inputs.size() / std::max<std::size_t>(1, b.Rows));
    d.Inputs.clear();
    d.Inputs.reserve(columns * d.Rows);
    for (std::size_t c = 0; c < columns; ++c) {
        if (!work::GoOn(goOn))
            return false;
        d.Inputs.insert(d.Inputs.end(), a.Column(c), a.Column(c) + a.Rows);
        d.Inputs.insert(d.Inputs.end(), b.Column(c), b.Column(c) + b.Rows);
    }
    d.Target = a.Target;
    d.Target.insert(d.Target.end(), b.Target.begin(), b.Target.end());
    return work::GoOn(goOn);
}

// The user functions and the custom fitness function run in the registered
// script providers unless the caller brings its own evaluator; null when none
// is needed.
std::unique_ptr<IUserFunctions> CustomFitnessFor(const Problem& problem, const std::string& runPath,
                                                 const IUserFunctions* user)
{
    if (user)
        return nullptr;
    return MakeScriptEvaluator(problem, runPath);
}

// The structure of the stored model modelId into `structure` (left as it is
// when the file has no such model); 0 or result::kBadModel with its reason
// kept for LastResultMessage. Raises what the reading raises.
long ReadModelStructure(const std::string& runPath, long modelId, ModelStructure& structure)
{
    // The model's shape only: its stored outputs are not needed.
    const auto model = LoadModel(runPath, modelId, false);
    if (!model)
        return 0;
    // The numbers come from the file: they must describe the chromosome
    // before they are narrowed and used.
    const std::string why = runfile::CheckModelStructure(*model);
    if (!why.empty()) {
        SetLastResultMessage("The model " + std::to_string(model->Index) + " is damaged: " + why + ".");
        return result::kBadModel;
    }
    structure.Genes = static_cast<int>(model->Genes);
    structure.Head = static_cast<int>(model->Head);
    structure.LinkingFunction = static_cast<int>(model->LinkingFunction);
    structure.ConstantsPerGene = static_cast<int>(model->ConstantsPerGene);
    if (model->RoundingThreshold > -999999)
        structure.RoundingThreshold = model->RoundingThreshold;
    structure.Slope = model->Slope;
    structure.Intercept = model->Intercept;
    return 0;
}

// The problem with the records the caller holds, when they are the file's
// (its training records, and its testing records or none); false when they
// are not, and the file's records must be read.
bool LoadWithHeld(const std::string& runPath, const EvolveCallbacks& held, Problem& problem,
                  const work::ContinueCallback& goOn)
{
    if (!held.HeldTraining)
        return false;
    problem = LoadProblem(runPath, RecordsRead::None, 0, goOn);
    const bool fileTests = runfile::RunFileReader(runPath).HasData(runfile::DataTable::Testing);
    bool stopped = false;
    const bool training = TrainingOfTable(*held.HeldTraining, runPath, problem, goOn, stopped);
    const bool testing =
        !stopped
        && (!fileTests || (held.HeldTesting && TestingOfTable(*held.HeldTesting, runPath, problem, goOn, stopped)));
    if (stopped)
        throw MrvnError(runfile::kReadStopped, kSource, "The records were not read: stopped.");
    return training && testing;
}

// Reads the problem (and the structure of the stored model modelId, when
// structure is given) from a run file, its records from `held` when they
// are the file's; 0, result::kStopped when goOn stopped
// the reading of the records, or the result code of a refusal with its
// reason kept for LastResultMessage.
long Load(const std::string& runPath, Problem& problem, ModelStructure* structure, long modelId,
          const work::ContinueCallback& goOn = {}, int firstTraining = 0, const EvolveCallbacks* held = nullptr,
          const RowsRead& rowsRead = {}, const RowsRead& rowsTaken = {})
{
    SetLastResultMessage({});
    try {
        if (!(held && firstTraining <= 0 && LoadWithHeld(runPath, *held, problem, goOn)))
            problem = firstTraining > 0 ? LoadProblem(runPath, RecordsRead::FirstTraining, firstTraining, goOn)
                                        : LoadProblem(runPath, true, goOn, rowsRead, rowsTaken);
        if (structure && modelId > 0)
            if (const long refused = ReadModelStructure(runPath, modelId, *structure); refused != 0)
                return refused;
    } catch (const MrvnError& e) {
        if (e.Number() == runfile::kReadStopped) {
            problem = Problem{};
            return result::kStopped;
        }
        SetLastResultMessage(e.Description());
        return e.Number() == result::kBadSettings ? result::kBadSettings : result::kDataMissing;
    } catch (const std::bad_alloc&) {
        return result::kOutOfMemory;
    } catch (...) {
        return result::kDataMissing;
    }
    return 0;
}

} // namespace

void WriteResultFileAtomically(const std::string& path, const std::vector<runfile::StoredModel>& models)
{
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw MrvnError(75, kSource, "Cannot create the result file: " + path + ": " + std::strerror(errno));
    ::close(fd);
    const std::string tmp(name.data());
    try {
        runfile::WriteResultFile(tmp, models);
    } catch (...) {
        std::remove(tmp.c_str());
        throw;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        throw MrvnError(75, kSource, "Cannot write the result file: " + path + ": " + why);
    }
}

long EvolveProblem(const Problem& problem, const EvolveCallbacks& callbacks, const RunRequest& request,
                   const std::string& resultFile, long& resultCount, IUserFunctions* user, unsigned threads)
{
    resultCount = 0;
    const std::string refused = CheckProblem(problem);
    SetLastResultMessage(refused);
    if (!refused.empty())
        return result::kBadSettings;
    try {
        Evolver evolver(problem, user, threads);
        RunOutcome outcome = evolver.Run(request, callbacks);
        if (outcome.Code == result::kOk || outcome.Code == result::kStopped) {
            resultCount = static_cast<long>(outcome.Models.size());
            if (callbacks.TakeModels) {
                callbacks.TakeModels(outcome.Models);
                return outcome.Code;
            }
            try {
                WriteResultFileAtomically(resultFile, outcome.Models);
            } catch (const MrvnError&) {
                resultCount = 0;
                return result::kResultFileFailed;
            }
        }
        return outcome.Code;
    } catch (const std::bad_alloc&) {
        return result::kOutOfMemory;
    } catch (...) {
        return result::kCallbackFailed;
    }
}

long EvolveMainFF(const EvolveCallbacks& callbacks, double stopValue, long stopCondition, long startupTries,
                  long continueRun, long hasTestingSet, long /*reserved*/, const std::string& runPath,
                  const std::string& /*runFilePath*/, const std::string& resultFile, std::span<const int> program,
                  std::span<const double> constants, long& resultCount, IUserFunctions* user)
{
    resultCount = 0;
    Problem problem;
    // A STOP while the records are read ends the run before it starts.
    const work::ContinueCallback goOn = [&callbacks] { return !callbacks.StopNow || !callbacks.StopNow(); };
    if (const long refused = Load(runPath, problem, nullptr, 0, goOn, 0, &callbacks); refused != 0)
        return refused;
    std::unique_ptr<IUserFunctions> custom = CustomFitnessFor(problem, runPath, user);
    if (custom)
        user = custom.get();
    // A STOP that came while the scripts' evaluator was being made could not
    // reach it: its scripts stop now, before the first one runs to its limit.
    if (custom && callbacks.StopNow && callbacks.StopNow())
        custom->Interrupt();
    RunRequest request;
    request.StopValue = stopValue;
    request.StopCondition = stopCondition;
    request.StartupTries = startupTries;
    request.Continue = continueRun != 0;
    request.HasTestingSet = hasTestingSet != 0;
    request.SaveHistory = problem.Settings.SaveRunHistory;
    request.SeedCodes.assign(program.begin(), program.end());
    request.SeedConstants.assign(constants.begin(), constants.end());
    return EvolveProblem(problem, callbacks, request, resultFile, resultCount, user, callbacks.Threads);
}

namespace {

// What a test works from once the model was checked against the run.
struct TestPlan {
    const FitnessFunction* Fitness = nullptr;
    SymbolSet Symbols;
    GenomeShape Shape;
    int Linking = 0;
};

// Checks the problem and the model; result::kOk and the plan, or the code
// of the refusal.
long PlanTest(const Problem& problem, const ModelStructure& structure, std::span<const int> chromosome,
              std::span<const double> constants, TestPlan& plan)
{
    const std::string refused = CheckProblem(problem);
    SetLastResultMessage(refused);
    if (!refused.empty())
        return result::kBadSettings;
    const EvolutionSettings& s = problem.Settings;
    plan.Fitness = FindFitnessFunction(s.Fitness.Id);
    if (!plan.Fitness)
        return result::kBadSettings;
    plan.Symbols = SymbolSet(problem.Functions, problem.Training.Variables, s.HasConstants());
    const int head = structure.Head > 0 ? structure.Head : s.Head;
    const int cpg = structure.ConstantsPerGene >= 0 ? structure.ConstantsPerGene : s.ConstantsPerGene;
    const int arity = std::max(1, plan.Symbols.MaxArity());
    GenomeShape shape = GenomeShape::Make(1, head, arity, s.HasConstants(), cpg);
    const int genes =
        structure.Genes > 0 ? structure.Genes : static_cast<int>(chromosome.size()) / std::max(1, shape.GeneLength());
    plan.Shape = GenomeShape::Make(genes, head, arity, s.HasConstants(), cpg);
    if (genes < 1 || static_cast<int>(chromosome.size()) != plan.Shape.Length()
        || static_cast<int>(constants.size()) < plan.Shape.ConstantCount()
        || !IsValidChromosome(plan.Shape, plan.Symbols, chromosome))
        return result::kBadModel;
    // The genes are joined two at a time by the linking function.
    plan.Linking = structure.LinkingFunction >= 0 ? structure.LinkingFunction : s.LinkingFunction;
    if (plan.Shape.Genes > 1) {
        const CatalogueFunction* link = FindCatalogueFunction(plan.Linking);
        if (!link || link->Arity != 2)
            return result::kBadModel;
    }
    return result::kOk;
}

// The test itself on sets it only reads, their derived columns already in
// place. `goOn` is asked between the steps, before every block of records
// evaluated and between the passes of the long sorts and the steps of the
// logistic fit, until the first record goes to `onRecord`: a no ends the
// test with result::kStopped, no record handed out and no statistic
// written.
long RunTest(const Problem& problem, const TestPlan& plan, const Dataset& train, const Dataset& test,
             const TestRecordCallback& onRecord, long dataSet, long recordCount, const ModelStructure& structure,
             std::span<double> statistics, std::span<const int> chromosome, std::span<const double> constants,
             IUserFunctions* user, const work::ContinueCallback& asked)
{
    // Once answered no, the question stays answered: the steps that do not
    // tell they were stopped are caught by the next question.
    bool stopped = false;
    const work::ContinueCallback goOn = [&] { return !stopped && !(stopped = !work::GoOn(asked)); };
    const EvolutionSettings& s = problem.Settings;
    const GenomeShape& shape = plan.Shape;
    if (!work::GoOn(goOn))
        return result::kStopped;
    // Classes of every set are cut at the training threshold, read by the
    // model's line in logistic regression.
    const bool logistic = s.ProblemCategory == categories::kLogisticRegression;
    ClassRule rule = logistic ? runfile::LogisticRule(structure.Slope, structure.Intercept, structure.RoundingThreshold)
                              : runfile::ThresholdRule(structure.RoundingThreshold);
    double threshold = structure.RoundingThreshold;
    const bool classes = IsClassCategory(s.ProblemCategory);
    double trainTargetMax = 0;
    if (classes && train.Rows > 0) {
        trainTargetMax = *std::max_element(train.Target.begin(), train.Target.end());
        if (std::isnan(threshold)) {
            Program trainProgram;
            Decode(shape, plan.Symbols, chromosome, constants.first(shape.ConstantCount()), plan.Linking,
                   trainProgram);
            Evaluator trainEvaluator;
            std::vector<double> trainOut(train.Rows);
            std::size_t trainErrors = 0;
            if (!trainEvaluator.EvaluateWhile(trainProgram, train, trainOut, user, goOn, trainErrors))
                return result::kStopped;
            for (double& v : trainOut)
                if (std::isnan(v))
                    v = 0.0;
            rule = ClassRuleFor(s.Fitness, train.Target, trainOut, trainTargetMax, goOn);
            threshold = rule.Threshold;
            if (!work::GoOn(goOn))
                return result::kStopped;
        }
    }
    Dataset both;
    const Dataset* chosen = nullptr;
    switch (dataSet) {
    case 1: chosen = &train; break;
    case 2: chosen = &test; break;
    case 100:
        if (!Concatenate(train, test, both, goOn))
            return result::kStopped;
        chosen = &both;
        break;
    default: return result::kDataMissing;
    }
    const Dataset& data = *chosen;
    if (data.Rows == 0)
        return result::kDataMissing;

    Program program;
    Decode(shape, plan.Symbols, chromosome, constants.first(shape.ConstantCount()), plan.Linking, program);
    Evaluator evaluator;
    std::vector<double> out(data.Rows);
    std::size_t errors = 0;
    if (!evaluator.EvaluateWhile(program, data, out, user, goOn, errors))
        return result::kStopped;
    // A calculation error zeroes a fitness in evolution only: a test
    // measures the model over the records that evaluate and counts the
    // others.
    // Without errors every record is valid: the set itself is measured.
    Dataset kept;
    std::vector<double> keptOut;
    if (errors > 0)
        KeepEvaluatedRecords(data, out, kept, keptOut);
    const Dataset& valid = errors > 0 ? kept : data;
    const std::span<const double> validOut =
        errors > 0 ? std::span<const double>(keptOut) : std::span<const double>(out);
    if (!work::GoOn(goOn))
        return result::kStopped;

    FitnessContext ctx = FitnessContext::Make(valid, s.Fitness, dataSet == 2);
    ctx.User = user;
    ctx.GoOn = goOn;
    // Only the training records fit the threshold (or the model brings
    // its stored one); every set, the training set included, is cut at
    // it, in the fitness as in the confusion matrix.
    if (classes) {
        ctx.ClassThreshold = threshold;
        ctx.ClassDirection = rule.Direction;
        ctx.ClassFlatClass = rule.FlatClass;
    }
    ModelFacts facts;
    facts.ProgramSize = program.Size;
    facts.MinSize = shape.Genes;
    facts.MaxSize = shape.Genes * (shape.Head + shape.Tail);
    std::vector<int> counts;
    CountVariables(program, data.Variables, counts);
    facts.VariablesUsed = static_cast<int>(std::count_if(counts.begin(), counts.end(), [](int c) { return c > 0; }));
    facts.Variables = static_cast<int>(data.Variables);
    const double fit = ComputeFitness(*plan.Fitness, ctx, validOut, 0, facts);
    if (!work::GoOn(goOn))
        return result::kStopped;
    // The most the model could score is that of the whole set.
    FitnessContext whole;
    if (errors > 0) {
        whole = FitnessContext::Make(data, s.Fitness, dataSet == 2);
    } else {
        whole = ctx;
        const FitnessContext plain;
        whole.User = plain.User;
        whole.ClassThreshold = plain.ClassThreshold;
    }
    const double maxFitness = plan.Fitness->Max(whole);
    if (!work::GoOn(goOn))
        return result::kStopped;
    // The figures, into `statistics` once the records are handed out.
    std::vector<double> measured(statistics.begin(), statistics.end());
    FillRegressionStatistics(ctx, s.Fitness.Id, validOut, errors, fit, maxFitness, s.ProblemCategory == 2, measured);
    if (classes && !FillClassificationStatistics(valid.Target, validOut, trainTargetMax, rule, measured, goOn))
        return result::kStopped;

    std::vector<char> isError(data.Rows);
    for (std::size_t r = 0; r < data.Rows; ++r) {
        isError[r] = std::isnan(out[r]);
        if (isError[r])
            out[r] = 0.0;
    }
    if (onRecord) {
        const std::size_t limit = recordCount > 0 ? std::min<std::size_t>(recordCount, data.Rows) : data.Rows;
        long keepGoing = 1;
        for (std::size_t r = 0; r < limit && keepGoing != 0; ++r) {
            double target = data.Target[r], value = out[r];
            try {
                onRecord(static_cast<long>(r), target, value, isError[r] ? 1L : 0L, keepGoing);
            } catch (...) {
                return result::kCallbackFailed;
            }
        }
    }
    std::copy(measured.begin(), measured.end(), statistics.begin());
    return result::kOk;
}

// Plans and runs a test, the sets read in place unless derived columns must
// join them: then into `ownTraining`/`ownTesting` when the caller gives its
// own sets up, else into copies. Tests of many models share one problem, and
// a copy of a large run's records per model would cost more than the test.
long TestGuarded(const Problem& problem, Dataset* ownTraining, Dataset* ownTesting, const TestRecordCallback& onRecord,
                 long dataSet, long recordCount, const ModelStructure& structure, std::span<double> statistics,
                 std::span<const int> chromosome, std::span<const double> constants, IUserFunctions* user,
                 const work::ContinueCallback& goOn)
{
    try {
        TestPlan plan;
        if (const long refused = PlanTest(problem, structure, chromosome, constants, plan); refused != result::kOk)
            return refused;
        if (plan.Symbols.UdfCount() == 0)
            return RunTest(problem, plan, problem.Training, problem.Testing, onRecord, dataSet, recordCount,
                           structure, statistics, chromosome, constants, user, goOn);
        Dataset trainCopy, testCopy;
        Dataset& train = ownTraining ? *ownTraining : (trainCopy = problem.Training);
        Dataset& test = ownTesting ? *ownTesting : (testCopy = problem.Testing);
        if (!AddDerivedColumns(plan.Symbols, problem.Functions, user, train))
            return result::kUdfTraining;
        if (!AddDerivedColumns(plan.Symbols, problem.Functions, user, test))
            return result::kUdfTesting;
        return RunTest(problem, plan, train, test, onRecord, dataSet, recordCount, structure, statistics, chromosome,
                       constants, user, goOn);
    } catch (const std::bad_alloc&) {
        return result::kOutOfMemory;
    } catch (...) {
        return result::kCallbackFailed;
    }
}

} // namespace

long LoadModelStructure(const std::string& runPath, long modelId, ModelStructure& structure)
{
    SetLastResultMessage({});
    try {
        return modelId > 0 ? ReadModelStructure(runPath, modelId, structure) : 0;
    } catch (const MrvnError& e) {
        SetLastResultMessage(e.Description());
        return result::kDataMissing;
    } catch (const std::bad_alloc&) {
        return result::kOutOfMemory;
    } catch (...) {
        return result::kDataMissing;
    }
}

long ProblemOutputs(const Problem& problem, long dataSet, const ModelStructure& structure,
                    std::span<const int> chromosome, std::span<const double> constants, std::vector<double>& outputs,
                    IUserFunctions* user, const work::ContinueCallback& goOn)
{
    try {
        if (dataSet != 1 && dataSet != 2)
            return result::kDataMissing;
        TestPlan plan;
        if (const long refused = PlanTest(problem, structure, chromosome, constants, plan); refused != result::kOk)
            return refused;
        const auto evaluate = [&](const Dataset& data) {
            if (data.Rows == 0)
                return result::kDataMissing;
            if (!work::GoOn(goOn))
                return result::kStopped;
            Program program;
            Decode(plan.Shape, plan.Symbols, chromosome, constants.first(plan.Shape.ConstantCount()), plan.Linking,
                   program);
            Evaluator evaluator;
            outputs.resize(data.Rows);
            std::size_t errors = 0;
            return evaluator.EvaluateWhile(program, data, outputs, user, goOn, errors) ? result::kOk : result::kStopped;
        };
        const Dataset& set = dataSet == 1 ? problem.Training : problem.Testing;
        if (plan.Symbols.UdfCount() == 0)
            return evaluate(set);
        // The derived columns join a copy of the set, as a test's do.
        Dataset own = set;
        if (!AddDerivedColumns(plan.Symbols, problem.Functions, user, own))
            return dataSet == 1 ? result::kUdfTraining : result::kUdfTesting;
        return evaluate(own);
    } catch (const std::bad_alloc&) {
        return result::kOutOfMemory;
    } catch (...) {
        return result::kCallbackFailed;
    }
}

long TestProblem(Problem&& problem, const TestRecordCallback& onRecord, long dataSet, long recordCount,
                 const ModelStructure& structure, std::span<double> statistics, std::span<const int> chromosome,
                 std::span<const double> constants, IUserFunctions* user, const work::ContinueCallback& goOn)
{
    return TestGuarded(problem, &problem.Training, &problem.Testing, onRecord, dataSet, recordCount, structure,
                       statistics, chromosome, constants, user, goOn);
}

long TestProblem(const Problem& problem, const TestRecordCallback& onRecord, long dataSet, long recordCount,
                 const ModelStructure& structure, std::span<double> statistics, std::span<const int> chromosome,
                 std::span<const double> constants, IUserFunctions* user, const work::ContinueCallback& goOn)
{
    return TestGuarded(problem, nullptr, nullptr, onRecord, dataSet, recordCount, structure, statistics, chromosome,
                       constants, user, goOn);
}

long TestingMainFF(const TestRecordCallback& onRecord, long dataSet, long /*reserved*/, long recordCount, long modelId,
                   const std::string& runPath, const std::string& /*runFilePath*/, long /*flag*/, long& out,
                   std::span<double> statistics, std::span<const int> chromosome, std::span<const double> constants,
                   IUserFunctions* user, const work::ContinueCallback& goOn, const RowsRead& rowsRead,
                   const RowsRead& rowsTaken)
{
    out = 0;
    Problem problem;
    ModelStructure structure;
    if (const long refused = Load(runPath, problem, &structure, modelId, goOn, 0, nullptr, rowsRead, rowsTaken);
        refused != 0) {
        out = refused;
        return refused;
    }
    std::unique_ptr<IUserFunctions> custom = CustomFitnessFor(problem, runPath, user);
    if (custom)
        user = custom.get();
    const long code = TestProblem(std::move(problem), onRecord, dataSet, recordCount, structure, statistics, chromosome,
                                  constants, user, goOn);
    out = code;
    return code;
}

long LoadTestProblem(const std::string& runPath, Problem& problem, const work::ContinueCallback& goOn)
{
    return Load(runPath, problem, nullptr, 0, goOn);
}

long TestStoredModel(const Problem& problem, const TestRecordCallback& onRecord, long dataSet, long recordCount,
                     long modelId, const std::string& runPath, std::span<double> statistics,
                     std::span<const int> chromosome, std::span<const double> constants, IUserFunctions* user,
                     const work::ContinueCallback& goOn)
{
    ModelStructure structure;
    if (const long refused = LoadModelStructure(runPath, modelId, structure); refused != 0)
        return refused;
    std::unique_ptr<IUserFunctions> custom = CustomFitnessFor(problem, runPath, user);
    if (custom)
        user = custom.get();
    return TestProblem(problem, onRecord, dataSet, recordCount, structure, statistics, chromosome, constants, user,
                       goOn);
}

long TestFirstTrainingRecordsFF(const TestRecordCallback& onRecord, long recordCount, long modelId,
                                 const std::string& runPath, std::span<double> statistics,
                                 std::span<const int> chromosome, std::span<const double> constants,
                                 IUserFunctions* user, const work::ContinueCallback& goOn)
{
    if (recordCount <= 0)
        return result::kDataMissing;
    // Whole blocks of the evaluator are read: a block's last records may be
    // computed otherwise than the same records inside a longer block (in the
    // last bits), and in the whole set these records lie in whole blocks.
    const std::size_t blocks = (static_cast<std::size_t>(recordCount) + Evaluator::kBlock - 1) / Evaluator::kBlock;
    const std::size_t read = std::min<std::size_t>(blocks * Evaluator::kBlock, std::numeric_limits<int>::max());
    Problem problem;
    ModelStructure structure;
    if (const long refused = Load(runPath, problem, &structure, modelId, goOn, static_cast<int>(read)); refused != 0)
        return refused;
    std::unique_ptr<IUserFunctions> custom = CustomFitnessFor(problem, runPath, user);
    if (custom)
        user = custom.get();
    return TestProblem(std::move(problem), onRecord, 1, recordCount, structure, statistics, chromosome, constants,
                       user, goOn);
}

} // namespace engine
