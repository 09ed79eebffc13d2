#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "interfaces/WorkProgress.h"

namespace engine {

// Sorts `keys` ascending (descending when asked), keeping records of equal
// key in their order, and moves the companions' elements with their keys.
// Only the first min(sizes) elements of the three arrays take part; an empty
// companion is allowed.
void StableSortParallelArrays(std::span<double> keys, std::span<double> companion, std::span<int> indexes,
                              bool descending = false);

// The run panel's fit-data sorts over the records first..last (inclusive) of
// the three arrays: `key` 1 orders by model output, 2 by target (any other
// key leaves the arrays as they are); SortTargetAndModel orders by target and
// then by model output. Both are stable. Answer 0, or -1 when the range does
// not fit the arrays.
long SortArrays(long key, long first, long last, std::span<double> outputs, std::span<double> targets,
                std::span<int> indexes);
long SortTargetAndModel(long first, long last, std::span<double> outputs, std::span<double> targets,
                        std::span<int> indexes);

// The data panel's bivariate-line sort: records first..last (inclusive) of
// the four parallel arrays are put in ascending order of `first` (key 1) or
// of `second` (key 2), the other arrays moving with them; equal keys keep
// their order and values that are not numbers go last. Any other key leaves
// the arrays as they are. Answers 0, or -1 when the range does not fit every
// array.
long SortArraysExt(long key, long first, long last, std::span<double> firstValues, std::span<double> secondValues,
                   std::span<std::int32_t> numbers, std::span<std::int32_t> recordIds);

// SortArraysExt that may be asked to stop part-way. From kRadixFrom records
// on, the order is found by a radix sort of the keys' bits (the same order:
// equal keys, -0 and +0 among them, keep their order; values that are not
// numbers go last), asking `goOn` before every pass and once more before the
// arrays move. A no leaves the four arrays as they were and answers
// kSortStopped; otherwise the answers of SortArraysExt.
inline constexpr long kSortStopped = 1;
long SortArraysExtWhile(long key, long first, long last, std::span<double> firstValues,
                        std::span<double> secondValues, std::span<std::int32_t> numbers,
                        std::span<std::int32_t> recordIds, const work::ContinueCallback& goOn);

// Ascending sort of the values in place.
void SortArray(std::span<double> values);

// The long sorts of a model's test, which may be asked to stop part-way.
// From kRadixFrom values on, and when no value is NaN, they sort on the
// values' bits, kRadixBits a pass, asking `goOn` before every pass: a no
// ends the sort there and answers false, the values left in some order of
// theirs. That sort is stable, -0 and +0 counting as equal. Shorter arrays,
// and arrays with a NaN, go to the standard sorts
// (std::sort, or std::stable_sort for ties in order), whole and without asking.
constexpr std::size_t kRadixFrom = 4096;
constexpr int kRadixBits = 11;

// Ascending values.
bool SortValuesWhile(std::span<double> values, const work::ContinueCallback& goOn = {});
// (value, flag) pairs by value; equal values keep their order with
// Ties::InOrder (and in the radix sort always).
enum class SortOrder { Ascending, Descending };
enum class Ties { AnyOrder, InOrder };
bool SortPairsWhile(std::span<std::pair<double, bool>> pairs, SortOrder order, Ties ties,
                    const work::ContinueCallback& goOn = {});

} // namespace engine
