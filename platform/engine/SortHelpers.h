#pragma once
#include <cstdint>
#include <span>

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

// Ascending sort of the values in place.
void SortArray(std::span<double> values);

} // namespace engine
