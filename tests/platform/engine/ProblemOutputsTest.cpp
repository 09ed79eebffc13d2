// The outputs of a model on a problem in memory without a test's statistics,
// against the records a test hands out; the engine's data set of a table in
// memory against the one read from the file, and against the table's own
// values for tables large and small; the evolution's copy of a data set; a
// stored model's structure.
#include "platform/engine/EngineEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/SettingsCheck.h"
#include "tests/support/EvolvedLogisticSample.h"
#include "tests/support/MissingSamples.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// The logistic-regression sample and the models of a short evolution on it.
class EvolvedRun : public testsupport::EvolvedLogisticSample {
public:
    EvolvedRun() : EvolvedLogisticSample(9, 40) {}
};

ModelStructure StructureOf(const runfile::StoredModel& m)
{
    ModelStructure s;
    s.Genes = int(m.Genes);
    s.Head = int(m.Head);
    s.LinkingFunction = int(m.LinkingFunction);
    s.ConstantsPerGene = int(m.ConstantsPerGene);
    return s;
}

TEST(ProblemOutputs, AreTheValuesATestHandsOutRecordByRecord)
{
    EvolvedRun run;
    if (run.Path.empty())
        MRVN_SAMPLES_NOT_BUILT();
    ASSERT_GE(run.Models.size(), 2u);
    const Problem problem = LoadProblem(run.Path);
    ASSERT_GT(problem.Testing.Rows, 0u);
    std::vector<double> outputs;
    for (std::size_t i = 0; i < run.Models.size(); ++i) {
        const runfile::StoredModel& m = run.Models[i];
        for (const long dataSet : {1L, 2L}) {
            SCOPED_TRACE(testing::Message() << "model " << i << ", set " << dataSet);
            std::vector<double> handed;
            std::vector<long> errors;
            std::vector<double> statistics(45, 0.0);
            const TestRecordCallback onRecord = [&](long record, double&, double& value, long isError, long&) {
                handed.push_back(value);
                if (isError != 0)
                    errors.push_back(record);
            };
            ASSERT_EQ(TestProblem(problem, onRecord, dataSet, 0, StructureOf(m), statistics, m.Chromosome, m.Constants),
                      result::kOk);
            // The array is used again from model to model.
            ASSERT_EQ(ProblemOutputs(problem, dataSet, StructureOf(m), m.Chromosome, m.Constants, outputs),
                      result::kOk);
            const Dataset& set = dataSet == 1 ? problem.Training : problem.Testing;
            ASSERT_EQ(outputs.size(), set.Rows);
            ASSERT_EQ(handed.size(), set.Rows);
            std::vector<long> undefined;
            for (std::size_t r = 0; r < set.Rows; ++r) {
                if (std::isnan(outputs[r])) {
                    undefined.push_back(long(r));
                    EXPECT_EQ(handed[r], 0.0);
                } else {
                    ASSERT_EQ(outputs[r], handed[r]) << r;
                }
            }
            EXPECT_EQ(undefined, errors);
        }
    }
}

TEST(ProblemOutputs, RefusesWhatATestRefusesAndStops)
{
    EvolvedRun run;
    if (run.Path.empty())
        MRVN_SAMPLES_NOT_BUILT();
    const Problem problem = LoadProblem(run.Path);
    const runfile::StoredModel& m = run.Models.back();
    std::vector<int> shorter(m.Chromosome.begin(), m.Chromosome.end() - 1);
    Problem empty = LoadProblem(run.Path, RecordsRead::None);
    struct Case {
        const char* Name;
        const Problem* Of;
        long DataSet;
        std::vector<int> Chromosome;
        work::ContinueCallback GoOn;
        long Expected;
    };
    const Case cases[] = {
        {"no such set", &problem, 3, m.Chromosome, {}, result::kDataMissing},
        {"a chromosome one code short", &problem, 1, shorter, {}, result::kBadModel},
        {"no records", &empty, 1, m.Chromosome, {}, result::kDataMissing},
        {"stopped at once", &problem, 1, m.Chromosome, [] { return false; }, result::kStopped},
        {"stopped on the second block", &problem, 1, m.Chromosome, [n = 0]() mutable { return ++n < 2; },
         result::kStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> outputs;
        EXPECT_EQ(ProblemOutputs(*c.Of, c.DataSet, StructureOf(m), c.Chromosome, m.Constants, outputs, nullptr, c.GoOn),
                  c.Expected);
    }
}

TEST(DatasetOf, IsTheSetTheFileGives)
{
    EvolvedRun run;
    if (run.Path.empty())
        MRVN_SAMPLES_NOT_BUILT();
    const Problem problem = LoadProblem(run.Path);
    runfile::RunFileReader reader(run.Path);
    for (const auto table : {runfile::DataTable::Training, runfile::DataTable::Testing}) {
        const Dataset& read = table == runfile::DataTable::Training ? problem.Training : problem.Testing;
        Dataset set;
        set.Rows = 7; // replaced
        ASSERT_TRUE(DatasetOf(reader.ReadData(table), set));
        EXPECT_EQ(set.Rows, read.Rows);
        EXPECT_EQ(set.Variables, read.Variables);
        EXPECT_EQ(set.Inputs, read.Inputs);
        EXPECT_EQ(set.Target, read.Target);
    }
    // Stopped after the first column: nothing.
    Dataset set;
    int asked = 0;
    EXPECT_FALSE(DatasetOf(reader.ReadData(runfile::DataTable::Training), set, [&] { return ++asked < 2; }));
    EXPECT_EQ(set.Rows, 0u);
    EXPECT_TRUE(set.Inputs.empty());
}

// A value that tells its column and record apart from every other.
double Cell(std::size_t column, std::size_t row) { return static_cast<double>(column) * 1e7 + row + 0.25; }

// The place of the first value of `got` that is not `want`'s, or -1 when
// they are equal (a large set's whole vector would flood a failure).
long long FirstDifference(const std::vector<double>& got, const std::vector<double>& want)
{
    if (got.size() != want.size())
        return static_cast<long long>(std::min(got.size(), want.size()));
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    return diff.first == got.end() ? -1 : static_cast<long long>(diff.first - got.begin());
}

TEST(DatasetOf, HoldsEveryColumnOfTheTableInPlace)
{
    // A table of a million records is copied onto large pages: its columns
    // must still land in their places, and what the set held before must go.
    struct Case {
        const char* Name;
        int Rows, Columns;
    };
    const Case cases[] = {
        {"the response only", 4, 1},
        {"one record", 1, 3},
        {"a few records", 9, 4},
        {"a million records", 1'100'003, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        runfile::DataMatrix table;
        table.Rows = c.Rows;
        table.Columns = c.Columns;
        table.Values.resize(std::size_t(c.Rows) * c.Columns);
        table.RowIds.resize(std::size_t(c.Rows));
        for (int col = 0; col < c.Columns; ++col)
            for (int r = 0; r < c.Rows; ++r)
                table.Column(col)[r] = Cell(col, r);
        const auto rows = std::size_t(c.Rows);
        const auto variables = std::size_t(c.Columns - 1);
        std::vector<double> inputs, target;
        for (std::size_t col = 0; col < variables; ++col)
            for (std::size_t r = 0; r < rows; ++r)
                inputs.push_back(Cell(col, r));
        for (std::size_t r = 0; r < rows; ++r)
            target.push_back(Cell(variables, r));
        // A set that held a larger table before.
        Dataset set;
        set.Rows = rows + 5;
        set.Variables = 7;
        set.Inputs.assign(inputs.size() + 40, -1.0);
        set.Target.assign(rows + 5, -1.0);
        ASSERT_TRUE(DatasetOf(table, set));
        EXPECT_EQ(set.Rows, rows);
        EXPECT_EQ(set.Variables, variables);
        EXPECT_EQ(FirstDifference(set.Inputs, inputs), -1);
        EXPECT_EQ(FirstDifference(set.Target, target), -1);
    }
}

TEST(CopyRecords, IsTheSameSetWithItsDerivedColumns)
{
    // Derived columns (static user functions) follow the variables in the
    // inputs: a copy of the variables alone would lose them.
    struct Case {
        const char* Name;
        std::size_t Rows, Variables, Derived;
    };
    const Case cases[] = {
        {"no records", 0, 0, 0},
        {"a few records", 6, 2, 0},
        {"a few records and a derived column", 6, 2, 1},
        {"a million records and derived columns", 1'050'001, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dataset data;
        data.Rows = c.Rows;
        data.Variables = c.Variables;
        for (std::size_t col = 0; col < c.Variables + c.Derived; ++col)
            for (std::size_t r = 0; r < c.Rows; ++r)
                data.Inputs.push_back(Cell(col, r));
        for (std::size_t r = 0; r < c.Rows; ++r)
            data.Target.push_back(-Cell(0, r));
        const Dataset copy = CopyRecords(data);
        EXPECT_EQ(copy.Rows, data.Rows);
        EXPECT_EQ(copy.Variables, data.Variables);
        EXPECT_EQ(FirstDifference(copy.Inputs, data.Inputs), -1);
        EXPECT_EQ(FirstDifference(copy.Target, data.Target), -1);
    }
}

TEST(LoadModelStructure, IsTheStoredModelsOrLeftAsItWas)
{
    EvolvedRun run;
    if (run.Path.empty())
        MRVN_SAMPLES_NOT_BUILT();
    const runfile::StoredModel& m = run.Models.back();
    ModelStructure s;
    ASSERT_EQ(LoadModelStructure(run.Path, long(m.Id), s), 0);
    EXPECT_EQ(s.Genes, int(m.Genes));
    EXPECT_EQ(s.Head, int(m.Head));
    EXPECT_EQ(s.LinkingFunction, int(m.LinkingFunction));
    EXPECT_EQ(s.ConstantsPerGene, int(m.ConstantsPerGene));
    ModelStructure none;
    none.Head = 3;
    EXPECT_EQ(LoadModelStructure(run.Path, long(m.Id) + 1000, none), 0);
    EXPECT_EQ(none.Head, 3);
    EXPECT_EQ(LoadModelStructure(run.Path, 0, none), 0);
    EXPECT_EQ(none.Head, 3);
    EXPECT_EQ(LoadModelStructure(run.Path + ".missing", long(m.Id), none), result::kDataMissing);
    // A model whose numbers do not describe its chromosome.
    {
        runfile::SqliteDb db(run.Path, runfile::SqliteDb::Mode::ReadWrite);
        db.Prepare("UPDATE Models SET RndConstPerGene = ? WHERE Id = ?").Bind(1, -5).Bind(2, m.Id).Run();
    }
    EXPECT_EQ(LoadModelStructure(run.Path, long(m.Id), none), result::kBadModel);
    EXPECT_FALSE(LastResultMessage().empty());
}

} // namespace
