#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "interfaces/WorkProgress.h"
#include "platform/core/runfile/RunFileData.h"
#include "platform/engine/Problem.h"

namespace runfile {
class RunFileReader;
}

namespace engine {

// Reads what an evolution or a test needs from a working run file: the
// settings of sections "set_gen", "set_ff", "set_gop" and "set_ncs", the
// selected functions and the training and testing data. Raises MrvnError
// when the file cannot be read, and MrvnError numbered result::kBadSettings,
// with a message that names the setting, for a setting that sizes memory
// (genes, head, population, constants per gene, a function's index, arity or
// weight) outside its limit. Without `records` the data sets stay empty but
// for their number of variables (what code generation needs of them).
// `goOn` is asked while the records are read (RunFileReader::ReadData): a no
// raises MrvnError runfile::kReadStopped and nothing is loaded; `rowsRead`
// hears of the records read as the reading goes (from any thread).
// `rowsTaken` hears of the memory taken for the records before they are
// read, as RunFileReader::ReadData tells it.
Problem LoadProblem(const std::string& runPath, bool records = true, const work::ContinueCallback& goOn = {},
                    const std::function<void(std::int64_t)>& rowsRead = {},
                    const std::function<void(std::int64_t)>& rowsTaken = {});
// The same with the records read chosen: all of them, none, or only the
// first `firstTraining` training records (the testing set then stays empty
// but for its number of variables).
enum class RecordsRead {
    All,
    None,
    FirstTraining
};
Problem LoadProblem(const std::string& runPath, RecordsRead read, int firstTraining = 0,
                    const work::ContinueCallback& goOn = {});
// The same through a reader of the caller's (one on a connection whose
// transaction holds changes not committed yet reads them).
Problem LoadProblem(runfile::RunFileReader& reader, RecordsRead read, int firstTraining = 0,
                    const work::ContinueCallback& goOn = {}, const std::function<void(std::int64_t)>& rowsRead = {},
                    const std::function<void(std::int64_t)>& rowsTaken = {});

// The engine's data set of a data table held in memory (the response its
// last column, as a run file's table is read), copied a column at a time,
// asking `goOn` before each: false, `set` left empty, when it said no.
bool DatasetOf(const runfile::DataMatrix& table, Dataset& set, const work::ContinueCallback& goOn = {});

// The training records of `problem` (loaded from the file at `runPath`
// without them) taken from a table held in memory, as the file gives them
// once the run went into it: only when the table has the file's columns and
// begins and ends with the training table's first and last record (found
// through the table's key: no record is read). False when it is not that
// table (nothing set), or when `goOn` said no (`stopped` then true).
bool TrainingOfTable(const runfile::DataMatrix& table, const std::string& runPath, Problem& problem,
                     const work::ContinueCallback& goOn, bool& stopped);
// The same for the testing records (the testing table's first and last).
bool TestingOfTable(const runfile::DataMatrix& table, const std::string& runPath, Problem& problem,
                    const work::ContinueCallback& goOn, bool& stopped);

// The stored model with that id, when the file has it; without `outputs`
// its stored outputs on the training records stay unread.
std::optional<runfile::StoredModel> LoadModel(const std::string& runPath, std::int64_t modelId, bool outputs = true);

} // namespace engine
