/*
 * Checks the engine's sorting helpers and statistics functions against small hand-worked samples
 * and against the standard library's sorts. The parallel-array tests carry original positions
 * through a sort, so each moved row can be traced back to its source. Longer inputs are sized from
 * engine::kRadixFrom, and their expected order comes from std::stable_sort or std::sort run on a
 * copy. Where -0, +0 or NaN matter, results are compared by bit pattern, because == merges the
 * zeros and rejects NaN. The stoppable sorts take a callback that counts its calls: one full run
 * learns how many questions are asked, and later runs answer no at a chosen one.
 */
#include "platform/engine/SortHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/engine/EngineStatistics.h"
#include "platform/engine/Rng.h"

namespace {

using namespace engine;

TEST(SortHelpers, StableSortKeepsEqualKeysInTheirOrderAndMovesCompanions)
{
    // Both 1s and both 3s carry different companions (10 and 11, 30 and 31), so a swapped tie
    // would show in values and indexes although the sorted keys look the same.
    std::vector<double> keys{3, 1, 2, 1, 3};
    std::vector<double> values{30, 10, 20, 11, 31};
    std::vector<int> indexes{0, 1, 2, 3, 4};
    StableSortParallelArrays(keys, values, indexes);
    EXPECT_EQ(keys, (std::vector<double>{1, 1, 2, 3, 3}));
    EXPECT_EQ(values, (std::vector<double>{10, 11, 20, 30, 31}));
    EXPECT_EQ(indexes, (std::vector<int>{1, 3, 2, 0, 4}));

    // The arrays are already ascending here, with indexes 1, 3, 2, 0, 4. Merely reversing them
    // would give 4, 0, 2, 3, 1; a stable descending sort must keep 0 before 4 and 1 before 3.
    StableSortParallelArrays(keys, values, indexes, true);
    EXPECT_EQ(indexes, (std::vector<int>{0, 4, 2, 1, 3})) << "descending, ties still in order";
}

TEST(SortHelpers, StableSortTakesOnlyWhatEveryArrayHolds)
{
    std::vector<double> keys{3, 2, 1};
    std::vector<int> indexes{0, 1}; // shorter: only two records take part
    // The empty values array counts as absent, not as a length of zero, or no record would move.
    // The two indexes set the limit: 3 and 2 swap, while the third key, 1, stays last although it
    // is the smallest.
    StableSortParallelArrays(keys, {}, indexes);
    EXPECT_EQ(keys, (std::vector<double>{2, 3, 1}));
    EXPECT_EQ(indexes, (std::vector<int>{1, 0}));
}

TEST(SortHelpers, FitDataSortsByModelByTargetAndByBoth)
{
    const std::vector<double> outputs0{0.9, 0.1, 0.5, 0.3};
    const std::vector<double> targets0{1, 0, 1, 0};
    const std::vector<int> indexes0{0, 1, 2, 3};
    struct Case {
        long Key;
        std::vector<int> Order;
    };
    // Key 1 orders by output: 0.1, 0.3, 0.5, 0.9 are rows 1, 3, 2, 0. Key 2 orders by target: the
    // zeros are rows 1 and 3, the ones rows 0 and 2, each pair in its input order. Key 7 names no
    // sort; the call still returns 0 and the rows stay put.
    for (const Case& c : {Case{1, {1, 3, 2, 0}}, Case{2, {1, 3, 0, 2}}, Case{7, {0, 1, 2, 3}}}) {
        auto o = outputs0;
        auto t = targets0;
        auto ix = indexes0;
        ASSERT_EQ(SortArrays(c.Key, 0, 3, o, t, ix), 0);
        EXPECT_EQ(ix, c.Order) << c.Key;
        for (std::size_t i = 0; i < ix.size(); ++i) {
            // ix[i] is the row that record i came from, so outputs and targets must both match the
            // originals at that one row.
            EXPECT_EQ(o[i], outputs0[ix[i]]);
            EXPECT_EQ(t[i], targets0[ix[i]]);
        }
    }
    auto o = outputs0;
    auto t = targets0;
    auto ix = indexes0;
    // Target decides first and output breaks the ties: target 0 gives rows 1 (0.1) and 3 (0.3),
    // target 1 gives rows 2 (0.5) and 0 (0.9).
    ASSERT_EQ(SortTargetAndModel(0, 3, o, t, ix), 0);
    EXPECT_EQ(ix, (std::vector<int>{1, 3, 2, 0}));
    // Only the given range moves.
    ix = indexes0;
    o = outputs0;
    t = targets0;
    // Both bounds are inclusive. Rows 1 and 2 hold 0.1 and 0.5, already in order, so nothing
    // moves, and the smaller 0.3 in row 3 must not be drawn in. The next call covers rows 0 and 1,
    // where 0.9 and 0.1 swap.
    ASSERT_EQ(SortArrays(1, 1, 2, o, t, ix), 0);
    EXPECT_EQ(ix, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(SortArrays(1, 0, 1, o, t, ix), 0);
    EXPECT_EQ(ix, (std::vector<int>{1, 0, 2, 3}));
    // A range past the arrays is refused and changes nothing.
    EXPECT_EQ(SortArrays(1, 0, 4, o, t, ix), -1);
    // A range whose start lies after its end is refused with -1 as well, not taken as an empty
    // sort.
    EXPECT_EQ(SortTargetAndModel(2, 1, o, t, ix), -1);
}

TEST(EngineStatistics, DescriptiveStatisticsOnAKnownSample)
{
    const EngineStatistics s;
    // The values sum to 40 over 8, so the mean is 5. The middle pair 4 and 5 gives the median 4.5.
    // The squared deviations 9+1+1+1+0+0+4+16 sum to 32, divided by n - 1 = 7 for the sample
    // deviation.
    const std::vector<double> v{2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_DOUBLE_EQ(s.Average(v), 5);
    EXPECT_DOUBLE_EQ(s.Median(v), 4.5);
    EXPECT_DOUBLE_EQ(s.StandardDeviation(v), std::sqrt(32.0 / 7));
    double lo = 0, hi = 0;
    s.CalculateMinMax(v, lo, hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 9);
    double slope = 0, intercept = 0;
    // The points lie exactly on y = 2x + 3.
    s.LinearRegression(std::vector<double>{1, 2, 3}, std::vector<double>{5, 7, 9}, slope, intercept);
    EXPECT_DOUBLE_EQ(slope, 2);
    EXPECT_DOUBLE_EQ(intercept, 3);
    EXPECT_THROW(s.Average({}), std::invalid_argument);
    // Equal x values have no spread, so no slope exists. This member reports that by throwing,
    // whereas the counted function of the same name returns -1.
    EXPECT_THROW(s.LinearRegression(std::vector<double>{1, 1}, std::vector<double>{1, 2}, slope, intercept),
                 std::invalid_argument);

    // The second array is 4 minus the first, a perfect falling line: the correlation is -1 and its
    // square 1.
    const VariableStatistics vs =
        CalculateVariableStatistics(std::vector<double>{1, 2, 3}, std::vector<double>{3, 2, 1});
    EXPECT_DOUBLE_EQ(vs.Correlation, -1);
    EXPECT_DOUBLE_EQ(vs.RSquare, 1);
    EXPECT_DOUBLE_EQ(vs.Median, 2);
    // A constant first array leaves the correlation undefined; the result carries the marker -9999
    // instead of a NaN or an exception.
    const VariableStatistics flat =
        CalculateVariableStatisticsMinimal(std::vector<double>{1, 1}, std::vector<double>{1, 2});
    EXPECT_EQ(flat.Correlation, -9999);
}

} // namespace

namespace {

TEST(EngineStatistics, CountedEntryPointsReadOnlyTheirBlock)
{
    using namespace engine;
    // With a count of 3 only 5, 1, 3 take part: the mean and median are 3, and the deviations 2,
    // -2, 0 give sqrt(8 / 2) = 2. Reading the 100 would change all three.
    const std::vector<double> v{5, 1, 3, 100}; // the last value lies past the count
    EXPECT_DOUBLE_EQ(Average(3, v), 3);
    EXPECT_DOUBLE_EQ(Median(3, v), 3);
    EXPECT_DOUBLE_EQ(StandardDeviation(3, v), 2);
    // A count of zero or one beyond the array yields -9999 here; the functions that return a
    // status use -1 for a refusal.
    EXPECT_DOUBLE_EQ(Average(5, v), -9999) << "count past the array";
    EXPECT_DOUBLE_EQ(Average(0, v), -9999);
    double lo = 0, hi = 0;
    ASSERT_EQ(CalculateMinMax(3, v, lo, hi), 0);
    EXPECT_EQ(hi, 5);
    double slope = 7, intercept = 7;
    EXPECT_EQ(LinearRegression(2, std::vector<double>{1, 1}, std::vector<double>{1, 2}, slope, intercept), -1);
    // These start uninitialised, so the ASSERT on the return value must come before any of them is
    // read: it ends the test if the call did not fill them.
    double mn, mx, avg, med, sd, r, r2;
    ASSERT_EQ(CalculateVariableStatistics(3, std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 7}, mn, mx, avg,
                                          med, sd, r, r2),
              0);
    // Minimum, maximum and median describe the first array; the second one would give 2, 7 and 4.
    EXPECT_EQ(mn, 1);
    EXPECT_EQ(mx, 3);
    EXPECT_EQ(med, 2);
    EXPECT_NEAR(r2, r * r, 1e-15);
    EXPECT_EQ(CalculateVariableStatisticsMinimal(4, std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 7}, mn, mx,
                                                 avg, sd, r, r2),
              -1);
}

} // namespace

namespace {

// Element i of the four arrays together forms one record. The tests number records from 1 in their
// starting order, so after a sort numbers[i] - 1 is the row a record came from.
struct FourArrays {
    std::vector<double> first, second;
    std::vector<std::int32_t> numbers, ids;
};

} // namespace

TEST(SortHelpers, SortArraysExtMovesTheFourArraysTogetherByEitherKey)
{
    const FourArrays start{{5, 1, 3, 1, NAN}, {0.5, 0.4, 0.3, 0.2, 0.1}, {1, 2, 3, 4, 5}, {101, 102, 103, 104, 105}};
    const struct {
        long key;
        std::vector<std::int32_t> numbers; // the record numbers in their new order
    } cases[] = {
        {1, {2, 4, 3, 1, 5}}, // by the first values; ties keep their order, NaN last
        {2, {5, 4, 3, 2, 1}}, // by the second values
        {0, {1, 2, 3, 4, 5}}, // no sort
        {3, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        FourArrays a = start;
        EXPECT_EQ(engine::SortArraysExt(c.key, 0, 4, a.first, a.second, a.numbers, a.ids), 0);
        EXPECT_EQ(a.numbers, c.numbers) << c.key;
        for (std::size_t i = 0; i < 5; ++i) {
            const std::size_t from = static_cast<std::size_t>(a.numbers[i] - 1);
            EXPECT_EQ(a.ids[i], start.ids[from]) << c.key;
            EXPECT_EQ(a.second[i], start.second[from]) << c.key;
            // NaN never compares equal to itself, so its row is checked through the other columns
            // only.
            if (!std::isnan(start.first[from])) {
                EXPECT_EQ(a.first[i], start.first[from]) << c.key;
            }
        }
    }
}

TEST(SortHelpers, SortArraysExtSortsOnlyTheRangeAndRefusesOneThatDoesNotFit)
{
    FourArrays a{{4, 3, 2, 1}, {0, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    // Rows 1 and 2 hold 3 and 2 and swap; the 4 before them and the 1 after them stay, although a
    // full sort would move both.
    EXPECT_EQ(engine::SortArraysExt(1, 1, 2, a.first, a.second, a.numbers, a.ids), 0);
    EXPECT_EQ(a.numbers, (std::vector<std::int32_t>{1, 3, 2, 4}));
    // Taken after the accepted sort, so it holds the state the refused calls must leave. They fail
    // for different reasons: an end past the last row, a negative start, and an ids array with 2
    // entries for a range of 4.
    const FourArrays before = a;
    EXPECT_EQ(engine::SortArraysExt(1, 0, 4, a.first, a.second, a.numbers, a.ids), -1);
    EXPECT_EQ(engine::SortArraysExt(1, -1, 2, a.first, a.second, a.numbers, a.ids), -1);
    std::vector<std::int32_t> shortIds{1, 2};
    EXPECT_EQ(engine::SortArraysExt(1, 0, 3, a.first, a.second, a.numbers, shortIds), -1);
    EXPECT_EQ(a.numbers, before.numbers);
}

// Long enough for the radix sort: the order is the one a stable comparison
// sort gives (ties in their order, -0 equal to +0, NaN last), whatever the
// mix of values.
TEST(SortHelpers, SortArraysExtOnLongArraysKeepsTheStableOrderOfEqualKeys)
{
    // The odd 7 keeps the length from being a plain multiple of the threshold.
    const std::size_t n = 3 * engine::kRadixFrom + 7;
    const struct {
        const char* name;
        std::function<double(std::size_t)> value;
    } shapes[] = {
        {"few distinct values", [](std::size_t i) { return static_cast<double>((i * 7) % 5) - 2; }},
        {"signed zeros and negatives", [](std::size_t i) { return i % 3 == 0   ? -0.0
                                                                  : i % 3 == 1 ? 0.0
                                                                               : -1.5; }},
        {"some NaN", [](std::size_t i) { return i % 11 == 0 ? NAN : std::sin(static_cast<double>(i)); }},
        {"only NaN", [](std::size_t) { return NAN; }},
        {"large magnitudes",
         [](std::size_t i) { return (i % 2 ? -1.0 : 1.0) * std::ldexp(1.0, static_cast<int>(i % 900) - 450); }},
    };
    for (const auto& shape : shapes) {
        for (const long key : {1L, 2L}) {
            SCOPED_TRACE(testing::Message() << shape.name << ", key " << key);
            FourArrays a;
            for (std::size_t i = 0; i < n; ++i) {
                a.first.push_back(shape.value(i));
                // The second column reads the shape backwards, so sorting by the wrong column
                // shows up wherever the two orders differ. The ids start at 1000 so that they
                // cannot pass for record numbers in the first rows.
                a.second.push_back(shape.value(n - 1 - i));
                a.numbers.push_back(static_cast<std::int32_t>(i + 1));
                a.ids.push_back(static_cast<std::int32_t>(1000 + i));
            }
            const FourArrays start = a;
            const std::vector<double>& keys = key == 1 ? start.first : start.second;
            std::vector<std::int32_t> expected = start.numbers;
            // Sorts record numbers and looks their keys up in the untouched copy, so the result is
            // the expected permutation itself.
            std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t x, std::int32_t y) {
                const double u = keys[static_cast<std::size_t>(x - 1)], v = keys[static_cast<std::size_t>(y - 1)];
                // NaN is less than nothing and every number is less than NaN, so all NaNs tie with
                // each other at the end. A bare u < v would make NaN tie with every number, which
                // is not the consistent ordering std::stable_sort requires.
                return !std::isnan(u) && (std::isnan(v) || u < v);
            });
            ASSERT_EQ(engine::SortArraysExt(key, 0, static_cast<long>(n - 1), a.first, a.second, a.numbers, a.ids), 0);
            // Record numbers are unique, so this comparison fixes the place of every tied record
            // too, which comparing sorted keys could not do.
            ASSERT_EQ(a.numbers, expected);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t from = static_cast<std::size_t>(a.numbers[i] - 1);
                ASSERT_EQ(a.ids[i], start.ids[from]);
                // Comparing bits lets NaN match itself and tells -0 from +0, so a sort that
                // rewrote a zero's sign on the way would fail.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(a.second[i]), std::bit_cast<std::uint64_t>(start.second[from]));
                ASSERT_EQ(std::bit_cast<std::uint64_t>(a.first[i]), std::bit_cast<std::uint64_t>(start.first[from]));
            }
        }
    }
}

// Asked to stop at its first, a middle or its last question, the sort
// leaves the four arrays as they were; never asked no, it sorts.
TEST(SortHelpers, SortArraysExtWhileStoppedLeavesTheArraysAsTheyWere)
{
    const std::size_t n = 4 * engine::kRadixFrom;
    FourArrays start;
    for (std::size_t i = 0; i < n; ++i) {
        start.first.push_back(std::cos(static_cast<double>(i)) * 1e6);
        start.second.push_back(static_cast<double>(n - i));
        start.numbers.push_back(static_cast<std::int32_t>(i + 1));
        start.ids.push_back(static_cast<std::int32_t>(i + 7));
    }
    // How often an unstopped sort asks.
    int questions = 0;
    {
        FourArrays a = start;
        // The callback always says yes and only counts. The count sets the stopping points used
        // below.
        ASSERT_EQ(engine::SortArraysExtWhile(1, 0, static_cast<long>(n - 1), a.first, a.second, a.numbers, a.ids,
                                             [&] { return ++questions > 0; }),
                  0);
        ASSERT_GE(questions, 3) << "the sort asked too seldom to be stopped part-way";
        EXPECT_TRUE(std::is_sorted(a.first.begin(), a.first.end()));
    }
    for (const int stopAt : {1, questions / 2, questions}) {
        SCOPED_TRACE(stopAt);
        FourArrays a = start;
        int asked = 0;
        // Says yes to the first stopAt - 1 questions and no to the next; with stopAt 1 the very
        // first answer is no.
        EXPECT_EQ(engine::SortArraysExtWhile(1, 0, static_cast<long>(n - 1), a.first, a.second, a.numbers, a.ids,
                                             [&] { return ++asked < stopAt; }),
                  engine::kSortStopped);
        EXPECT_EQ(asked, stopAt) << "the sort went on asking after a no";
        // Holds even for a no to the last question, when nearly all the work is done.
        // SortPairsWhile promises less: stopped, it may leave its pairs rearranged.
        EXPECT_EQ(a.first, start.first);
        EXPECT_EQ(a.second, start.second);
        EXPECT_EQ(a.numbers, start.numbers);
        EXPECT_EQ(a.ids, start.ids);
    }
}

namespace {

using Pair = std::pair<double, bool>;
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The shapes of outputs a model's test sorts, at a length that takes the
// radix sort and at one that does not.
struct Shape {
    const char* Name;
    std::function<double(std::size_t i, engine::Rng& rng)> Value;
};
// Tests pick shapes by position: 0 is the spread of values without NaN, 7 the one with NaN. Adding
// or moving entries ahead of them changes what those tests check. In the NaN shape index 5 is
// already a NaN, so even the shortest length, 100, contains one.
const Shape kShapes[] = {
    {"spread", [](std::size_t, engine::Rng& rng) { return rng.Uniform(-1e6, 1e6); }},
    {"few values, many ties", [](std::size_t i, engine::Rng&) { return static_cast<double>(i * 7919 % 5) - 2; }},
    {"all equal", [](std::size_t, engine::Rng&) { return 0.25; }},
    {"ascending", [](std::size_t i, engine::Rng&) { return static_cast<double>(i); }},
    {"descending", [](std::size_t i, engine::Rng&) { return -0.5 * static_cast<double>(i); }},
    {"signed zeros, infinities, subnormals",
     [](std::size_t i, engine::Rng&) {
         const double v[] = {-0.0, 0.0, kInf, -kInf, 1e-310, -1e-310, 3, -0.0, 0.0};
         // 31 and 9 share no factor, so nine successive indexes visit all nine values, in a mixed
         // order: 0, 4, 8, 3, 7 and so on.
         return v[i * 31 % 9];
     }},
    {"every exponent",
     [](std::size_t i, engine::Rng&) { return std::ldexp(i % 2 ? -1.0 : 1.0, static_cast<int>(i % 2000) - 1000); }},
    {"a few NaN", [](std::size_t i, engine::Rng& rng) { return i % 997 == 5 ? kNaN : rng.Uniform(0, 1); }},
};
const std::size_t kLengths[] = {engine::kRadixFrom + 37, 3 * engine::kRadixFrom, 100};

std::vector<Pair> PairsOf(const Shape& shape, std::size_t n)
{
    // The fixed seed makes the pairs depend on shape and length alone, so a failure repeats with
    // the same data.
    engine::Rng rng(7);
    std::vector<Pair> pairs(n);
    // The braces evaluate the value before the flag, which keeps the sequence of random draws
    // fixed. The flag travels with its value and reveals the order of equal ones.
    for (std::size_t i = 0; i < n; ++i)
        pairs[i] = {shape.Value(i, rng), rng.Uniform(0, 1) < 0.4};
    return pairs;
}

// The same bits in the same places: -0 is not +0 here, and NaN is NaN.
bool SameBits(const std::vector<Pair>& a, const std::vector<Pair>& b)
{
    // Given both end iterators, std::equal also reports arrays of different length as unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Pair& x, const Pair& y) {
        return std::bit_cast<std::uint64_t>(x.first) == std::bit_cast<std::uint64_t>(y.first) && x.second == y.second;
    });
}

// The pairs as a multiset, to tell that a sort lost and made up nothing.
std::vector<std::pair<std::uint64_t, bool>> Contents(const std::vector<Pair>& pairs)
{
    std::vector<std::pair<std::uint64_t, bool>> bits;
    for (const Pair& p : pairs)
        bits.emplace_back(std::bit_cast<std::uint64_t>(p.first), p.second);
    // Sorting the bit patterns as integers has no numeric meaning, but it is a total order even
    // with NaN, so two arrays with the same contents always end up identical.
    std::sort(bits.begin(), bits.end());
    return bits;
}

engine::SortOrder OrderOf(bool descending)
{
    return descending ? engine::SortOrder::Descending : engine::SortOrder::Ascending;
}

bool HasNaN(const std::vector<Pair>& pairs)
{
    return std::any_of(pairs.begin(), pairs.end(), [](const Pair& p) { return std::isnan(p.first); });
}

TEST(StoppableSorts, StableSortsGiveTheStandardStableOrderBitForBit)
{
    for (const std::size_t n : kLengths)
        for (const Shape& shape : kShapes)
            for (const bool descending : {false, true}) {
                SCOPED_TRACE(testing::Message() << shape.Name << ", " << n << (descending ? ", descending" : ""));
                const std::vector<Pair> input = PairsOf(shape, n);
                std::vector<Pair> expected = input, sorted = input;
                // Descending uses > rather than a reversed ascending result, so equal values keep
                // their input order both ways. -0 and +0 tie as well, and the bitwise check then
                // demands their input order.
                std::stable_sort(expected.begin(), expected.end(), [&](const Pair& a, const Pair& b) {
                    return descending ? a.first > b.first : a.first < b.first;
                });
                ASSERT_TRUE(engine::SortPairsWhile(sorted, OrderOf(descending), engine::Ties::InOrder));
                EXPECT_TRUE(SameBits(sorted, expected));
            }
}

// Where the callers walk equal values as one group, any order of them will
// do; with a NaN the order is the standard sort's, as it always was.
TEST(StoppableSorts, UnstableSortsOrderByValueAndKeepWhatTheyWereGiven)
{
    for (const std::size_t n : kLengths)
        for (const Shape& shape : kShapes)
            for (const bool descending : {false, true}) {
                SCOPED_TRACE(testing::Message() << shape.Name << ", " << n << (descending ? ", descending" : ""));
                const std::vector<Pair> input = PairsOf(shape, n);
                std::vector<Pair> expected = input, sorted = input;
                const auto less = [&](const Pair& a, const Pair& b) {
                    return descending ? a.first > b.first : a.first < b.first;
                };
                ASSERT_TRUE(engine::SortPairsWhile(sorted, OrderOf(descending), engine::Ties::AnyOrder));
                if (HasNaN(input)) {
                    // The order among NaNs and their neighbours depends on the algorithm, so the
                    // reference must be std::sort with the same comparison on the same input.
                    std::sort(expected.begin(), expected.end(), less);
                    EXPECT_TRUE(SameBits(sorted, expected));
                    continue;
                }
                // Neither check is enough alone: an array filled with one value is sorted, and the
                // unsorted input has the right contents. Together they prove an ordered
                // rearrangement with every flag still on its value.
                EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), less));
                EXPECT_EQ(Contents(sorted), Contents(input));
            }
}

TEST(StoppableSorts, ValuesSortAsTheStandardSortDoes)
{
    for (const std::size_t n : kLengths)
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(testing::Message() << shape.Name << ", " << n);
            std::vector<double> input;
            for (const Pair& p : PairsOf(shape, n))
                input.push_back(p.first);
            std::vector<double> expected = input, sorted = input;
            std::sort(expected.begin(), expected.end());
            ASSERT_TRUE(engine::SortValuesWhile(sorted));
            // Turns values into integers so that arrays with NaN can be compared at all; == on the
            // doubles would fail at the first NaN.
            const auto bits = [](std::vector<double> v) {
                std::vector<std::uint64_t> b;
                for (double x : v)
                    b.push_back(std::bit_cast<std::uint64_t>(x));
                return b;
            };
            if (std::any_of(input.begin(), input.end(), [](double v) { return std::isnan(v); })) {
                EXPECT_EQ(bits(sorted), bits(expected));
                continue;
            }
            // Equal values in every place (-0 and +0 being equal, either
            // may come first), and the same values in all.
            EXPECT_EQ(sorted, expected);
            auto a = bits(sorted), b = bits(input);
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b);
        }
}

// A long sort asks before each of its passes; a no ends it right there,
// the pairs left in some order of theirs, none lost; every yes sorts as
// without the question.
TEST(StoppableSorts, ALongSortEndsAtTheNoOfAnyOfItsQuestions)
{
    const Shape& spread = kShapes[0];
    const std::vector<Pair> input = PairsOf(spread, 5 * engine::kRadixFrom);
    // The run without a callback is the reference: being asked and always answering yes must not
    // change a single bit.
    std::vector<Pair> plain = input;
    ASSERT_TRUE(engine::SortPairsWhile(plain, engine::SortOrder::Ascending, engine::Ties::InOrder));
    long questions = 0;
    std::vector<Pair> asked = input;
    ASSERT_TRUE(engine::SortPairsWhile(asked, engine::SortOrder::Ascending, engine::Ties::InOrder,
                                       [&] { return ++questions > 0; }));
    EXPECT_TRUE(SameBits(asked, plain));
    EXPECT_GE(questions, 4) << "the passes of a spread of values do not ask";
    // Tries every question in turn. With no = 3 the callback answers yes, yes, no, and put must
    // end at 3.
    for (long no = 1; no <= questions; ++no) {
        SCOPED_TRACE(no);
        long put = 0;
        std::vector<Pair> stopped = input;
        EXPECT_FALSE(engine::SortPairsWhile(stopped, engine::SortOrder::Ascending, engine::Ties::InOrder,
                                            [&] { return ++put < no; }));
        EXPECT_EQ(put, no) << "asked again after a no";
        // A stop between passes may leave a new order, so only the contents are compared; a pass
        // cut short half-way could duplicate or drop pairs.
        EXPECT_EQ(Contents(stopped), Contents(input));
        // The first question comes before anything has moved, so here the exact input order must
        // survive as well.
        if (no == 1) {
            EXPECT_TRUE(SameBits(stopped, input)) << "a no before the sort moved values";
        }
    }
    std::vector<double> values;
    for (const Pair& p : input)
        values.push_back(p.first);
    EXPECT_FALSE(engine::SortValuesWhile(values, [] { return false; }));
}

// Short arrays, and arrays with a NaN, sort whole without a question.
TEST(StoppableSorts, ShortOrNaNHoldingArraysSortWholeWithoutAsking)
{
    // Being called is itself the failure. The false it returns would also stop the sort, so the
    // EXPECT_TRUE around the call would fail too.
    const auto never = [] {
        ADD_FAILURE() << "asked";
        return false;
    };
    for (const Shape* shape : {&kShapes[0], &kShapes[7]}) {
        // Each case isolates one reason not to ask: the spread is one element below the threshold,
        // while the NaN shape is twice the threshold and long enough to be asked otherwise.
        const std::size_t n = shape == &kShapes[0] ? engine::kRadixFrom - 1 : 2 * engine::kRadixFrom;
        SCOPED_TRACE(shape->Name);
        std::vector<Pair> pairs = PairsOf(*shape, n);
        EXPECT_TRUE(engine::SortPairsWhile(pairs, engine::SortOrder::Descending, engine::Ties::InOrder, never));
        std::vector<double> values;
        // The pairs were just sorted descending, so the ascending value sort starts from reversed
        // data.
        for (const Pair& p : pairs)
            values.push_back(p.first);
        EXPECT_TRUE(engine::SortValuesWhile(values, never));
        // Only the shape without NaN can be checked this way, since < gives no usable order once a
        // NaN is present.
        if (shape == &kShapes[0]) {
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        }
    }
}

} // namespace
