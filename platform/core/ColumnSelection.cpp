#include "platform/core/ColumnSelection.h"

#include <algorithm>

namespace core {

std::vector<long> ColumnSelection::Arrange(const std::vector<long>& columns) const
{
    std::vector<long> ordered = columns;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    return ordered;
}

} // namespace core
