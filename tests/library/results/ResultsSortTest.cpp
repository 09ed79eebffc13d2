// Ordering the results table off the window's thread: the keyed sort gives
// the records in the order (and with the codes) the sort of the records in
// place gives them, for every mode, over more records than one stretch of
// its merge; it asks whether to go on often enough to be stopped, and a
// stop anywhere gives nothing.
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/FakeRun.h"
#include "library/results/ResultsControlHelper.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using results::ResultRecord;
namespace rch = results::ResultsControlHelper;
namespace sortmode = results::sortmode;

namespace {

// More records than four stretches of the merge, so that three levels of
// it run; few distinct keys, so that the order among equal keys shows.
constexpr int kRecords = 150000;

// The same category, seed and flag give the same records within one build, which lets a test build
// them a second time to compare. IDs are a shuffled 1 to kRecords, so ID order and position order
// differ.
std::vector<ResultRecord> Records(long category, unsigned seed, bool shuffledPositions)
{
    std::mt19937 random(seed);
    // These three categories get targets of 0 or 1; the others get whole numbers from -3 to 6.
    const bool classes = category == categories::kClassification || category == categories::kLogisticRegression
                         || category == categories::kLogicSynthesis;
    std::vector<ResultRecord> records(kRecords);
    std::vector<int> ids(kRecords);
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), random);
    std::uniform_int_distribution<int> level(0, 9), coin(0, 1), rare(0, 499);
    // Ten levels over 150000 records leave about 15000 records to each value, so a sort that
    // treats ties differently shows up at once.
    for (int i = 0; i < kRecords; ++i) {
        ResultRecord& r = records[std::size_t(i)];
        r.RecordId = ids[std::size_t(i)];
        r.Position = i;
        r.Target = classes ? coin(random) : level(random) - 3;
        // Ten outputs from -1.25 to 1 in steps of 0.25. Levels 0 to 4 fall below zero, so the
        // class taken from them below splits the records about evenly.
        r.RawModel = (level(random) - 5) / 4.0;
        r.Value = classes ? (r.RawModel < 0 ? 0.0 : 1.0) : level(random) - 3;
        r.Probability = level(random) / 9.0;
        // About one record in 500, some 300 in all, carries a calculation error, so the sorts also
        // meet failed records.
        r.CalcError = rare(random) == 0 ? 1 : 0;
        // A left-over code from an earlier sort: Of() compares this field too, so both sorts must
        // treat it alike.
        r.SortValue = -7;
    }
    // Drawn after all the other fields, so for one seed this flag changes the positions and
    // nothing else.
    if (shuffledPositions) {
        std::vector<int> positions(kRecords);
        std::iota(positions.begin(), positions.end(), 0);
        std::shuffle(positions.begin(), positions.end(), random);
        for (int i = 0; i < kRecords; ++i)
            records[std::size_t(i)].Position = positions[std::size_t(i)];
    }
    return records;
}

using Fields = std::tuple<int, int, int, double, double, double, double, double>;
// Exact equality of these fields is the test's idea of the same record; no tolerance is given,
// since both sorts start from identical values.
Fields Of(const ResultRecord& r)
{
    return {r.RecordId, r.Position, r.CalcError, r.Target, r.Value, r.RawModel, r.SortValue, r.Probability};
}

// A run of the category whose training targets run from 0 up.
struct SortRun {
    // The run must outlive the sort context made from its address, so each test keeps this fixture
    // as a local for its whole length.
    explicit SortRun(long category, long fitness)
    {
        run.Category = category;
        run.Fitness = fitness;
        auto training = std::make_shared<FakeDataSet>();
        training->Terminals = 1;
        // With one terminal, the second column is the target: 0, 1 and 2.
        training->Columns = {{0.5, 1.5, 2.5}, {0.0, 1.0, 2.0}};
        run.DataSets[IRun::kTraining] = training;
    }
    FakeRun run;
};

// Category and Fitness go into the fake run, Mode into the sort, and the flag into Records().
// Three cases share kByError and differ only in the run's category and fitness.
struct SortCase {
    const char* Name;
    long Category;
    long Fitness;
    long Mode;
    bool ShuffledPositions;
};
// Its name in test listings (and so in CTest's names), never its bytes.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.Name; }

const SortCase kSortCases[] = {
    {"unsorted in order", categories::kFunctionFinding, 0, sortmode::kUnsorted, false},
    {"unsorted out of order", categories::kFunctionFinding, 0, sortmode::kUnsorted, true},
    {"by ID", categories::kFunctionFinding, 0, sortmode::kById, false},
    {"by target", categories::kFunctionFinding, 0, sortmode::kByTarget, false},
    {"by model", categories::kFunctionFinding, 0, sortmode::kByModel, false},
    {"by relative error", categories::kFunctionFinding, 0, sortmode::kByError, false},
    {"by absolute error", categories::kFunctionFinding, 2, sortmode::kByError, false},
    {"series by residual", categories::kTimeSeries, 42, sortmode::kByError, false},
    {"classes by model", categories::kClassification, 0, sortmode::kByModel, false},
    {"classes by predicted class", categories::kClassification, 0, sortmode::kByPredictedClass, false},
    {"classes by match", categories::kClassification, 0, sortmode::kByMatch, false},
    {"logistic by probability", categories::kLogisticRegression, 0, sortmode::kByProbability, false},
    {"logistic by match", categories::kLogisticRegression, 0, sortmode::kByMatch, false},
    {"logic by match", categories::kLogicSynthesis, 0, sortmode::kByMatch, false},
    {"classes by target and model", categories::kClassification, 0, sortmode::kTargetAndModel, false},
    {"tapestry", categories::kClassification, 0, sortmode::kTapestry, false},
};

class ResultsSort : public testing::TestWithParam<SortCase> {};

TEST_P(ResultsSort, GivesTheOrderAndCodesOfTheSortInPlace)
{
    const SortCase& c = GetParam();
    SortRun fixture(c.Category, c.Fitness);
    const std::vector<ResultRecord> records = Records(c.Category, 11, c.ShuffledPositions);
    // All the records, and the first ones of an interrupted test.
    for (const long count : {long(kRecords), long(kRecords) - 1234}) {
        // The sort in place reorders its input, so it works on a copy cut to the count; the keyed
        // sort below gets the whole vector and must stop at the count itself.
        std::vector<ResultRecord> expected(records.begin(), records.begin() + count);
        rch::ComputeSortedResults(c.Mode, expected, &fixture.run, count);
        const auto sorted = rch::SortedRecords(c.Mode, records, count, results::SortContext::FromRun(&fixture.run));
        // A null result stands for a stopped sort; the assertion also guards the dereferences that
        // follow.
        ASSERT_TRUE(sorted);
        ASSERT_EQ(sorted->size(), std::size_t(count));
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(Of((*sorted)[k]), Of(expected[k])) << "place " << k << " of " << count;
    }
    // The records themselves are left alone.
    EXPECT_EQ(Of(records.front()), Of(Records(c.Category, 11, c.ShuffledPositions).front()));
}

TEST_P(ResultsSort, AStopAtAnyQuestionGivesNothing)
{
    const SortCase& c = GetParam();
    SortRun fixture(c.Category, c.Fitness);
    const std::vector<ResultRecord> records = Records(c.Category, 5, c.ShuffledPositions);
    const results::SortContext context = results::SortContext::FromRun(&fixture.run);
    // A first sort that is never stopped counts the questions; the stops further down are placed
    // by that number.
    long questions = 0;
    std::vector<double> shares;
    ASSERT_TRUE(rch::SortedRecords(
        c.Mode, records, kRecords, context, [&](double share) { shares.push_back(share); },
        [&] {
            ++questions;
            return true;
        }));
    ASSERT_FALSE(shares.empty());
    EXPECT_DOUBLE_EQ(shares.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << "the share went back";
    // An order worked out on the records asks between stretches of them:
    // the stop of a user is heard within a stretch.
    const bool ordered = !(c.Mode == sortmode::kUnsorted && !c.ShuffledPositions);
    // Only the unsorted mode with positions already in order is let off: it has no order to work
    // out.
    if (ordered) {
        // In whole numbers 150000 / 32768 is 4, so at least 12 questions are wanted.
        EXPECT_GE(questions, kRecords / 32768 * 3) << "too few questions to be stopped in time";
    }
    for (const long at : {1L, 2L, questions / 3, questions / 2, questions - 1, questions}) {
        // A sort with few questions makes some of these places fall outside the range: with one
        // question, 2 and the fractions (0) are skipped and 1 is still tried.
        if (at < 1 || at > questions)
            continue;
        long asked = 0;
        // Answers yes until question number at: for at = 3 the answers are yes, yes, no. Even a no
        // to the last question must give null, not the finished order.
        EXPECT_EQ(rch::SortedRecords(c.Mode, records, kRecords, context, {}, [&] { return ++asked < at; }), nullptr)
            << "stopped at question " << at << " of " << questions;
        EXPECT_EQ(asked, at) << "it asked again after a stop";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ResultsSort, testing::ValuesIn(kSortCases),
                         [](const testing::TestParamInfo<SortCase>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ, so "by ID" becomes by_ID; case names must stay distinct
                             // after this.
                             std::string name = info.param.Name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(ResultsTextStopped, StopsBetweenStretchesAndTellsTheShare)
{
    const std::vector<ResultRecord> records = Records(categories::kFunctionFinding, 3, false);
    results::TableSettings settings;
    settings.Category = categories::kFunctionFinding;
    // A fixed locale keeps the number format, and so the text's length, the same on every machine.
    settings.Locale = QLocale::c();
    QString whole;
    long questions = 0;
    std::vector<double> shares;
    ASSERT_TRUE(results::ResultsText(
        records, kRecords, settings, whole, [&](double share) { shares.push_back(share); },
        [&] {
            ++questions;
            return true;
        }));
    // The overload without callbacks must build the same text as the one that reports and asks.
    EXPECT_EQ(whole, results::ResultsText(records, kRecords, settings));
    EXPECT_GE(questions, 10);
    ASSERT_FALSE(shares.empty());
    EXPECT_DOUBLE_EQ(shares.back(), 1.0);
    for (const long at : {1L, questions / 2, questions}) {
        long asked = 0;
        QString part;
        EXPECT_FALSE(results::ResultsText(records, kRecords, settings, part, {}, [&] { return ++asked < at; }))
            << "stopped at question " << at;
        // Unlike the sort, a stopped text may leave a part behind; it only has to be shorter than
        // the whole.
        EXPECT_LT(part.size(), whole.size());
    }
}

} // namespace
