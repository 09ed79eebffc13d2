#pragma once
#include "ColumnStatisticsCollection.h"

#include <functional>
#include <memory>

class IDataSet;
class IEngineStatistics;

namespace datasets {

class IVariableStatistics;

// Computes the statistics of every independent variable of a data set
// against its response ("d" followed by the column number) and of the
// response itself ("y"). The progress display and its Cancel button stay with
// the caller: it is told the message of each variable and asked after each
// one whether to go on; the response's record is added also after a stop.
//
// The variables are computed a batch at a time on all cores; the routines
// must therefore be safe to call from several threads at once.
//
// A figure that cannot be computed (a data set without records, a failing
// routine) is stored as the "not computed" sentinel.
class ColumnStatisticsCalculator final {
public:
    using ShowMessage = std::function<void(const QString&)>;
    using GoOn = std::function<bool()>;

    // The foundation's routines and the default variable statistics when
    // none are given. Not owned.
    explicit ColumnStatisticsCalculator(const IVariableStatistics* variables = nullptr,
                                        const IEngineStatistics* regression = nullptr);

    std::shared_ptr<ColumnStatisticsCollection> Calculate(IDataSet& data, const ShowMessage& show = {},
                                                          const GoOn& afterVariable = {}) const;

private:
    const IVariableStatistics* m_variables;
    const IEngineStatistics* m_regression;
};

} // namespace datasets
