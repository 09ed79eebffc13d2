// The records a deployment reads from a run and the model's outputs on them:
// tested a few records at a time they are the records and outputs of the
// whole set tested at once, and a stop between two blocks ends the reading.
#include "library/deploy/EnsembleSamples.h"

#include "library/deploy/RunDeploymentSource.h"
#include "library/foundation/PromptRecorder.h"
#include "tests/support/MissingSamples.h"

#include <cmath>
#include <cstring>

using namespace modeltest;
using namespace deploy;

namespace {

// Restores the block size however the test ends.
struct BlockRowsFor {
    explicit BlockRowsFor(std::size_t rows) { PreparedDeployment::SetBlockRows(rows); }
    ~BlockRowsFor() { PreparedDeployment::SetBlockRows(0); }
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

void ExpectRecordsOf(IDataSet& set, const RecordSet& records)
{
    const int inputs = set.TerminalCount();
    ASSERT_EQ(records.rows, std::size_t(set.Rows()));
    ASSERT_EQ(records.InputCount(), std::size_t(inputs));
    for (int c = 0; c < inputs; ++c) {
        const std::span<const double> column = records.Input(std::size_t(c));
        ASSERT_EQ(column.size(), records.rows);
        for (int r = 0; r < set.Rows(); ++r)
            ASSERT_EQ(column[std::size_t(r)], set.GetItem(c, r)) << "input " << c << ", record " << r;
    }
    for (int r = 0; r < set.Rows(); ++r)
        ASSERT_EQ(records.target[std::size_t(r)], set.GetItem(inputs, r)) << "target, record " << r;
}

} // namespace

TEST(DeploymentRecords, InBlocksOfAnySizeTheyAreTheRunsRecordsWithTheOutputsOfTheWholeSet)
{
    PromptRecorder prompts;
    for (const SampleCase& c : kSamples) {
        SCOPED_TRACE(c.File);
        ModelSample sample;
        if (!sample.Open(c.File) || !sample.SetCategoryProgram())
            MRVN_SAMPLES_NOT_BUILT();
        IRun& run = *sample.Run;
        DeployOptions options;
        options.dataSets = run.HasTestingSet() ? deploy::datasets::kBoth : deploy::datasets::kTraining;
        DeploymentData whole;
        QString error;
        ASSERT_TRUE(CollectDeploymentData(run, options, whole, error)) << error.toStdString();
        ASSERT_GT(whole.training.rows, 7u);
        ExpectRecordsOf(*run.GetDataset(IRun::kTraining), whole.training);
        if (run.HasTestingSet())
            ExpectRecordsOf(*run.GetDataset(IRun::kValidation), whole.testing);
        // 7 divides no sample's count: the last block is a short one.
        for (const std::size_t rows : {std::size_t(1), std::size_t(7)}) {
            SCOPED_TRACE(rows);
            const BlockRowsFor blocks(rows);
            DeploymentData parts;
            ASSERT_TRUE(CollectDeploymentData(run, options, parts, error)) << error.toStdString();
            for (const auto& [a, b] : {std::pair{&whole.training, &parts.training}, {&whole.testing, &parts.testing}}) {
                ASSERT_EQ(a->outputs.size(), a->rows);
                ASSERT_EQ(b->outputs.size(), a->outputs.size());
                for (std::size_t k = 0; k < a->outputs.size(); ++k)
                    ASSERT_TRUE(SameBits(a->outputs[k], b->outputs[k]))
                        << a->sheetName << " record " << k << ": " << a->outputs[k] << " against " << b->outputs[k];
            }
        }
    }
}

TEST(DeploymentRecords, AStopBetweenTwoBlocksEndsTheReadingWithoutAnError)
{
    PromptRecorder prompts;
    ModelSample sample;
    if (!sample.Open("Diabetes.gep") || !sample.SetCategoryProgram())
        MRVN_SAMPLES_NOT_BUILT();
    const BlockRowsFor blocks(50);
    PreparedDeployment prepared;
    QString error;
    ASSERT_TRUE(prepared.Prepare(*sample.Run, DeployOptions{}, error)) << error.toStdString();
    // The reading asks four times (before and at the first record of each of
    // the two tables), then once after it and once before the tests; the
    // seventh question comes before the first block: the ninth stops the
    // third block.
    int asked = 0;
    EXPECT_FALSE(prepared.ReadRecords(error, [&] { return ++asked < 9; }));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(asked, 9);
    // The outputs of the blocks before the stop, and no more.
    EXPECT_EQ(prepared.data.training.outputs.size(), 100u);
    EXPECT_LT(prepared.data.training.outputs.size(), prepared.data.training.rows);
}
