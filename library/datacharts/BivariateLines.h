#pragma once
#include "interfaces/WorkProgress.h"

#include <cstdint>
#include <optional>
#include <vector>

class IDataSet;

namespace datacharts {

// What the bivariate line reads of a data set: two of its columns over all
// its records, as they are or scaled to [0, 1] by the extremes given, in
// record order or sorted by either column.
struct BivariateRequest {
    // The extremes a column is scaled by.
    struct Extremes {
        double Min = 0, Max = 1;
    };
    int Line1 = 0, Line2 = 0;
    long SortKey = 0; // 0 record order, 1 by the first line, 2 by the second
    // Both set: the values are scaled, (value - Min) / (Max - Min).
    std::optional<Extremes> Extremes1, Extremes2;
};

// The two lines in plotting order, with each point's record number (its
// place in the data set, from 1) and record ID.
struct BivariateLines {
    std::vector<double> First, Second;
    std::vector<std::int32_t> Numbers, Ids;
};

// Reads the lines the request asks for. It reads the data set and nothing
// else, so it may run on a thread of its own while the data set stays as it
// is. Tells the share done and asks `goOn` every few thousand records and
// between the passes of the sort: false when it said no (the lines then hold
// nothing to draw). Raises MrvnError 9 for a column the data set lacks.
bool ReadBivariateLines(const IDataSet& data, const BivariateRequest& request, BivariateLines& lines,
                        const work::ProgressCallback& progress, const work::ContinueCallback& goOn);

} // namespace datacharts
