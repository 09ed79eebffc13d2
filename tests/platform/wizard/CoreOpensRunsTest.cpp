#include "platform/core/Run.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "tests/platform/wizard/WizardTestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// The default runs and the sample runs are run files that the run library
// loads as they are, each on a working copy as the program opens them.
TEST(RunFiles, OpenThroughTheRunLibrary)
{
    const struct {
        const char* file;
        long category;
        int terminals;
        int rows;
        bool validation;
    } runs[] = {
        {"templates/FF_1_3.db", 0, 1, 0, false},   // no records yet
        {"templates/CL_1_3.db", 1, 1, 0, false},
        {"templates/TS_1_5.db", 2, 1, 0, false},
        {"templates/LS_1_3.db", 3, 1, 0, false},
        {"samples/Diabetes.gep", 0, 10, 354, true},
        {"samples/BreastCancer.gep", 1, 30, 455, true},
        {"samples/BreastCancerLogistic.gep", 4, 30, 455, true},
        {"samples/Sunspots.gep", 2, 10, 289, false},
        {"samples/Multiplexer6.gep", 3, 6, 64, false},
    };
    QTemporaryDir dir;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.file);
        const QString source = wizardtest::BinDir() + QLatin1Char('/') + QString::fromUtf8(r.file);
        const QString working = dir.filePath(QFileInfo(source).fileName());
        ASSERT_TRUE(QFile::copy(source, working));
        core::Run run;
        bool success = false;
        run.Load(working, true, success);
        ASSERT_TRUE(success);
        EXPECT_EQ(run.Version(), QStringLiteral("5.0"));
        EXPECT_EQ(run.ProblemCategory(), r.category);
        ASSERT_NE(run.FunctionSet(), nullptr);
        EXPECT_GT(run.FunctionSet()->FunctionCount(), 0);
        EXPECT_GE(run.FunctionSet()->MaxArity(), 1);
        EXPECT_FALSE(run.HasModels());
        const auto training = run.GetDataset(1);
        ASSERT_NE(training, nullptr);
        EXPECT_EQ(training->Rows(), r.rows);
        EXPECT_EQ(training->TerminalCount(), r.terminals);
        EXPECT_EQ(run.HasTestingSet(), r.validation);
    }
}
