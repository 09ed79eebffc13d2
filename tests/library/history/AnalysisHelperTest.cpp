// Whether a run's data allow its conversion to classification: a binary
// response in every data set.
#include "HistoryFixture.h"

#include "library/settings/AnalysisHelper.h"
#include "tests/support/MissingSamples.h"

using namespace historytest;

namespace {

TEST(AnalysisHelperTest, BinaryResponsesAllowTheConversion)
{
    SampleRun classes;
    if (!classes.Open("BreastCancer.gep", 1))
        MRVN_SAMPLES_NOT_BUILT();
    QString message;
    EXPECT_TRUE(classes.Run->GetDataset(IRun::kTraining)->IsBinaryResponse());
    EXPECT_TRUE(settings::AnalysisHelper::CanConvertToClassification(classes.Run.get(), message));
    EXPECT_TRUE(message.isEmpty());

    SampleRun numbers;
    ASSERT_TRUE(numbers.Open("Diabetes.gep", 1));
    EXPECT_FALSE(numbers.Run->GetDataset(IRun::kTraining)->IsBinaryResponse());
    EXPECT_FALSE(settings::AnalysisHelper::CanConvertToClassification(numbers.Run.get(), message));
    EXPECT_FALSE(message.isEmpty());
}

} // namespace
