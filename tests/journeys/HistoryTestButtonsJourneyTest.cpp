// The History panel's Test Current, Test All and Test New test the models
// on the run's testing data: they are on exactly when the run has testing
// data (a validation set; the testing points of a time series in testing
// mode), when the panel shows and after a Refresh All has run, which turns
// the panel's buttons off while it works.
#include "JourneyFixture.h"

#include "interfaces/IRun.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/keys/General.h"
#include "shell/BaseChild.h"

#include <QAbstractButton>

namespace journeys {
namespace {

class HistoryTestButtonsJourney : public JourneyFixture, public testing::WithParamInterface<sampleruns::SampleCase> {};

TEST_P(HistoryTestButtonsJourney, AreOnOnlyWithTestingDataAfterARefresh)
{
    shell::BaseChild* window = OpenSample(QLatin1String(GetParam().File));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(Evolve(window, QStringLiteral("10")));
    const bool testing =
        GetParam().Category == categories::kTimeSeries
            ? foundation::RunHelper::GetParamWhole(QLatin1String(runfile::keys::kTsIsTesting), run.get(), 0) == 1
            : run->GetDataset(IRun::kValidation) != nullptr;
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    const auto expectButtons = [&](const char* when) {
        for (const char* name : {"cmdResAction(0)", "cmdResAction(1)", "cmdResAction(4)"}) {
            QAbstractButton* button = Button(window, QLatin1String(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->isEnabled(), testing) << button->text().toStdString() << " " << when;
        }
        for (const char* name : {"cmdResAction(2)", "cmdResAction(3)", "cmdResAction(5)"}) {
            QAbstractButton* button = Button(window, QLatin1String(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_TRUE(button->isEnabled()) << button->text().toStdString() << " " << when;
        }
    };
    expectButtons("when the panel shows");
    ASSERT_TRUE(ClickButton(window, QStringLiteral("Refresh All")));
    ASSERT_TRUE(Shell().WaitFor([&] { return Button(window, QStringLiteral("Refresh All"))->isEnabled(); }));
    expectButtons("after Refresh All");
    // Without testing data Test All cannot be clicked.
    EXPECT_EQ(ClickButton(window, QStringLiteral("Test All")), testing);
}

const sampleruns::SampleCase kCases[] = {
    {"Multiplexer6.gep", categories::kLogicSynthesis, "multiplexer6"},
    {"Parity4.gep", categories::kLogicSynthesis, "parity4"},
    {"BreastCancer.gep", categories::kClassification, "breast-cancer"},
    {"Sunspots.gep", categories::kTimeSeries, "sunspots"},
};

INSTANTIATE_TEST_SUITE_P(Samples, HistoryTestButtonsJourney, testing::ValuesIn(kCases), sampleruns::CaseName);

} // namespace
} // namespace journeys
