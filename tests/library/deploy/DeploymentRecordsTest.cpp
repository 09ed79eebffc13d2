// The records a deployment reads from a run and the model's outputs on them:
// tested a few records at a time they are the records and outputs of the
// whole set tested at once, and a stop between two blocks ends the reading.
#include "library/deploy/EnsembleSamples.h"

#include "library/deploy/DeploymentModelHelper.h"
#include "library/deploy/RunDeploymentSource.h"
#include "library/foundation/PromptRecorder.h"
#include "tests/support/MissingSamples.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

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

// Each long step of a deployment tells its share as it goes, in order and
// to its end: reading the records (their memory, the reading and the
// model's test), computing the workbook's values and saving the file. On a
// run of tens of thousands of records each tells it many times, however
// fast the machine: a report every few thousand records or cells.
TEST(DeploymentProgress, EveryLongStepTellsItsShareManyTimesAndReachesItsEnd)
{
    PromptRecorder prompts;
    ModelSample sample;
    testsupport::GeneratedRun spec;
    spec.Records = 50000;
    spec.Inputs = 9;
    spec.Seed = 3;
    spec.Response = [](const std::vector<double>& x) { return x[2] * x[8] - x[0]; };
    ASSERT_TRUE(sample.OpenGenerated(spec));
    ASSERT_TRUE(sample.SetCategoryProgram());
    QTemporaryDir dir;
    struct Told {
        std::string Step;
        double Share;
    };
    std::mutex lock;
    std::vector<std::string> steps;
    std::vector<Told> told;
    BuildProgress progress;
    progress.message = [&](const std::string& text) {
        const std::lock_guard<std::mutex> guard(lock);
        steps.push_back(text);
    };
    progress.progress = [&](double share) {
        const std::lock_guard<std::mutex> guard(lock);
        told.push_back({steps.empty() ? std::string() : steps.back(), share});
    };
    QString reason;
    ASSERT_EQ(DeploymentModelHelper::DeployModelToFile(*sample.Run, dir.filePath(QStringLiteral("large.xlsm")),
                                                       DeployOptions{}, progress, reason),
              DeployStatus::Saved)
        << reason.toStdString();
    const std::vector<std::string> longSteps = {"Reading the records...", "Computing the workbook's values...",
                                                "Saving the Excel file..."};
    std::size_t at = 0;
    for (const std::string& step : longSteps) {
        SCOPED_TRACE(step);
        const auto found = std::find(steps.begin() + static_cast<std::ptrdiff_t>(at), steps.end(), step);
        ASSERT_NE(found, steps.end()) << "the steps in their order";
        at = static_cast<std::size_t>(found - steps.begin());
        std::vector<double> shares;
        for (const Told& t : told)
            if (t.Step == step)
                shares.push_back(t.Share);
        ASSERT_GE(shares.size(), 10u);
        const auto back = std::is_sorted_until(shares.begin(), shares.end());
        EXPECT_EQ(back, shares.end()) << "back to " << *back << " after " << *(back - 1) << ", report "
                                      << (back - shares.begin()) << " of " << shares.size();
        EXPECT_GE(shares.front(), 0.0);
        EXPECT_DOUBLE_EQ(shares.back(), 1.0);
        // Not all at its start or its end: shares in between.
        const auto between = std::count_if(shares.begin(), shares.end(), [](double s) { return s > 0.0 && s < 1.0; });
        EXPECT_GE(between, 5);
    }
}
