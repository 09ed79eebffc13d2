// The code modules that go into a workbook, as the code generator writes
// them for every problem category: lines ended by CR LF, which is how the
// office program reads a module, and none longer than it reads.
#include "library/deploy/EnsembleSamples.h"

#include "library/deploy/DeploymentEnsemblesHelper.h"
#include "library/deploy/DeploymentHelper.h"
#include "library/deploy/RunDeploymentSource.h"
#include "tests/support/MissingSamples.h"

#include <gtest/gtest.h>

using namespace modeltest;
using namespace deploy;

namespace {

// The place of the first line break that is not CR LF, or npos.
std::size_t BareLineBreak(const std::string& code)
{
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '\n' && (i == 0 || code[i - 1] != '\r'))
            return i;
        if (code[i] == '\r' && (i + 1 >= code.size() || code[i + 1] != '\n'))
            return i;
    }
    return std::string::npos;
}

} // namespace

TEST(ModelModule, EveryCategorysModuleHasCrLfLinesTheOfficeProgramReads)
{
    for (const SampleCase& c : kSamples) {
        SCOPED_TRACE(c.File);
        ModelSample sample;
        if (!sample.Open(c.File) || !sample.SetCategoryProgram())
            MRVN_SAMPLES_NOT_BUILT();
        for (bool labels : {false, true}) {
            DeployOptions options;
            options.embed = true;
            options.useLabels = labels;
            options.dataSets = deploy::datasets::kTraining;
            options.outputType = outputtype::kRaw;
            DeploymentData data;
            QString error;
            ASSERT_TRUE(CollectDeploymentData(*sample.Run, options, data, error)) << error.toStdString();
            ASSERT_NE(data.code.find("Function " + data.functionName + "("), std::string::npos) << data.code;
            EXPECT_EQ(BareLineBreak(data.code), std::string::npos) << labels;
            EXPECT_FALSE(DeploymentHelper::ExceedsVbaLimits(data.code)) << labels;
        }
    }
}

TEST(ModelModule, EveryModuleOfAnEnsembleHasCrLfLines)
{
    ModelSample sample;
    if (!sample.Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    const auto models = AddEnsemble(sample, 3);
    ASSERT_EQ(models.size(), 3u);
    DeployOptions options;
    options.embed = true;
    options.useLabels = true;
    options.dataSets = deploy::datasets::kTraining;
    options.outputType = outputtype::kMostLikelyClass;
    EnsembleData data;
    QString error;
    ASSERT_TRUE(DeploymentEnsemblesHelper::CollectEnsembleData(*sample.Run, models, options, data, error))
        << error.toStdString();
    ASSERT_EQ(data.models.size(), 3u);
    for (const EnsembleModel& m : data.models) {
        SCOPED_TRACE(m.index);
        ASSERT_FALSE(m.code.empty());
        EXPECT_EQ(BareLineBreak(m.code), std::string::npos);
    }
}
