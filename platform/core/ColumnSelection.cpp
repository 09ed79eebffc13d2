/*
 * Sorts column numbers so that repeats stand together and std::unique can drop them: {3, 1, 3}
 * becomes {1, 3}.
 */
#include "platform/core/ColumnSelection.h"

#include <algorithm>

namespace core {

std::vector<long> ColumnSelection::Arrange(std::vector<long> columns)
{
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

} // namespace core
