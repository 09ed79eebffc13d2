/*
 * Sorts its own copy of the numbers ascending; duplicates stay, empty input returns empty.
 */
#include "ColumnSelection.h"

#include <algorithm>

namespace datasets {

std::vector<long> ColumnSelection::Arrange(std::vector<long> numbers)
{
    std::stable_sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace datasets
