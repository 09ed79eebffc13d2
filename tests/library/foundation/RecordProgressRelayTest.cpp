/*
 * Checks the relay between a calculation that reports record by record and a progress form that is
 * asked only now and then. BeginRecordProgress sets the record count and the form, the progress
 * calls then hand in results, and GetRecordResults returns them all. The form's answer travels
 * back through the caller's continue flag.
 */
#include "library/foundation/RecordProgressRelay.h"

#include "interfaces/IFeedback.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace foundation;

namespace {
class FakeFeedback final : public IFeedback {
public:
    // Answer is read at each call, so a test can change it in the middle of a run to play a user
    // who stops.
    bool Continue(long record, const QString& message) override
    {
        Records.push_back(record);
        Messages << message;
        return Answer;
    }
    void SetMaxValue(long) override {}
    std::vector<long> Records;
    QStringList Messages;
    bool Answer = true;
};
} // namespace

TEST(RecordProgressRelay, ReportStepFollowsRecordCount)
{
    const struct {
        int n;
        int step;
    } cases[] = {
        {1, 10},
        {999, 10},
        {1000, 500},
        {4999, 500},
        {5000, 50},
        {5050, 50},
        {5150, 52},
        {12345, 123},
        {5250, 52} /* 52.5 to even */,
        {5350, 54} /* 53.5 to even */,
    };
    // Below 1000 records the step is 10, below 5000 it is 500, and from there a hundredth of the
    // count, with halves rounded to even: 5050 gives 50.5 and so 50, 5150 gives 51.5 and so 52.
    for (const auto& c : cases)
        EXPECT_EQ(RecordProgressRelay::ReportStepFor(c.n), c.step) << c.n;
}

TEST(RecordProgressRelay, AsksFormOnlyOnStepsAndKeepsEveryResult)
{
    FakeFeedback form;
    RecordProgressRelay relay;
    relay.BeginRecordProgress(25, &form);
    for (int i = 0; i < 25; ++i) {
        std::int32_t goOn = -7;
        relay.OnRecordProgress(i + 1, 0, i * 0.5, 0, &goOn);
        if ((i + 1) % 10 == 0)
            EXPECT_EQ(goOn, 1) << i;
        else
            EXPECT_EQ(goOn, -7) << i; // untouched between report steps
    }
    // With 25 records the step is 10, so the last five end without a report.
    EXPECT_EQ(form.Records, (std::vector<long>{10, 20}));
    EXPECT_EQ(form.Messages, QStringList({"Record 10", "Record 20"}));
    std::vector<double> results;
    relay.GetRecordResults(results);
    ASSERT_EQ(results.size(), 25u);
    EXPECT_DOUBLE_EQ(results[0], 0);
    EXPECT_DOUBLE_EQ(results[24], 12);
}

TEST(RecordProgressRelay, StopAnswerAndOverflow)
{
    FakeFeedback form;
    form.Answer = false;
    RecordProgressRelay relay;
    relay.BeginRecordProgress(5, &form);
    std::int32_t goOn = 1;
    for (int i = 0; i < 10; ++i) // more records than announced
        relay.OnRecordProgress(i, 0, 1.0 + i, 0, &goOn);
    EXPECT_EQ(goOn, 0);
    std::vector<double> results;
    relay.GetRecordResults(results);
    // Results are kept in order of arrival: positions start at 0 here and at 1 in the test above,
    // yet both fill from index 0. Those beyond the announced five are dropped.
    EXPECT_EQ(results, (std::vector<double>{1, 2, 3, 4, 5}));

    relay.BeginRecordProgress(3, &form); // starts over
    relay.GetRecordResults(results);
    EXPECT_EQ(results, (std::vector<double>{0, 0, 0}));
}

TEST(RecordProgressRelay, EngineCallbackKeepsModelValues)
{
    FakeFeedback form;
    RecordProgressRelay relay;
    relay.BeginRecordProgress(20, &form);
    auto callback = relay.TestRecordCallback();
    long keepGoing = 1;
    for (long r = 0; r < 20; ++r) {
        double target = 100 + r;
        double model = r * 2.0;
        if (r == 14)
            form.Answer = false; // the user stops between the two reports
        callback(r, target, model, 0, keepGoing);
        if (r == 9) {
            EXPECT_EQ(keepGoing, 1);
        }
    }
    EXPECT_EQ(keepGoing, 0);
    std::vector<double> results;
    relay.GetRecordResults(results);
    EXPECT_DOUBLE_EQ(results[19], 38);
    // The callback counts from 0, so the tenth and twentieth records appear as 9 and 19. The stop
    // set at 14 therefore reaches the caller only at 19.
    EXPECT_EQ(form.Records, (std::vector<long>{9, 19}));
}
