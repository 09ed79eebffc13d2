/*
 * Turns a panel slot number into a newly made chart that the caller owns. Slots 4 and 5 share one
 * histogram class and slots 6 and 7 one scatter class, told apart by the Kind passed in.
 */
#include "library/datacharts/DataBarCharts.h"
#include "library/datacharts/DataChartAdapter.h"
#include "library/datacharts/DataRecordChart.h"
#include "library/datacharts/DataScatterCharts.h"
#include "library/datacharts/DataSequenceCharts.h"

namespace datacharts {

std::unique_ptr<DataChartAdapter> CreateDataPanelChart(int slot)
{
    switch (slot) {
    case 1: return std::make_unique<DataSeqlDistributionChart>();
    case 2: return std::make_unique<DataBivariateLineChart>();
    case 3: return std::make_unique<DataSeqlDistriRowChart>();
    case 4: return std::make_unique<DataHistogramChart>(DataHistogramChart::Kind::Variable);
    case 5: return std::make_unique<DataHistogramChart>(DataHistogramChart::Kind::Record);
    case 6: return std::make_unique<DataScatterChart>(DataScatterChart::Kind::Variables);
    case 7: return std::make_unique<DataScatterChart>(DataScatterChart::Kind::Records);
    case 8: return std::make_unique<DataStatsChart>();
    // An unknown slot gives a null pointer rather than an error, so a caller must test the result.
    default: return nullptr;
    }
}

} // namespace datacharts
