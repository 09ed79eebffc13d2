#pragma once
#include <vector>

// The series side of a time-series data set: the values held back for
// testing after the training windows.
class IDataSetSeries {
public:
    virtual ~IDataSetSeries() = default;
    // Number of values held back for testing.
    virtual int WindowCount() const = 0;
    // Value i (0-based) of series `series` (0 = the response series).
    virtual double Value(int series, int i) const = 0;
    // Copies `count` values of a series from position `start` into values.
    virtual void GetSeries(int series, std::vector<double>& values, int start, int count) const = 0;
};
