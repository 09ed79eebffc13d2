#pragma once
#include "ComputedView.h"

#include <functional>
#include <vector>

class IModel;

namespace datasets {

// The independent variables that one model uses, followed by the response.
// Building it also tells which user-defined functions the model uses (ids
// 2000 + n for "UDF" followed by n), so that the data panel can add their
// values beside it. Keeps no reference to the source or the model.
class DataSetModelVars final : public ComputedView {
public:
    DataSetModelVars();

    // Builds the view from the source (response in column TerminalCount) and
    // the model. A failure raises and leaves the view empty.
    void PickModelVariables(const IDataSet& source, const IModel& model, std::vector<long>& udfIds);
    // The same, asking `goOn` with the share of the records copied (0 to 1)
    // every few thousand records: false stops the copy, and the view keeps
    // what it held; answers whether the view was built. May run on a worker
    // while nothing changes the source and the model.
    bool PickModelVariables(const IDataSet& source, const IModel& model, std::vector<long>& udfIds,
                            const std::function<bool(double)>& goOn);

    // The columns (source column numbers) and function ids a model uses, each
    // once, in the order of core::ColumnSelection::Arrange.
    static void ReadModelVariables(const IModel& model, std::vector<long>& columns, std::vector<long>& udfIds);

    int TerminalCount() const override { return Columns() == 0 ? 0 : Columns() - 1; }
    // Counts read at building: 0 and 1, any other index 0.
    long GetTargetClassCount(int classIndex) const override;

protected:
    const char* ViewName() const override { return "DataSetModelVars"; }

private:
    long m_classCounts[2] = {0, 0};
};

} // namespace datasets
