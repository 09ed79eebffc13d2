#include "library/data/IDataPanelChartAdapter.h"
#include "library/datacharts/DataChartAdapter.h"

namespace {

// The data panel finds its eight charts by class name.
const bool registered = [] {
    for (int slot = datapanel::chartslot::kFirst; slot <= datapanel::chartslot::kLast; ++slot) {
        datapanel::DataPanelChartRegistry::Instance().Register(
            QString::fromLatin1(datapanel::ChartClassName(slot)),
            [slot]() -> std::unique_ptr<datapanel::IDataPanelChartAdapter> {
                return datacharts::CreateDataPanelChart(slot);
            });
    }
    return true;
}();

} // namespace
