#pragma once
#include "platform/wizard/DataFileReader.h"

#include <QString>

#include <functional>

namespace wizard {

// Source codes of the change-data-set dialog.
enum class DataSource : int {
    TextFile = 0,
    ExcelOrDatabase = 1,
    RunFile = 2
};

// Replaces a data set of a run file: 1 the training set (the series of a
// time-series run), 2 the validation set (added when the run has none), 100
// the data as first brought into the run; a time-series run has one data
// set, its series, windowed again as its settings say. Raises MrvnError with a message
// for the user; the run file is changed only when everything was read.
// `progress`, where given, is told the share done now and then on the
// working thread; a false stops the reading (DataFileReader::Cancelled) or
// the writing (RunFileWriter::Cancelled, the file as it was).
class DataSetChanger final {
public:
    static RawTable ReadSource(const QString& path, DataSource source,
                               const std::function<bool(double)>& progress = {});
    // Returns true when the run's models no longer fit the data (other
    // variables) and must be discarded.
    static bool Apply(const QString& runPath, int whatDataSet, const RawTable& table, const QString& sourcePath,
                      const std::function<bool(double)>& progress = {});
    // Whether an error is one of a stopped reading or writing.
    static bool IsCancel(long errorNumber);
};

} // namespace wizard
