/*
 * A plain value holder behind the IDataSetStats interface: a setter overwrites one field and the
 * matching getter hands it back unchanged. Nothing is computed, checked or kept consistent between
 * the fields, so whoever fills a record must set each figure its readers need.
 * ColumnStatisticsCalculator does that once per variable and once for the response.
 */
#pragma once
#include "interfaces/IDataSetStats.h"

namespace datasets {

// The stored record of one column's statistics; every value 0 when new.
class ColumnStatistics final : public IDataSetStats {
public:
    double Min() const override { return m_min; }
    double Max() const override { return m_max; }
    double Average() const override { return m_average; }
    double Median() const override { return m_median; }
    double StandardDeviation() const override { return m_standardDeviation; }
    double Correl() const override { return m_correl; }
    double RSquare() const override { return m_rSquare; }
    double SlopeVsResponse() const override { return m_slope; }
    double InterceptVsResponse() const override { return m_intercept; }
    std::int32_t ColumnIndex() const override { return m_columnIndex; }

    void SetMin(double value) override { m_min = value; }
    void SetMax(double value) override { m_max = value; }
    void SetAverage(double value) override { m_average = value; }
    void SetMedian(double value) override { m_median = value; }
    void SetStandardDeviation(double value) override { m_standardDeviation = value; }
    void SetCorrel(double value) override { m_correl = value; }
    void SetRSquare(double value) override { m_rSquare = value; }
    void SetSlopeVsResponse(double value) override { m_slope = value; }
    void SetInterceptVsResponse(double value) override { m_intercept = value; }
    void SetColumnIndex(std::int32_t value) override { m_columnIndex = value; }

private:
    // A 0 here may just mean never set; a figure the calculator tried and failed to compute holds
    // RunHelper::StatMissing instead.
    double m_min = 0.0;
    double m_max = 0.0;
    double m_average = 0.0;
    double m_median = 0.0;
    double m_standardDeviation = 0.0;
    double m_correl = 0.0;
    double m_rSquare = 0.0;
    double m_slope = 0.0;
    double m_intercept = 0.0;
    // The calculator does not set this for the response, whose record is recognised by its key
    // "y".
    std::int32_t m_columnIndex = 0;
};

} // namespace datasets
