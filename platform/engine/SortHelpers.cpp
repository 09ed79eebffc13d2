#include "platform/engine/SortHelpers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace engine {
namespace {

// Applies the permutation `order` (new position -> old position) to an array.
template <typename T>
void Permute(std::span<T> values, const std::vector<std::size_t>& order)
{
    if (values.size() < order.size())
        return;
    std::vector<T> copy(values.begin(), values.begin() + order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        values[i] = copy[order[i]];
}

bool RangeFits(long first, long last, std::size_t a, std::size_t b, std::size_t c)
{
    const std::size_t n = std::min({a, b, c});
    return first >= 0 && last >= first && static_cast<std::size_t>(last) < n;
}

// Stable-sorts records first..last of the three parallel arrays by `less`,
// which compares (outputs, targets) of two records; -1 when the range does
// not fit the arrays.
template <typename Less>
long SortRecords(long first, long last, std::span<double> outputs, std::span<double> targets, std::span<int> indexes,
                 Less less)
{
    if (!RangeFits(first, last, outputs.size(), targets.size(), indexes.size()))
        return -1;
    const std::size_t count = static_cast<std::size_t>(last - first + 1);
    auto o = outputs.subspan(first, count), t = targets.subspan(first, count);
    auto ix = indexes.subspan(first, count);
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return less(o, t, a, b); });
    Permute(o, order);
    Permute(t, order);
    Permute(ix, order);
    return 0;
}

// A double's bits as an unsigned key in the same order: the sign bit set
// for positive numbers, every bit flipped for negative ones; -0 takes +0's
// key so that the two stay equal. Not for NaN.
inline std::uint64_t AscendingKey(double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

constexpr int kPasses = (64 + kRadixBits - 1) / kRadixBits;
constexpr std::size_t kBuckets = std::size_t{1} << kRadixBits;

// Stable least-significant-digit radix sort of `items` by the key
// `keyOf(item)`: a pass per kRadixBits of the key, those where every key
// has the same digit left out. Asks `goOn` before every pass; false when it
// said no.
template <typename T, typename KeyOf>
bool RadixSortWhile(std::span<T> items, KeyOf keyOf, const work::ContinueCallback& goOn)
{
    const std::size_t n = items.size();
    if (!work::GoOn(goOn))
        return false;
    thread_local std::vector<std::uint32_t> counts;
    counts.assign(kPasses * kBuckets, 0);
    for (const T& item : items) {
        const std::uint64_t key = keyOf(item);
        for (int p = 0; p < kPasses; ++p)
            ++counts[p * kBuckets + ((key >> (p * kRadixBits)) & (kBuckets - 1))];
    }
    thread_local std::vector<T> scratch;
    scratch.resize(n);
    T* from = items.data();
    T* to = scratch.data();
    for (int p = 0; p < kPasses; ++p) {
        std::uint32_t* count = counts.data() + p * kBuckets;
        const int shift = p * kRadixBits;
        if (count[(keyOf(from[0]) >> shift) & (kBuckets - 1)] == n)
            continue; // one digit for all: the pass would move nothing
        if (!work::GoOn(goOn))
            return false;
        std::uint32_t start = 0;
        for (std::size_t b = 0; b < kBuckets; ++b)
            start += std::exchange(count[b], start);
        for (std::size_t i = 0; i < n; ++i)
            to[count[(keyOf(from[i]) >> shift) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items.data())
        std::copy(from, from + n, items.data());
    return true;
}

// Long enough to gain from the radix sort; short enough for its counts.
bool RadixFits(std::size_t n) { return n >= kRadixFrom && n < std::numeric_limits<std::uint32_t>::max(); }

template <typename T, typename ValueOf>
bool AnyNaN(std::span<const T> items, ValueOf valueOf)
{
    return std::any_of(items.begin(), items.end(), [&](const T& item) { return std::isnan(valueOf(item)); });
}

} // namespace

bool SortValuesWhile(std::span<double> values, const work::ContinueCallback& goOn)
{
    const auto value = [](double v) { return v; };
    if (!RadixFits(values.size()) || AnyNaN<double>(values, value)) {
        std::sort(values.begin(), values.end());
        return true;
    }
    return RadixSortWhile(values, [](double v) { return AscendingKey(v); }, goOn);
}

bool SortPairsWhile(std::span<std::pair<double, bool>> pairs, SortOrder order, Ties ties,
                    const work::ContinueCallback& goOn)
{
    const bool descending = order == SortOrder::Descending;
    using Pair = std::pair<double, bool>;
    if (!RadixFits(pairs.size()) || AnyNaN<Pair>(pairs, [](const Pair& p) { return p.first; })) {
        const auto less = [descending](const Pair& a, const Pair& b) {
            return descending ? a.first > b.first : a.first < b.first;
        };
        if (ties == Ties::InOrder)
            std::stable_sort(pairs.begin(), pairs.end(), less);
        else
            std::sort(pairs.begin(), pairs.end(), less);
        return true;
    }
    if (descending)
        return RadixSortWhile(pairs, [](const Pair& p) { return ~AscendingKey(p.first); }, goOn);
    return RadixSortWhile(pairs, [](const Pair& p) { return AscendingKey(p.first); }, goOn);
}

void StableSortParallelArrays(std::span<double> keys, std::span<double> companion, std::span<int> indexes,
                              bool descending)
{
    std::size_t n = keys.size();
    if (!companion.empty())
        n = std::min(n, companion.size());
    if (!indexes.empty())
        n = std::min(n, indexes.size());
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (descending)
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
    else
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    Permute(keys.first(n), order);
    if (!companion.empty())
        Permute(companion.first(n), order);
    if (!indexes.empty())
        Permute(indexes.first(n), order);
}

long SortArrays(long key, long first, long last, std::span<double> outputs, std::span<double> targets,
                std::span<int> indexes)
{
    if (key == 1)
        return SortRecords(first, last, outputs, targets, indexes,
                           [](auto o, auto, std::size_t a, std::size_t b) { return o[a] < o[b]; });
    if (key == 2)
        return SortRecords(first, last, outputs, targets, indexes,
                           [](auto, auto t, std::size_t a, std::size_t b) { return t[a] < t[b]; });
    return RangeFits(first, last, outputs.size(), targets.size(), indexes.size()) ? 0 : -1;
}

long SortTargetAndModel(long first, long last, std::span<double> outputs, std::span<double> targets,
                        std::span<int> indexes)
{
    return SortRecords(first, last, outputs, targets, indexes, [](auto o, auto t, std::size_t a, std::size_t b) {
        return t[a] < t[b] || (t[a] == t[b] && o[a] < o[b]);
    });
}

namespace {

// A key's bits in sortable order with the position it came from.
struct KeyedPosition {
    std::uint64_t Key;
    std::uint32_t Position;
};

// The ascending order of `keys` (new position -> old position): equal keys
// in their order, values that are not numbers after every number. False when
// `goOn` said no part-way.
bool AscendingOrder(std::span<const double> keys, std::vector<std::size_t>& order, const work::ContinueCallback& goOn)
{
    const std::size_t n = keys.size();
    order.resize(n);
    if (!RadixFits(n)) {
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Not-a-number sorts after every number, so the order stays strict.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const double x = keys[a], y = keys[b];
            if (std::isnan(x))
                return false;
            return std::isnan(y) || x < y;
        });
        return true;
    }
    std::vector<KeyedPosition> numbers;
    numbers.reserve(n);
    std::vector<std::size_t> notNumbers;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(keys[i]))
            notNumbers.push_back(i);
        else
            numbers.push_back({AscendingKey(keys[i]), static_cast<std::uint32_t>(i)});
    }
    if (!numbers.empty()
        && !RadixSortWhile(std::span<KeyedPosition>(numbers), [](const KeyedPosition& k) { return k.Key; }, goOn))
        return false;
    std::size_t at = 0;
    for (const KeyedPosition& k : numbers)
        order[at++] = k.Position;
    for (std::size_t i : notNumbers)
        order[at++] = i;
    return true;
}

} // namespace

long SortArraysExt(long key, long first, long last, std::span<double> firstValues, std::span<double> secondValues,
                   std::span<std::int32_t> numbers, std::span<std::int32_t> recordIds)
{
    return SortArraysExtWhile(key, first, last, firstValues, secondValues, numbers, recordIds, {});
}

long SortArraysExtWhile(long key, long first, long last, std::span<double> firstValues,
                        std::span<double> secondValues, std::span<std::int32_t> numbers,
                        std::span<std::int32_t> recordIds, const work::ContinueCallback& goOn)
{
    const std::size_t n = std::min({firstValues.size(), secondValues.size(), numbers.size(), recordIds.size()});
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= n)
        return -1;
    if (key != 1 && key != 2)
        return 0;
    const std::size_t count = static_cast<std::size_t>(last - first + 1);
    const std::span<const double> keys = (key == 1 ? firstValues : secondValues).subspan(first, count);
    std::vector<std::size_t> order;
    if (!AscendingOrder(keys, order, goOn) || !work::GoOn(goOn))
        return kSortStopped;
    Permute(firstValues.subspan(first, count), order);
    Permute(secondValues.subspan(first, count), order);
    Permute(numbers.subspan(first, count), order);
    Permute(recordIds.subspan(first, count), order);
    return 0;
}

void SortArray(std::span<double> values) { std::sort(values.begin(), values.end()); }

} // namespace engine
