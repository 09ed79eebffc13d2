#include "platform/engine/SortHelpers.h"

#include <algorithm>
#include <cmath>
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

} // namespace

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

long SortArraysExt(long key, long first, long last, std::span<double> firstValues, std::span<double> secondValues,
                   std::span<std::int32_t> numbers, std::span<std::int32_t> recordIds)
{
    const std::size_t n = std::min({firstValues.size(), secondValues.size(), numbers.size(), recordIds.size()});
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= n)
        return -1;
    if (key != 1 && key != 2)
        return 0;
    const std::size_t count = static_cast<std::size_t>(last - first + 1);
    const std::span<double> keys = (key == 1 ? firstValues : secondValues).subspan(first, count);
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Not-a-number sorts after every number, so the order stays strict.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double x = keys[a], y = keys[b];
        if (std::isnan(x))
            return false;
        return std::isnan(y) || x < y;
    });
    Permute(firstValues.subspan(first, count), order);
    Permute(secondValues.subspan(first, count), order);
    Permute(numbers.subspan(first, count), order);
    Permute(recordIds.subspan(first, count), order);
    return 0;
}

void SortArray(std::span<double> values) { std::sort(values.begin(), values.end()); }

} // namespace engine
