#pragma once
#include "ComputedView.h"

#include <memory>

namespace datasets {

// The values the system computed for the records of a data set (one column
// per user-defined function, or per model), with that data set's response as
// the last column. Built once by Init; keeps its source for the class counts.
class DVDataset final : public ComputedView {
public:
    DVDataset();

    // values[c][r] for columns 0 .. columns - 1 and rows 0 .. rows - 1; the
    // last column is the source's response. The arrays are copied. Arrays
    // smaller than the shape raise 9 and leave the view empty.
    void Init(std::shared_ptr<IDataSet> source, const std::vector<long>& recordIds,
              const std::vector<std::vector<double>>& values, const QStringList& labels, const QStringList& longLabels,
              const std::vector<long>& columnIndexes, int rows, int columns);

    // Re-read from the source whenever the source has class statistics;
    // until then counted once in the view's own response (records at the
    // source's response minimum and maximum). 0 for any index but 0 and 1.
    long GetTargetClassCount(int classIndex) const override;

protected:
    const char* ViewName() const override { return "DVDataset"; }

private:
    std::shared_ptr<IDataSet> m_source;
    mutable long m_classCounts[2] = {-1, -1};
};

} // namespace datasets
