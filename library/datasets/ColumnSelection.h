#pragma once
#include <vector>

namespace datasets {

// Puts a selection of column numbers (or function ids) into the order in
// which the views lay them out: ascending, so that a model's variables appear
// in the order of the data set whatever order the model uses them in.
class ColumnSelection final {
public:
    ColumnSelection() = delete;
    static std::vector<long> Arrange(std::vector<long> numbers);
};

} // namespace datasets
