/*
 * Provides in-memory doubles for testing data sets, calculators and the work behind them, which
 * answer from public fields and record what was asked of them. A test fills a FakeRun with data
 * sets, functions and models, hands it to the code together with a FakeEngine, and then reads the
 * recorded calls, writes and counters. Failures are set up through result codes, stop positions or
 * doubles that throw. Most recorders are plain fields, so they are read once the work has ended;
 * the atomic flags and ThreadNotes can be watched from another thread while it runs.
 */
#pragma once
#include "support/NullCoreObjects.h"
#include "support/ErrorNumber.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IEngineStatistics.h"
#include "interfaces/IFeedback.h"
#include "interfaces/IVectorize.h"
#include "interfaces/MrvnError.h"
#include "library/datasets/IModelTestingEngine.h"
#include "library/datasets/ViewErrorReport.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

namespace datasets::test {

// A data set over given columns (the last is the response). Cells and
// labels are checked like a core data set's; the statistics it reports are
// marker values that tell where a view took them from.
class TableDataSet : public IDataSet, public IVectorize {
public:
    // Columns must have equal length, because Rows() and the row check go by the first one. Record
    // ids, when given, must be one per row, since GetRowOriginalIndex checks the row against
    // Rows() and not against the number of ids.
    explicit TableDataSet(std::vector<std::vector<double>> columns, std::vector<long> recordIds = {})
        : m_columns(std::move(columns))
        , m_ids(std::move(recordIds))
    {
        // Without given ids the rows are numbered from 1: three rows get ids 1, 2 and 3, so row 0
        // has id 1.
        if (m_ids.empty()) {
            m_ids.resize(static_cast<std::size_t>(Rows()));
            std::iota(m_ids.begin(), m_ids.end(), 1L);
        }
    }

    // These two flags are set by the test alone; CalculateStatistics only counts its calls and
    // does not turn them on.
    bool globalStats = false;
    bool classStats = false;
    long classCounts[2] = {0, 0};
    double classValues[2] = {0, 1};
    int calculateCalls = 0;
    // Cells read by row (to catch views that read past a set's rows).
    mutable int itemReads = 0;

    int DataSetType() const override { return 1; }
    bool HasLabels() const override { return true; }
    // A set without columns has 0 rows, which spares the read of m_columns[0].
    int Rows() const override { return m_columns.empty() ? 0 : static_cast<int>(m_columns[0].size()); }
    int Columns() const override { return static_cast<int>(m_columns.size()); }
    // Also the index of the response column: with three columns the terminals are 0 and 1 and the
    // response is 2.
    int TerminalCount() const override { return Columns() - 1; }
    double GetItem(int column, int row) const override
    {
        // Checked before counting, so a rejected read throws and does not raise itemReads.
        Check(column, row);
        ++itemReads;
        return m_columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
    }
    // Goes through GetItem, so it counts as a read as well. QString::number keeps six significant
    // digits by default: 0.123456789 becomes 0.123457.
    QString GetItemString(int column, int row) const override { return QString::number(GetItem(column, row)); }
    // Three columns are labelled x0, x1 and y. The row check is off, so a set with columns but no
    // rows still has labels.
    QString GetLabel(int column) const override
    {
        Check(column, 0, false);
        return column == TerminalCount() ? QStringLiteral("y") : QStringLiteral("x%1").arg(column);
    }
    QString GetLongLabel(int column) const override { return QStringLiteral("Long ") + GetLabel(column); }
    // Covers the whole column and ignores the other two arguments. The 0 for an empty column
    // avoids dereferencing the end iterator that max_element would return.
    double GetMax(int column, int, int) const override
    {
        Check(column, 0, false);
        const auto& c = m_columns[static_cast<std::size_t>(column)];
        return c.empty() ? 0 : *std::max_element(c.begin(), c.end());
    }
    double GetMin(int column, int, int) const override
    {
        Check(column, 0, false);
        const auto& c = m_columns[static_cast<std::size_t>(column)];
        return c.empty() ? 0 : *std::min_element(c.begin(), c.end());
    }
    long GetTargetMinorityClassCount() const override { return 0; }
    // For column 2 the centroid is 102, the medoid 202 and the deviation 302, so a number in a
    // view shows both its source and its column.
    double GetGlobalCentroid(int column) const override { return 100 + column; }
    double GetGlobalMedoid(int column) const override { return 200 + column; }
    double GetStandardDeviation(int column) const override { return 300 + column; }
    // The class index must be 0 or 1, as it goes unchecked into a two-element array. Column 2 of
    // class 1 gives the centroid 2002, and the medoid below gives 10002.
    void GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const override
    {
        classValue = classValues[classIndex];
        centroid = 1000 * (classIndex + 1) + column;
    }
    void GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const override
    {
        classValue = classValues[classIndex];
        medoid = 5000 * (classIndex + 1) + column;
    }
    bool HasClassRecordStatistics() const override { return classStats; }
    bool HasGlobalRecordStatistics() const override { return globalStats; }
    void CalculateStatistics(IFeedback*) override { ++calculateCalls; }
    long GetRowOriginalIndex(int row) const override
    {
        Check(0, row);
        return m_ids[static_cast<std::size_t>(row)];
    }
    long GetTargetClassCount(int classIndex) const override { return classCounts[classIndex == 0 ? 0 : 1]; }
    double GetTargetMajorityClass() const override { return 0; }
    // The offset of 10 makes a column's index differ from its position, so a test notices when the
    // two are mixed up.
    long GetColumnIndex(int column) const override { return 10 + column; }

    // Both row bounds are inclusive and a negative `endRow` means the last row: rows 1 to 3 give
    // three values. The arguments are not checked and itemReads does not change.
    void Vectorize(int column, std::vector<double>& values, int startRow = 0, int endRow = -1) override
    {
        if (endRow < 0)
            endRow = Rows() - 1;
        values.assign(m_columns[static_cast<std::size_t>(column)].begin() + startRow,
                      m_columns[static_cast<std::size_t>(column)].begin() + endRow + 1);
    }

private:
    // Throws error 9 for a column or row outside the set. Callers that need only a column pass
    // false for `checkRow`, since row 0 would fail in a set without rows.
    void Check(int column, int row, bool checkRow = true) const
    {
        if (column < 0 || column >= Columns() || (checkRow && (row < 0 || row >= Rows())))
            throw MrvnError(9, "TableDataSet", "Subscript out of range");
    }

    // Outer index is the column, inner index the row.
    std::vector<std::vector<double>> m_columns;
    std::vector<long> m_ids;
};

// A data set that carries an error flag, like a derived-variable set whose
// values failed.
class ReportingTableDataSet : public TableDataSet, public ViewErrorReport {
public:
    using TableDataSet::TableDataSet;
};

// Progress sink that records every call and can answer "stop" at the n-th
// Continue (1-based).
class RecordingFeedback : public IFeedback {
public:
    struct Call {
        long Position;
        QString Message;
    };
    std::vector<Call> calls;
    int finished = 0;
    int stopAt = 0;

    bool Continue(long pRecord, const QString& pMessage) override
    {
        calls.push_back({pRecord, pMessage});
        // The call is stored first, so the size is this call's own number. With stopAt 3, calls 1
        // and 2 answer true, call 3 false and call 4 true again; 0 never stops.
        return stopAt == 0 || static_cast<int>(calls.size()) != stopAt;
    }
    void Finished() override { ++finished; }
    void SetMaxValue(long) override {}
};

// Statistics routines that fail on every call, as the engine does when it
// cannot answer.
class FailingStatistics : public IEngineStatistics {
public:
    // Throws before writing, so the caller's slope and intercept variables keep their values.
    void LinearRegression(std::span<const double>, std::span<const double>, double&, double&) const override
    {
        throw MrvnError(5, "FailingStatistics", "failed");
    }
    double StandardDeviation(std::span<const double>) const override
    {
        throw MrvnError(5, "FailingStatistics", "failed");
    }
    double Average(std::span<const double>) const override { throw MrvnError(5, "FailingStatistics", "failed"); }
    double Median(std::span<const double>) const override { throw MrvnError(5, "FailingStatistics", "failed"); }
    void CalculateMinMax(std::span<const double>, double&, double&) const override
    {
        throw MrvnError(5, "FailingStatistics", "failed");
    }
};

// A model with the values the data sets and calculators read.
class FakeModel : public NullModel {
public:
    long id = 1;
    long index = 1;
    bool loaded = true;
    QStringList functions;
    QStringList variables;
    double threshold = 0.5;
    double average = 0;
    double stdev = 1;
    // Slope 1 and intercept 0 leave a scaled output unchanged unless a test sets others.
    double slope = 1;
    double intercept = 0;
    double trainingRSquare = 0.25;
    std::vector<int> chromosome{1, 2, 3};
    std::vector<double> constants;
    // What the setters received, by name. It is kept apart from the fields the getters read, so
    // SetTrainingRSquare(0.9) is seen here while TrainingRSquare() still answers 0.25.
    std::map<QString, double> stored;

    long ModelId() const override { return id; }
    long Index() const override { return index; }
    bool IsLoaded() const override { return loaded; }
    std::vector<int> Chromosome() const override { return chromosome; }
    std::vector<double> Constants() const override { return constants; }
    void GetUsedVariables(QStringList& f, QStringList& v) const override
    {
        // Replaces the caller's lists instead of appending to them.
        f = functions;
        v = variables;
    }
    double RoundingThreshold() const override { return threshold; }
    double TrainAverage() const override { return average; }
    double TrainStdev() const override { return stdev; }
    double Slope() const override { return slope; }
    double Intercept() const override { return intercept; }
    double TrainingRSquare() const override { return trainingRSquare; }
    void SetTrainingFitness(double v) override { stored["TrainingFitness"] = v; }
    void SetTrainingRSquare(double v) override { stored["TrainingRSquare"] = v; }
    void SetTestingFitness(double v) override { stored["TestingFitness"] = v; }
    void SetTestingRSquare(double v) override { stored["TestingRSquare"] = v; }
    void SetTrainAverage(double v) override { stored["TrainAverage"] = v; }
    void SetConfusionMatrix(int dataSet, long tp, long tn, long fp, long fn) override
    {
        // Packs the counts into one number to compare: 3, 4, 1 and 2 for data set 0 are stored
        // under CM0 as 3412. The digits stay separate only while the last three counts are below
        // 10.
        stored["CM" + QString::number(dataSet)] = static_cast<double>(tp * 1000 + tn * 100 + fp * 10 + fn);
    }
};

// Positions count from 1, and a `current` of 0 means that no model is current.
class FakeHistory : public NullModelHistory {
public:
    std::vector<std::shared_ptr<FakeModel>> models;
    long current = 0;
    int loads = 0;

    long Count() const override { return static_cast<long>(models.size()); }
    std::shared_ptr<IModel> Item(long position) const override
    {
        // Position 1 is models[0]; 0 or a position past the count throws instead of returning
        // null.
        if (position < 1 || position > Count())
            throw MrvnError(9, "FakeHistory", "Subscript out of range");
        return models[static_cast<std::size_t>(position - 1)];
    }
    std::shared_ptr<IModel> CurrentModel() const override
    {
        return current >= 1 && current <= Count() ? models[static_cast<std::size_t>(current - 1)] : nullptr;
    }
    // Derived from CurrentModel(), so the two cannot disagree, even when `current` is out of
    // range.
    bool HasCurrentModel() const override { return CurrentModel() != nullptr; }
    void LoadModel(const std::shared_ptr<IModel>& model) override
    {
        ++loads;
        // The cast is unchecked: the model must be a non-null FakeModel. A repeated load is
        // counted too.
        static_cast<FakeModel&>(*model).loaded = true;
    }
};

class FakeFunctionSet : public NullFunctionSet {
public:
    std::vector<FunctionItem> functions;

    // For n = 3 the item has index 2003, symbol UDF3 and item type 2, the type UdfCount counts.
    static FunctionItem Udf(int n, const QString& name, const QString& definition)
    {
        FunctionItem f;
        f.index = 2000 + n;
        f.itemtype = 2;
        f.name = name;
        f.symbol = QStringLiteral("UDF") + QString::number(n);
        f.definition = definition;
        return f;
    }

    int UdfCount() const override
    {
        return static_cast<int>(
            std::count_if(functions.begin(), functions.end(), [](const FunctionItem& f) { return f.itemtype == 2; }));
    }
    FunctionItem GetFunction(long index) const override
    {
        for (const auto& f : functions)
            if (f.index == index)
                return f;
        throw MrvnError(31000, "FakeFunctionSet", "Function not found.");
    }
    FunctionItem GetFunctionByName(const QString& name) const override
    {
        // Compares the symbol, so an item made by Udf(1, ...) is found as UDF1 and not by its
        // `name`.
        for (const auto& f : functions)
            if (f.symbol == name)
                return f;
        throw MrvnError(31000, "FakeFunctionSet", "Function not found.");
    }
};

// Owns its function set and history by value, so the pointers it hands out are valid only as long
// as the run lives.
class FakeRun : public NullRun {
public:
    FakeFunctionSet functionSet;
    FakeHistory history;
    std::map<int, std::shared_ptr<IDataSet>> dataSets;
    long engineKind = 0;
    long category = 1;
    std::vector<long> reloaded;

    QString Path() const override { return QStringLiteral("/tmp/work.gep"); }
    QString OriginalPath() const override { return QStringLiteral("C:\\runs\\a.gep"); }
    long ProblemCategory() const override { return category; }
    long EngineKind() const override { return engineKind; }
    IFunctionSet* FunctionSet() override { return &functionSet; }
    IModelHistory* Models() override { return &history; }
    std::shared_ptr<IDataSet> GetDataset(int code) override
    {
        const auto found = dataSets.find(code);
        // An unknown code gives null, and find is used so that asking does not add an entry to the
        // map.
        return found == dataSets.end() ? nullptr : found->second;
    }
    void ReloadModel(long modelId) override { reloaded.push_back(modelId); }
};

// The engine's testing entry: gives each model (by id) its outputs and
// statistics, or a failure code, and its importances. Like the engine, it
// may first work through blocks of records (reading them, computing the
// model) before it hands out the first record, and through blocks before it
// gives a model's importances, asking `goOn` before each block (1 ms each).
// The first call on an empty held read "reads the run" and fills it.
class FakeEngine : public IModelTestingEngine {
public:
    // The outputs are handed out one per record in order; `statistics` maps a position in the
    // caller's array to its value.
    struct Answer {
        std::vector<double> outputs;
        std::map<int, double> statistics;
        long result = 0;
    };
    std::map<long, Answer> answers;
    long importanceResult = 0;
    long writeResult = 0;
    long testBlocks = 0;
    long importanceBlocks = 0;
    // Holds copies of the chromosome and constants, because the spans passed in are only views of
    // the caller's data.
    struct Call {
        long kind, code, records, modelId;
        std::string workingPath, runFilePath;
        std::vector<int> chromosome;
        std::vector<double> constants;
    };
    std::vector<Call> calls;
    std::vector<long> importanceCalls;
    // The importances written, one entry per write, and the writes tried.
    std::vector<Importances> writes;
    int writeAttempts = 0;
    // The times a call found the held read empty and read the run.
    int reads = 0;
    // Called as each test (false) or importance calculation (true) begins.
    std::function<void(long modelId, bool importances)> onCall;
    // Set while the blocks of a test or of the importances are worked
    // through; what ended them early: a no of `goOn`.
    std::atomic<bool> inTestBlocks{false};
    std::atomic<bool> inImportanceBlocks{false};
    // Counts refusals heard between blocks; a stop through the record callback's flag is not
    // counted.
    std::atomic<int> stopsHeard{0};

    // The importances the engine gives a model: its id as the column.
    static std::vector<runfile::VariableImportance> ImportancesOf(long modelId)
    {
        return {{static_cast<int>(modelId), 1.0, 0}};
    }

    // Records the call, fills the held read, works through the blocks, then hands out the records
    // and last the statistics. A stop at a block or at a record returns 2 before any statistic is
    // written.
    long TestingMainFF(long engineKind, const RecordCallback& callback, long dataSetCode, long recordCount,
                       long modelId, const std::string& workingPath, const std::string& runFilePath,
                       std::span<double> statistics, std::span<const int> chromosome, std::span<const double> constants,
                       const ContinueCallback& goOn, HeldRead& read) override
    {
        calls.push_back({engineKind,
                         dataSetCode,
                         recordCount,
                         modelId,
                         workingPath,
                         runFilePath,
                         {chromosome.begin(), chromosome.end()},
                         {constants.begin(), constants.end()}});
        if (onCall)
            onCall(modelId, false);
        Read(read);
        if (!WorkThrough(testBlocks, goOn, inTestBlocks))
            return 2;
        // A model without a prepared answer gets an empty one: no records, no statistics and
        // result 0.
        const Answer& a = answers[modelId];
        std::int32_t goOnFlag = 1;
        for (std::size_t r = 0; r < a.outputs.size(); ++r) {
            // Record numbers start at 1. The callback stops the run by setting the flag to 0,
            // which is tested after each record, so the record that asked for the stop is the last
            // one delivered.
            callback(static_cast<std::int32_t>(r + 1), 0, a.outputs[r], 0, &goOnFlag);
            if (goOnFlag == 0)
                return 2;
        }
        // The positions are not checked and must lie within the caller's span.
        for (const auto& [i, v] : a.statistics)
            statistics[static_cast<std::size_t>(i)] = v;
        return a.result;
    }
    long CalculateVariableImportance(long, long modelId, double, const std::string&, const std::string&,
                                     const ContinueCallback& goOn, HeldRead& read,
                                     std::vector<runfile::VariableImportance>& importances) override
    {
        importanceCalls.push_back(modelId);
        // Cleared first, so a stop (-3) or a failure code leaves the list empty, not filled from
        // an earlier call.
        importances.clear();
        if (onCall)
            onCall(modelId, true);
        Read(read);
        if (!WorkThrough(importanceBlocks, goOn, inImportanceBlocks))
            return -3;
        if (importanceResult == 0)
            importances = ImportancesOf(modelId);
        return importanceResult;
    }
    long WriteVariableImportances(const std::string&, const Importances& importances) override
    {
        // Counted before the result is looked at, so a failed write shows up here but not in
        // `writes`.
        ++writeAttempts;
        if (writeResult == 0)
            writes.push_back(importances);
        return writeResult;
    }

private:
    void Read(HeldRead& read)
    {
        // A handle that is already filled is kept, so calls that share one raise `reads` once,
        // while a fresh handle for each call raises it each time.
        if (read)
            return;
        ++reads;
        read = std::make_shared<RunRead>();
    }
    // Returns true when all blocks were done. With three blocks and a no at the second question,
    // one block is worked, stopsHeard rises by one and the result is false. An empty `goOn` never
    // stops, and zero blocks ask nothing.
    bool WorkThrough(long blocks, const ContinueCallback& goOn, std::atomic<bool>& inBlocks)
    {
        inBlocks = true;
        bool ended = true;
        for (long b = 0; b < blocks && ended; ++b) {
            if (goOn && !goOn()) {
                ++stopsHeard;
                ended = false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        inBlocks = false;
        return ended;
    }
};

// Notes the threads a double is called on, and can hold the first call
// until the test lets it go (at most ten seconds, so that work held on the
// window's thread fails instead of hanging).
class ThreadNotes {
public:
    // The thread is noted before Entered is set, so a test that sees Entered also finds the thread
    // in Threads(). The lock is released before the wait, or Threads() would block while the work
    // is held.
    void Note()
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_threads.insert(std::this_thread::get_id());
        }
        Entered = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Hold is read again about every millisecond. It is not cleared at the time limit, so a
        // later call waits again while it stays true.
        while (Hold && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::set<std::thread::id> Threads() const
    {
        // Returns a copy made under the lock, so the caller can walk it while other threads still
        // call Note().
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_threads;
    }
    // False when no call was noted, whereas NeverOn is true then; a test using NeverOn should also
    // check that a call took place.
    bool OnlyOn(std::thread::id thread) const { return Threads() == std::set<std::thread::id>{thread}; }
    bool NeverOn(std::thread::id thread) const { return Threads().count(thread) == 0; }

    // Set before the work starts, and cleared from another thread to let it go on.
    std::atomic<bool> Hold{false};
    std::atomic<bool> Entered{false};

private:
    // Mutable so that the const Threads() can lock it.
    mutable std::mutex m_lock;
    std::set<std::thread::id> m_threads;
};

} // namespace datasets::test
