#pragma once
// Test doubles of the testing bridge: a scripted engine, sinks that record
// what they are told, and a run with models that keep their statistics.
#include "library/foundation/FakeRun.h"
#include "library/foundation/PromptRecorder.h"

#include "interfaces/IDataSetSeries.h"
#include "interfaces/IModelStats.h"
#include "interfaces/ITestingSink.h"
#include "library/runner/BridgeEngine.h"
#include "library/runner/RunControlHelpers.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bridgetest {

// One record the scripted engine reports.
struct EngineRecord {
    double Target = 0;
    double Model = 0;
    long IsError = 0;
};

// An engine whose answers a test writes: the records it reports, the
// statistics and result it leaves, and what it was called with.
class ScriptedEngine : public runner::IBridgeEngine {
public:
    // The arguments of one TestingMainFF call, copied out of the spans because a span does not own
    // its data and the caller's buffers may be gone when the test looks. HadCallback tells whether
    // a record callback was passed at all.
    struct TestCall {
        long DataSet = 0, Reserved = 0, RecordCount = 0, ModelId = 0, Flag = 0;
        std::string RunPath, RunFilePath;
        std::vector<int> Chromosome;
        std::vector<double> Constants;
        bool HadCallback = false;
    };

    // Construction registers the object, so it has to exist before the code under test asks for
    // the default engine.
    ScriptedEngine() { runner::BridgeEngine::SetDefault(this); }
    // Sets null rather than the engine that was there before, so two of these should not overlap:
    // the end of either one clears the default.
    ~ScriptedEngine() override { runner::BridgeEngine::SetDefault(nullptr); }

    // Plays the script in a fixed order: the go-on question, the log entry, the hook, the records,
    // the statistics, then the throw or the result. The unnamed long& is left unwritten.
    long TestingMainFF(const RecordCallback& onRecord, long dataSet, long reserved, long recordCount, long modelId,
                       const std::string& runPath, const std::string& runFilePath, long flag, long&,
                       std::span<double> statistics, std::span<const int> chromosome, std::span<const double> constants,
                       const work::ContinueCallback& goOn) override
    {
        // Asked once while the records are read, when the case wants it.
        if (AsksGoOn && !work::GoOn(goOn))
            return runner::runresult::kStopped;
        // Logged after the go-on question, so a call stopped there leaves no entry in Tests. The
        // order of the values must follow the fields of TestCall, since neighbours of type long
        // would swap without a compile error.
        Tests.push_back({dataSet,
                         reserved,
                         recordCount,
                         modelId,
                         flag,
                         runPath,
                         runFilePath,
                         {chromosome.begin(), chromosome.end()},
                         {constants.begin(), constants.end()},
                         static_cast<bool>(onRecord)});
        // Runs once the call is logged and before any record goes out, so a hook can already see
        // its own call at the back of Tests.
        if (WhileTesting)
            WhileTesting();
        // Starts again with each call, so the count is that of the latest test and not a sum.
        RecordsReported = 0;
        if (onRecord) {
            // The callback may set this to zero. The loop looks at it after the record is counted,
            // so with five records and a stop at index 1, RecordsReported ends at 2.
            long keepGoing = 1;
            for (std::size_t i = 0; i < Records.size() && keepGoing != 0; ++i) {
                // Local copies keep the script intact even if the callback writes through its
                // arguments.
                double t = Records[i].Target, m = Records[i].Model;
                onRecord(static_cast<long>(i), t, m, Records[i].IsError, keepGoing);
                ++RecordsReported;
            }
        }
        // Copies as many values as both sides hold. With 3 scripted values and room for 45,
        // entries 3 to 44 keep what the caller had put there.
        for (std::size_t i = 0; i < Statistics.size() && i < statistics.size(); ++i)
            statistics[i] = Statistics[i];
        // Thrown last, so a caller meets the failure after its records and statistics have already
        // arrived.
        if (Throw)
            throw MrvnError(5, "ScriptedEngine", "engine failure");
        return Result;
    }

    // Tells each count of ReadRows taken, then read on a thread of its own,
    // one count after the other, before it tests as TestingMainFF does.
    long TestingMainFFTellingRows(const RecordCallback& onRecord, long dataSet, long reserved, long recordCount,
                                  long modelId, const std::string& runPath, const std::string& runFilePath, long flag,
                                  long& out, std::span<double> statistics, std::span<const int> chromosome,
                                  std::span<const double> constants, const work::ContinueCallback& goOn,
                                  const RowsRead& rowsRead, const RowsRead& rowsTaken) override
    {
        // Runs through all counts before the go-on question in TestingMainFF, so the rows are told
        // even for a test that is then stopped.
        for (const std::int64_t rows : ReadRows) {
            // Called on the caller's own thread, unlike rowsRead below, which lets a test tell the
            // two apart by thread id.
            if (rowsTaken)
                rowsTaken(rows);
            // The join at once makes the capture by reference valid and keeps the calls from
            // overlapping: for counts 10 and 20 the order is taken 10, read 10, taken 20, read 20.
            // The callback must not throw, as an exception leaving a thread's function ends the
            // process.
            if (rowsRead)
                std::thread([&] { rowsRead(rows); }).join();
        }
        // Goes through the plain test, so this call also lands in Tests and obeys the same script.
        return TestingMainFF(onRecord, dataSet, reserved, recordCount, modelId, runPath, runFilePath, flag, out,
                             statistics, chromosome, constants, goOn);
    }

    long CreateTreeFF_Init(long, const std::string&, std::span<const int> chromosome,
                           std::span<const double> constants) override
    {
        // Replaced by each call, so these hold the arguments of the latest one, while TreeInits
        // keeps counting. A nonzero TreeInitResult does not keep them from being stored.
        TreeChromosome.assign(chromosome.begin(), chromosome.end());
        TreeConstants.assign(constants.begin(), constants.end());
        ++TreeInits;
        return TreeInitResult;
    }
    long CreateTreeFF(long gene) override
    {
        // Picks the gene, counted from zero, and rewinds to its first node. An index outside
        // TreeGenes is accepted here and shows up as an immediate end in get_NextPosition.
        m_gene = gene;
        m_next = 0;
        return 0;
    }
    // Returns 0 with a node filled in, or 1 at the end with the node left untouched. For a gene of
    // two nodes the answers are 0, 0, 1, and 1 again on further calls.
    long get_NextPosition(TreeNodeRecord& node) override
    {
        // Also covers a call before any CreateTreeFF, when m_gene is still -1. The sign is tested
        // first because the cast would turn a negative value into a huge index.
        if (m_gene < 0 || static_cast<std::size_t>(m_gene) >= TreeGenes.size())
            return 1;
        const auto& nodes = TreeGenes[static_cast<std::size_t>(m_gene)];
        if (m_next >= nodes.size())
            return 1;
        node = nodes[m_next++];
        return 0;
    }
    // Counted apart from TreeInits so that a test can check that the two match. The chosen gene
    // and position stay as they are.
    void CreateTreeFF_End() override { ++TreeEnds; }

    double CalcularRSquare(long, long count, long& errorFlag, std::span<const double> x,
                           std::span<const double> y) override
    {
        // The count is stored as passed, and it also sets how much of x and y is copied, so it
        // must lie between 0 and the length of the shorter span.
        RSquareCount = count;
        RSquareX.assign(x.begin(), x.begin() + count);
        RSquareY.assign(y.begin(), y.begin() + count);
        errorFlag = RSquareError;
        return RSquare;
    }

    long CalculateFitness(const RecordCallback& onRecord, long count, long terminalCountLessOne, long fitnessData1,
                          long fitnessData2, std::span<const double> targets, std::span<const double> outputs,
                          std::span<const int> mask, std::span<const double> parameters, long fitnessId,
                          long withParsimony, long programSize, long genes, long maxProgramSize,
                          std::span<double> statistics, const std::string& customFitnessCode,
                          std::span<const double> modelInfo, std::span<const double> scaledTotals,
                          std::span<const double> predictorValues, const std::string& runFilePath,
                          long timeoutMs) override
    {
        // Overwrites the previous call, so a test that expects several reads FitnessCalls too. The
        // initialiser relies on the field order of FitnessCall.
        Fitness = {count,
                   terminalCountLessOne,
                   fitnessData1,
                   fitnessData2,
                   {targets.begin(), targets.end()},
                   {outputs.begin(), outputs.end()},
                   {mask.begin(), mask.end()},
                   {parameters.begin(), parameters.end()},
                   fitnessId,
                   withParsimony,
                   programSize,
                   genes,
                   maxProgramSize,
                   customFitnessCode,
                   {modelInfo.begin(), modelInfo.end()},
                   {scaledTotals.begin(), scaledTotals.end()},
                   {predictorValues.begin(), predictorValues.end()},
                   runFilePath,
                   timeoutMs,
                   static_cast<bool>(onRecord)};
        ++FitnessCalls;
        if (onRecord) {
            long keepGoing = 1;
            // Reports the caller's own targets and outputs, not the scripted Records, and always
            // with error flag 0. The mask is recorded but skips nothing. Both spans need at least
            // count elements when a callback is given.
            for (long i = 0; i < count && keepGoing != 0; ++i) {
                double t = targets[static_cast<std::size_t>(i)], o = outputs[static_cast<std::size_t>(i)];
                onRecord(i, t, o, 0, keepGoing);
            }
        }
        // Uses the same Statistics as TestingMainFF, so a case that calls both gets the same
        // numbers from each.
        for (std::size_t i = 0; i < Statistics.size() && i < statistics.size(); ++i)
            statistics[i] = Statistics[i];
        return FitnessResult;
    }
    void CalculateUpDownsTesting(std::span<const double> targets, std::span<const double> outputs, long count,
                                 double& accuracy, double& error, double& hits, double& errors) override
    {
        UpDownTargets.assign(targets.begin(), targets.end());
        UpDownOutputs.assign(outputs.begin(), outputs.end());
        UpDownCount = count;
        // Four different constants, so that a caller that mixes up its out-parameters gets a
        // visibly wrong value.
        accuracy = 40.5;
        error = 41.5;
        hits = 42.5;
        errors = 43.5;
    }

    long TimeSeriesPredictionInit(const std::string& runPath, long count, const std::string&,
                                  std::span<const int> chromosome, std::span<const double> constants,
                                  const work::ContinueCallback& goOn) override
    {
        // Asked once while the records are read.
        if (!work::GoOn(goOn))
            return -1;
        // Reached after the go-on question, so a stopped start returns -1 with PredictionInits and
        // the recorded arguments unchanged.
        PredictionPath = runPath;
        PredictionCount = count;
        PredictionChromosome.assign(chromosome.begin(), chromosome.end());
        PredictionConstants.assign(constants.begin(), constants.end());
        ++PredictionInits;
        return PredictionInitResult;
    }
    long TimeSeriesPrediction(long embeddingDimension, long count, std::span<double> values, std::span<int> flags,
                              const work::ContinueCallback& goOn) override
    {
        // Asked once before the values are computed.
        if (!work::GoOn(goOn))
            return -1;
        // Comes after the go-on question, so the hook does not run for a prediction stopped there,
        // and before any value is written.
        if (WhilePredicting)
            WhilePredicting();
        PredictionEmbedding = embeddingDimension;
        PredictionSize = static_cast<long>(values.size());
        PredictionBuffer = values.data();
        (void)count;
        // The size of the buffer, not count, sets how many values are written, so flags must be at
        // least as long as values.
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = PredictedValue(static_cast<long>(i));
            // A flag of 1 marks a good value and 0 a failed one. With FailedFlags holding 2 and
            // four values the flags are 1, 1, 0, 1; the failed value itself is still written.
            flags[i] = FailedFlags.count(static_cast<long>(i)) ? 0 : 1;
        }
        return PredictionResult;
    }

    // TestingMainFF
    std::vector<EngineRecord> Records;
    // Left empty, it makes the engine leave the caller's statistics as they were.
    std::vector<double> Statistics;
    long Result = 0;
    // Affects TestingMainFF, and through it TestingMainFFTellingRows; CalculateFitness does not
    // look at it.
    bool Throw = false;
    bool AsksGoOn = false;
    std::function<void()> WhileTesting;
    // The records the test reads before it tests, as it tells them.
    std::vector<std::int64_t> ReadRows;
    // One entry for each test that got past the go-on question, in call order.
    std::vector<TestCall> Tests;
    std::size_t RecordsReported = 0;
    // Tree layout: the nodes of each gene.
    std::vector<std::vector<TreeNodeRecord>> TreeGenes;
    long TreeInitResult = 0;
    int TreeInits = 0, TreeEnds = 0;
    std::vector<int> TreeChromosome;
    std::vector<double> TreeConstants;
    // R-square
    double RSquare = 0.75;
    // Handed out through errorFlag; RSquare is returned whatever its value.
    long RSquareError = 0;
    long RSquareCount = 0;
    std::vector<double> RSquareX, RSquareY;
    // Fitness
    struct FitnessCall {
        // Field order matters here, since CalculateFitness fills the struct by position.
        long Count = 0, TerminalCountLessOne = 0, FitnessData1 = 0, FitnessData2 = 0;
        std::vector<double> Targets, Outputs;
        std::vector<int> Mask;
        std::vector<double> Parameters;
        long FitnessId = 0, WithParsimony = 0, ProgramSize = 0, Genes = 0, MaxProgramSize = 0;
        std::string Code;
        std::vector<double> ModelInfo, ScaledTotals, PredictorValues;
        std::string RunFilePath;
        long TimeoutMs = 0;
        bool HadCallback = false;
    } Fitness;
    int FitnessCalls = 0;
    long FitnessResult = 0;
    std::vector<double> UpDownTargets, UpDownOutputs;
    long UpDownCount = 0;
    // Prediction
    std::function<double(long)> PredictedValue = [](long i) { return static_cast<double>(i); };
    std::set<long> FailedFlags;
    long PredictionInitResult = 0, PredictionResult = 0;
    // Called as the prediction starts computing (on the thread it runs on).
    std::function<void()> WhilePredicting;
    int PredictionInits = 0;
    std::string PredictionPath;
    long PredictionCount = 0, PredictionEmbedding = 0, PredictionSize = 0;
    // Kept for comparing addresses, not for reading: the buffer belongs to the caller and may be
    // freed after the call.
    const double* PredictionBuffer = nullptr; // where the last prediction wrote its values
    std::vector<int> PredictionChromosome;
    std::vector<double> PredictionConstants;

private:
    // Stays -1 until CreateTreeFF picks a gene, which makes get_NextPosition report the end.
    long m_gene = -1;
    std::size_t m_next = 0;
};

// A model that keeps its program, its statistics and its marks.
class BridgeModel : public FakeModel, public IModelStats {
public:
    long ModelId() const override { return Id; }
    long Index() const override { return Id; }
    long EngineKind() const override { return Kind; }
    // Needs both a Kind of at least 2 and some constants. With Kind 0 and one constant this is
    // false, although Constants still returns it.
    bool HasConstants() const override { return Kind >= 2 && !ConstantsValue.empty(); }
    std::vector<int> Chromosome() const override { return ChromosomeValue; }
    std::vector<double> Constants() const override { return ConstantsValue; }
    void GetExpressionTree(std::vector<int>& chromosome, std::vector<double>& constants) const override
    {
        chromosome = ChromosomeValue;
        constants = ConstantsValue;
    }
    void GetFitnessData(long& first, long& second) const override
    {
        first = FitnessData.first;
        second = FitnessData.second;
    }
    long TailSize() const override { return Tail; }
    double RoundingThreshold() const override { return Threshold; }

    // Each setter writes under its own key, so a key missing from Stored means that its setter was
    // not called, which differs from a stored 0.
    void SetTrainingFitness(double v) override { Stored["TrainingFitness"] = v; }
    void SetTestingFitness(double v) override { Stored["TestingFitness"] = v; }
    void SetTrainingRSquare(double v) override { Stored["TrainingRSquare"] = v; }
    void SetTestingRSquare(double v) override { Stored["TestingRSquare"] = v; }
    void SetTrainingMaxFitness(double v) override { Stored["TrainingMaxFitness"] = v; }
    void SetTestingMaxFitness(double v) override { Stored["TestingMaxFitness"] = v; }
    void SetTrainingAccuracy(double v) override
    {
        // Throws before storing, so a refused value leaves no TrainingAccuracy key. The testing
        // counterpart has no such switch.
        if (RefuseAccuracy)
            throw MrvnError(5, "BridgeModel", "refused");
        Stored["TrainingAccuracy"] = v;
    }
    void SetTestingAccuracy(double v) override { Stored["TestingAccuracy"] = v; }
    void SetTrainingCorrelationCoefficient(double v) override { Stored["TrainingCorrelation"] = v; }
    void SetTestingCorrelationCoefficient(double v) override { Stored["TestingCorrelation"] = v; }
    void SetTrainAverage(double v) override { Stored["TrainAverage"] = v; }
    void SetTrainStdev(double v) override { Stored["TrainStdev"] = v; }
    void SetTrainMin(double v) override { Stored["TrainMin"] = v; }
    void SetTrainMax(double v) override { Stored["TrainMax"] = v; }
    void SetConfusionMatrix(int dataSet, long tp, long tn, long fp, long fn) override
    {
        // The order is true positives, true negatives, false positives, false negatives; a second
        // call for the same data set replaces the first.
        Matrices[dataSet] = {tp, tn, fp, fn};
    }
    void SetModelValues(const std::vector<double>& values) override { Outputs = values; }
    void SetModelValues2(const std::vector<double>& targets) override { Targets = targets; }
    void SetRecordIndices(const std::vector<long>& records) override { RecordNumbers = records; }

    bool HasValues(int) const override { return false; }
    void SetHasValues(int, bool) override {}
    // The lookup with [] adds a false entry for an unknown data set, which is why Calculated is
    // mutable. Its size therefore does not tell how many data sets were marked.
    bool StatsCalculated(int dataSet) const override { return Calculated[dataSet]; }
    void SetStatsCalculated(int dataSet, bool value) override { Calculated[dataSet] = value; }
    // Drops the calculated marks alone; Stored, Matrices and NotSet keep their contents.
    void ResetStats() override { Calculated.clear(); }
    bool IsTested(int dataSet) const override { return StatsCalculated(dataSet); }
    void SetUnTested(int dataSet) override { Calculated[dataSet] = false; }
    // Noted apart from Calculated, so a data set can be marked here and still count as tested.
    void StatsNotSet(int dataSet) override { NotSet[dataSet] = true; }

    long Id = 7;
    long Kind = 0;
    long Tail = 8;
    double Threshold = 0.5;
    bool RefuseAccuracy = false;
    std::vector<int> ChromosomeValue = {1, 2, 3};
    std::vector<double> ConstantsValue;
    std::pair<long, long> FitnessData = {3, 7};
    std::map<QString, double> Stored;
    std::map<int, ConfusionMatrix> Matrices;
    std::vector<double> Outputs, Targets;
    std::vector<long> RecordNumbers;
    mutable std::map<int, bool> Calculated;
    std::map<int, bool> NotSet;
};

class BridgeFunctionSet : public FakeFunctionSet {
public:
    int SelectedCount() const override { return Selected; }
    int Selected = 10;
};

// A series data set for time-series tests.
class SeriesDataSet : public FakeDataSet, public IDataSetSeries {
public:
    int WindowCount() const override { return Windows; }
    // Ignores its first argument, and at() throws std::out_of_range for a bad index.
    double Value(int, int i) const override { return Series.at(static_cast<std::size_t>(i)); }
    void GetSeries(int, std::vector<double>& values, int start, int count) const override
    {
        // Unlike Value, this has no range check: start and count must not be negative and start +
        // count must not pass the end. From 10, 20, 30, 40 a start of 1 and a count of 2 give 20,
        // 30.
        values.assign(Series.begin() + start, Series.begin() + start + count);
    }
    int Windows = 0;
    std::vector<double> Series;
};

class BridgeRun : public FakeRun {
public:
    BridgeRun()
    {
        WorkingPath = "/work/run.gep";
        Category = 0;
        Kind = 0;
    }
    QString OriginalPath() const override { return Original; }
    bool UsesBounds(long) const override { return Bounds; }
    bool UsesReward(long) const override { return Reward; }
    IFunctionSet* FunctionSet() override { return &Selection; }

    // Returns the same object that the history holds, so later changes by the test are seen
    // through the run as well.
    std::shared_ptr<BridgeModel> AddBridgeModel(long id = 7)
    {
        auto model = std::make_shared<BridgeModel>();
        model->Id = id;
        // Taken from the run at this moment; a Kind set on the run afterwards does not reach the
        // model.
        model->Kind = Kind;
        History->Models.push_back(model);
        // Asked after the push, so that the new model is part of the count.
        History->Current = History->Count();
        return model;
    }
    void Set(const char* key, const QVariant& value, long type = 5) { Params.Put(QLatin1String(key), value, type); }
    // With SplitSaves, a save is begun on the caller's thread and written
    // where the caller writes it, as a large run's save is: the threads of
    // the writes are kept, and Finish counts the save.
    std::unique_ptr<IRunSaveWrite> BeginSave(long kind) override
    {
        // Null tells the caller that no split save is on offer.
        if (!SplitSaves)
            return nullptr;
        class KeptWrite final : public IRunSaveWrite {
        public:
            // Holds a reference to the run, so the run must outlive the write object.
            KeptWrite(BridgeRun& run, long kind) : m_run(run), m_kind(kind) {}
            void Write() override
            {
                // Write may run on another thread than the one that began the save, so the shared
                // list is guarded.
                std::lock_guard lock(m_run.WriteLock);
                m_run.WriteThreads.push_back(std::this_thread::get_id());
            }
            // Takes no lock, so it must not run at the same time as other uses of Saves. The path
            // is the one the run has now, not when the save began.
            void Finish() override { m_run.Saves.push_back({m_run.WorkingPath, m_kind}); }

        private:
            BridgeRun& m_run;
            long m_kind;
        };
        return std::make_unique<KeptWrite>(*this, kind);
    }
    // Counts the marks of a changed run.
    void SetChanged(bool changed) override { ChangedMarks += changed ? 1 : 0; }

    QString Original = "C:\\runs\\a.gep";
    bool SplitSaves = false;
    std::mutex WriteLock;
    std::vector<std::thread::id> WriteThreads;
    // Goes up for SetChanged(true); SetChanged(false) neither raises nor lowers it.
    int ChangedMarks = 0;
    bool Bounds = false;
    bool Reward = false;
    BridgeFunctionSet Selection;
};

// Sinks that record every call.
class ResultsSink : public QObject, public IResultsTestingSink {
public:
    struct Record {
        long Index;
        double Target, Model, Raw;
        long IsError;
    };
    void CalcUpdateScreen(long sampleIndex, double target, double model, double rawModel, long isError,
                          long& keepGoing) override
    {
        // Stored before OnRecord runs, so the record at which a test stops is still in Records.
        Records.push_back({sampleIndex, target, model, raw(rawModel), isError});
        if (OnRecord)
            OnRecord(keepGoing);
    }
    void CalcEnd(std::span<const double> results) override { Ends.emplace_back(results.begin(), results.end()); }
    static double raw(double v) { return v; }

    std::vector<Record> Records;
    // One entry for each CalcEnd, so its size also shows whether the end was told once, twice or
    // not at all.
    std::vector<std::vector<double>> Ends;
    std::function<void(long&)> OnRecord;
};

class TimeSeriesSink : public QObject, public ITimeSeriesTestingSink {
public:
    void CalcUpdateScreen(long sampleIndex, double, double model, long isError, long& keepGoing) override
    {
        // A row holds index, model output and error flag; the target is dropped. Sample 4 with
        // output 1.5 and no error becomes 4, 1.5, 0.
        Records.push_back({static_cast<double>(sampleIndex), model, static_cast<double>(isError)});
        (void)keepGoing;
    }
    void CalcEnd(std::span<const double> results) override { Ends.emplace_back(results.begin(), results.end()); }
    std::vector<std::vector<double>> Records;
    std::vector<std::vector<double>> Ends;
};

class HistorySink : public QObject, public IHistoryTestingSink {
public:
    void TestUpdateScreen(long sampleIndex, long& keepGoing) override
    {
        Records.push_back(sampleIndex);
        // A StopAfter of 2 clears the flag on the second record. Both 0 and 1 stop at the first,
        // since the record is added before the check, and a negative value never stops.
        if (StopAfter >= 0 && static_cast<long>(Records.size()) >= StopAfter)
            keepGoing = 0;
    }
    void TestEnd(std::span<const double> results) override { Ends.emplace_back(results.begin(), results.end()); }
    std::vector<long> Records;
    std::vector<std::vector<double>> Ends;
    long StopAfter = -1;
};

// Gives each of the 45 slots its own value, index plus 0.25, so slot 3 holds 3.25 and a value read
// from the wrong slot stands out. Quarters are exact in binary, so tests can compare them for
// equality.
inline std::vector<double> NumberedStatistics()
{
    std::vector<double> s(45);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<double>(i) + 0.25;
    return s;
}

} // namespace bridgetest
