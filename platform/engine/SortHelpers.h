#pragma once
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

// Ascending sort of the values in place.
void SortArray(std::span<double> values);

}  // namespace engine
