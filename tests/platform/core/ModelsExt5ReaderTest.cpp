/*
 * Checks how statistics written to the ModelsExt5 table by someone else reach the models in
 * memory. Each test opens a run in a temporary directory, changes rows through a separate SQLite
 * connection, calls the reader and looks at the models by id.
 */
#include "RunFixture.h"
#include "support/TempDir.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "platform/core/ModelsExt5Reader.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"

#include <gtest/gtest.h>

using core::ModelsExt5Reader;

namespace {
class ModelsExt5ReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_run = fixture::OpenRun(m_dir);
        // Item counts from 1. The rows are keyed by model id, so the ids are asked for instead of
        // assumed.
        m_id1 = m_run->Models()->Item(1)->ModelId();
        m_id2 = m_run->Models()->Item(2)->ModelId();
    }

    // What the engine does: write straight into the working file.
    void Engine(const std::string& sql, std::vector<double> values)
    {
        runfile::SqliteDb db(m_run->Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        auto s = db.Prepare(sql);
        // SQLite numbers its parameters from 1, so values[0] goes to parameter 1. Ids are bound as
        // doubles too; a whole double equals the integer id.
        for (std::size_t i = 0; i < values.size(); ++i)
            s.Bind(static_cast<int>(i) + 1, values[i]);
        s.Run();
    }

    // Declared before the run, so it is destroyed after it.
    TempDir m_dir;
    std::shared_ptr<core::Run> m_run;
    long m_id1 = 0, m_id2 = 0;
};
} // namespace

TEST_F(ModelsExt5ReaderTest, ThresholdStatsLandInTheModelWithThatId)
{
    Engine("UPDATE ModelsExt5 SET Slope = ?, Intercept = ?, RoundingThreshold = ? WHERE ModelId = ?",
           {1.5, -0.2, 0.43, static_cast<double>(m_id2)});
    ModelsExt5Reader::ReadThresholdStats(*m_run);
    auto m = m_run->Models()->ItemById(m_id2);
    EXPECT_DOUBLE_EQ(m->Slope(), 1.5);
    EXPECT_DOUBLE_EQ(m->Intercept(), -0.2);
    EXPECT_DOUBLE_EQ(m->RoundingThreshold(), 0.43);
    EXPECT_DOUBLE_EQ(m_run->Models()->ItemById(m_id1)->Slope(), 0);
}

TEST_F(ModelsExt5ReaderTest, TargetStatsAndTheLastOfDuplicateRowsWins)
{
    Engine("UPDATE ModelsExt5 SET TrainMin = 0.1, TrainMax = 0.9 WHERE ModelId = ?", {static_cast<double>(m_id1)});
    Engine("INSERT INTO ModelsExt5 (ModelId, TrainAverage, TrainStdev, TrainMin, TrainMax) VALUES (?, 5, 6, 0.2, 0.8)",
           {static_cast<double>(m_id2)});
    // Later than the row with 5 and 0.8 for the same model, so 7 and 0.7 are expected.
    Engine("INSERT INTO ModelsExt5 (ModelId, TrainAverage, TrainStdev, TrainMin, TrainMax) VALUES (?, 7, 8, 0.3, 0.7)",
           {static_cast<double>(m_id2)});
    ModelsExt5Reader::ReadTargetStats(*m_run);
    EXPECT_DOUBLE_EQ(m_run->Models()->ItemById(m_id1)->TrainMin(), 0.1);
    EXPECT_DOUBLE_EQ(m_run->Models()->ItemById(m_id1)->TrainMax(), 0.9);
    EXPECT_DOUBLE_EQ(m_run->Models()->ItemById(m_id2)->TrainAverage(), 7);
    EXPECT_DOUBLE_EQ(m_run->Models()->ItemById(m_id2)->TrainMax(), 0.7);
}

TEST_F(ModelsExt5ReaderTest, OneModelWithoutARowAndAFileWithoutTheTableChangeNothing)
{
    Engine("DELETE FROM ModelsExt5 WHERE ModelId = ?", {static_cast<double>(m_id1)});
    auto m = m_run->Models()->ItemById(m_id1);
    // Differs from the 0 of an untouched model, so a reader that reset the slope would be noticed.
    m->SetSlope(3);
    ModelsExt5Reader::ReadModelThresholdStats(*m_run, *m);
    EXPECT_DOUBLE_EQ(m->Slope(), 3);
    Engine("DROP TABLE ModelsExt5", {});
    EXPECT_NO_THROW(ModelsExt5Reader::ReadThresholdStats(*m_run));
    EXPECT_DOUBLE_EQ(m->Slope(), 3);
}

TEST_F(ModelsExt5ReaderTest, ARowOfAnUnknownModelEndsTheReadingQuietly)
{
    Engine("DELETE FROM ModelsExt5", {});
    Engine("INSERT INTO ModelsExt5 (Id, ModelId, Slope) VALUES (1, ?, 1)", {static_cast<double>(m_id1)});
    // No model of the run may have the id 9999. The row after it is not applied either: the second
    // model keeps 0 instead of getting 3, so the reading stops here and does not just skip the
    // row.
    Engine("INSERT INTO ModelsExt5 (Id, ModelId, Slope) VALUES (2, 9999, 2)", {});
    Engine("INSERT INTO ModelsExt5 (Id, ModelId, Slope) VALUES (3, ?, 3)", {static_cast<double>(m_id2)});
    ModelsExt5Reader::ReadThresholdStats(*m_run);
    EXPECT_DOUBLE_EQ(m_run->Models()->ItemById(m_id1)->Slope(), 1);
    EXPECT_DOUBLE_EQ(m_run->Models()->ItemById(m_id2)->Slope(), 0);
}
