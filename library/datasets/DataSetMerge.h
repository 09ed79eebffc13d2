#pragma once
#include "ComputedView.h"

#include <functional>
#include <memory>
#include <vector>

namespace datasets {

// Several data sets joined into one view: stacked by rows (training and
// validation as one), or side by side by columns (a data set beside its
// derived variables and model outputs, its response last). Created only by
// the library.
class DataSetMerge final : public ComputedView {
public:
    using DataSets = std::vector<std::shared_ptr<IDataSet>>;

    // The fixed message of a merged view built from a set that reported
    // errors; the merged set's own message is not copied.
    static const QString& MergedErrorsMessage();

    DataSetMerge();

    // Stacks the sets in order; the first set's labels name the columns.
    // Refuses (and stays empty) an empty collection, an empty entry, or a set
    // with fewer columns than the first.
    void MergeRows(const DataSets& pDataSets);
    // The original's inputs, then the inputs of every non-empty set in
    // order, then the original's response. Refuses a set with fewer rows than
    // the original.
    void MergeColumns(const std::shared_ptr<IDataSet>& pOriginal, const DataSets& pDataSets);
    // The same, asking `goOn` with the share of the records copied (0 to 1)
    // every few thousand records: false stops the copy, and the view keeps
    // what it held; answers whether the merge was made. May run on a worker
    // while nothing changes the sets.
    bool MergeColumns(const std::shared_ptr<IDataSet>& pOriginal, const DataSets& pDataSets,
                      const std::function<bool(double)>& goOn);

    // 0 gives class 0's count, any other index class 1's.
    long GetTargetClassCount(int classIndex) const override;

protected:
    const char* ViewName() const override { return "DataSetMerge"; }

private:
    void CheckErrors(const IDataSet& set, bool& hasErrors) const;
    void Finish(ViewTable table, double minimum, double maximum, long class0, long class1, bool hasErrors);

    // The stacked sets, kept for as long as the view lives.
    DataSets m_stacked;
    long m_classCounts[2] = {0, 0};
};

} // namespace datasets
