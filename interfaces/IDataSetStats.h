#pragma once
#include <cstdint>

// The statistics of one column of a data set against the response: ten
// stored values, read and written one by one.
class IDataSetStats {
public:
    virtual ~IDataSetStats() = default;

    virtual double Min() const = 0;
    virtual double Max() const = 0;
    virtual double Average() const = 0;
    virtual double Median() const = 0;
    virtual double StandardDeviation() const = 0;
    // Correlation coefficient of the column with the response.
    virtual double Correl() const = 0;
    virtual double RSquare() const = 0;
    // Linear regression of the column and the response.
    virtual double SlopeVsResponse() const = 0;
    virtual double InterceptVsResponse() const = 0;
    // The column's IDataSet::GetColumnIndex in the data set it came from.
    virtual std::int32_t ColumnIndex() const = 0;

    virtual void SetMin(double value) = 0;
    virtual void SetMax(double value) = 0;
    virtual void SetAverage(double value) = 0;
    virtual void SetMedian(double value) = 0;
    virtual void SetStandardDeviation(double value) = 0;
    virtual void SetCorrel(double value) = 0;
    virtual void SetRSquare(double value) = 0;
    virtual void SetSlopeVsResponse(double value) = 0;
    virtual void SetInterceptVsResponse(double value) = 0;
    virtual void SetColumnIndex(std::int32_t value) = 0;
};
