#pragma once
#include <vector>

// Copies one column of a data set into an array. `values` is resized to
// endRow - startRow + 1 and element i holds row startRow + i. endRow -1
// means the last row; an end beyond the last row is lowered to it.
class IVectorize {
public:
    virtual ~IVectorize() = default;
    virtual void Vectorize(int column, std::vector<double>& values, int startRow = 0, int endRow = -1) = 0;
};
