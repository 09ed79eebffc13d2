#pragma once
#include <cstdint>
#include <string>

#include "interfaces/WorkProgress.h"

namespace runfile {
class SqliteDb;
struct DataMatrix;
} // namespace runfile

namespace engine {

// The model-history entry points that work on the working run file itself:
// each reads the run and its models, evaluates the models on the training
// records and writes its figures into each model's ModelsExt5 row (the
// latest row when an upgrade left several, a new row when there is none),
// all in one transaction, so a failure leaves the file as it was. Each
// answers 0, or a negative code: -1 the file cannot be read or written, -2
// no such model, kStatsStopped when `goOn` said no (asked while the records
// are read, while each model is evaluated and fitted, and between models):
// then nothing is written either.
inline constexpr long kStatsStopped = -3;

// Output statistics of every model: average, standard deviation, minimum,
// maximum, with the training targets' maximum, minimum and the count of the
// maximum, and the calculation errors.
long CalculateSomeStatsForRunUpgrade(const std::string& runPath);
// The same, asking goOn as it goes: a no leaves the file untouched and
// answers kStatsStopped.
long CalculateSomeStatsForRunUpgrade(const std::string& runPath, const work::ContinueCallback& goOn);

// Logistic regression of the training targets on each model's output:
// slope, intercept and the rounding threshold where the fitted probability
// is one half.
long CalculateAllLogisticRegressionStats(const std::string& runPath, const work::ContinueCallback& goOn = {});
// The same two through a connection of the caller's, whose transaction may
// hold changes of the file not committed yet (they are read); what they
// write is left in that transaction (a savepoint of it), to be committed or
// rolled back by the caller. A statement interrupted by the caller's
// question after a no answers kStatsStopped.
long CalculateSomeStatsForRunUpgrade(runfile::SqliteDb& db, const work::ContinueCallback& goOn);
long CalculateAllLogisticRegressionStats(runfile::SqliteDb& db, const work::ContinueCallback& goOn);

long CalculateLogisticRegressionStatsForModel(const std::string& runPath, std::int64_t modelId,
                                              const work::ContinueCallback& goOn = {});

// The same two with the training records of `training`, a table held in
// memory, when it is the file's training table (TrainingOfTable: same
// columns, same first and last record), else read from the file; null:
// read from the file. The figures are those of the file's records.
long CalculateAllLogisticRegressionStats(const std::string& runPath, const runfile::DataMatrix* training,
                                         const work::ContinueCallback& goOn);
long CalculateLogisticRegressionStatsForModel(const std::string& runPath, std::int64_t modelId,
                                              const runfile::DataMatrix* training, const work::ContinueCallback& goOn);

} // namespace engine
