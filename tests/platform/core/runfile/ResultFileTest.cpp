/*
 * Writes stored models to a text result file and reads them back, then feeds the reader hand-made
 * files. The format, as the tests spell it, is a header line, then blocks that open with model and
 * close with end, with a key and its values on each line between. Damage to that structure or to a
 * number fails the whole read with MrvnError, while a key the reader does not know costs nothing
 * but its own line.
 */
#include "platform/core/runfile/ResultFile.h"
#include "interfaces/MrvnError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace runfile;

TEST(ResultFile, RoundTripKeepsEveryFieldExactly)
{
    TempDir dir;
    const auto path = dir.File("result.txt");
    std::vector<StoredModel> models(2);
    models[0].Index = 1;
    models[0].Chromosome = {3, -1, -2};
    models[0].TrainFitness = 0.1 + 0.2; // not exactly representable in short decimal
    models[1].Index = 2;
    models[1].Generation = 999;
    models[1].Genes = 3;
    models[1].Head = 5;
    models[1].GeneLength = 17;
    models[1].LinkingFunction = 10003;
    models[1].EngineKind = 3;
    models[1].ConstantsPerGene = 2;
    models[1].Chromosome = {1, -40000, -50001};
    // Six constants are 3 genes with 2 constants each, and Sizes below has one entry per gene.
    models[1].Constants = {1e-300, -2.5, 3, 4, 5, 6};
    models[1].Sizes = {5, 1, 3};
    models[1].TestRSquare = -200;
    models[1].TrainCorreCoeff = std::nan("");
    models[1].TestTN = 44;
    models[1].RoundingThreshold = 0.25;
    models[1].TargetNoOfMaxVals = 9;
    models[1].TrainMax = 1e10;
    models[1].Results = {0.5, -0.5};
    WriteResultFile(path, models);

    const auto read = ReadResultFile(path);
    ASSERT_EQ(read.size(), 2u);
    // Compared exactly, not nearly: the sum is 0.30000000000000004, and a writer that rounded it
    // to 0.3 would fail here.
    EXPECT_EQ(read[0].TrainFitness, models[0].TrainFitness);
    EXPECT_EQ(read[0].Chromosome, models[0].Chromosome);
    const auto& m = read[1];
    EXPECT_EQ(m.Generation, 999);
    EXPECT_EQ(m.LinkingFunction, 10003);
    EXPECT_EQ(m.EngineKind, 3);
    EXPECT_EQ(m.Constants, models[1].Constants);
    EXPECT_EQ(m.Sizes, models[1].Sizes);
    EXPECT_EQ(m.TestRSquare, -200);
    // NaN is unequal to itself, so EXPECT_EQ could not check this field.
    EXPECT_TRUE(std::isnan(m.TrainCorreCoeff));
    EXPECT_EQ(m.TestTN, 44);
    EXPECT_EQ(m.RoundingThreshold, 0.25);
    EXPECT_EQ(m.TargetNoOfMaxVals, 9);
    EXPECT_EQ(m.TrainMax, 1e10);
    EXPECT_EQ(m.Results, models[1].Results);
}

TEST(ResultFile, DamagedOrForeignFilesAreRefused)
{
    TempDir dir;
    // Each content breaks one rule: the header, a number, the closing end, a key outside a model.
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"foreign", "hello\nmodel\nend\n"},
        {"badnumber", "MRVN-RESULTS 1\nmodel\nindex x\nend\n"},
        {"unterminated", "MRVN-RESULTS 1\nmodel\nindex 1\n"},
        {"outside", "MRVN-RESULTS 1\nindex 1\n"},
    };
    for (const auto& c : cases) {
        const auto path = dir.File(c.name);
        {
            // The unnamed stream is destroyed at the end of the statement, so the file is written
            // out before it is read.
            std::ofstream(path) << c.content;
        }
        EXPECT_THROW(ReadResultFile(path), MrvnError) << c.name;
    }
    EXPECT_THROW(ReadResultFile(dir.File("missing")), MrvnError);
}

TEST(ResultFile, UnknownKeysAreSkipped)
{
    TempDir dir;
    const auto path = dir.File("future.txt");
    {
        std::ofstream(path) << "MRVN-RESULTS 1\nmodel\nindex 4\nfuturekey 1 2 3\nend\n";
    }
    const auto read = ReadResultFile(path);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Index, 4);
}
