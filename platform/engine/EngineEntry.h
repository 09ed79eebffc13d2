#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>

#include "interfaces/WorkProgress.h"

#include "platform/engine/Evolver.h"

namespace engine {

class IUserFunctions;

// The engine's entry points as the run panel and the testing bridge call
// them, in a C++ form: arrays as spans (the engine never writes past them),
// callbacks as functions. Both read the run's settings, function set and data
// from the working run file `runPath`; `runFilePath` (the user's file, with
// doubled backslashes) is accepted for the callers' sake and not read. Both
// catch every error and answer it as a result code. A start refused for a
// setting outside its limit (result::kBadSettings), a model that does not fit
// its chromosome (result::kBadModel) or a run file that cannot be read
// (result::kDataMissing) leaves its reason, naming the setting, in
// LastResultMessage() (SettingsCheck.h) on the calling thread.

// Evolves models. `continueRun` non-zero starts from `program` and
// `constants` (the current model); 0 starts from random populations, with up
// to `startupTries` tries to find a viable one. The models go to
// `resultFile`, written atomically (a temporary file beside it, renamed over
// it); `resultCount` gets their number. Result codes: see engine::result.
long EvolveMainFF(const EvolveCallbacks& callbacks, double stopValue, long stopCondition, long startupTries,
                  long continueRun, long hasTestingSet, long reserved, const std::string& runPath,
                  const std::string& runFilePath, const std::string& resultFile, std::span<const int> program,
                  std::span<const double> constants, long& resultCount, IUserFunctions* user = nullptr);

// The per-record callback of a test: record index, target and model value
// (0 for a record with a calculation error), the error flag, and the
// keep-going flag the callee may set to 0.
using TestRecordCallback =
    std::function<void(long record, double& target, double& model, long isError, long& keepGoing)>;

// Tests a model on data set 1 (training), 2 (testing) or 100 (both, training
// first) and fills the 45 statistics. `modelId` names the stored model whose
// structure (genes, head, linking function) applies; when the file has no
// such model the run's settings apply. `recordCount` caps the records the
// callback sees (0: all). A callback answering 0 ends the per-record calls;
// the statistics still cover the whole set. `goOn` is asked while the
// records are read, and then while the model is evaluated (before every
// block of records) and between the steps of its test until the first
// record goes to the callback: a no ends the test there with
// result::kStopped, no record handed out and no statistic written.
// `rowsRead` hears of the records read (of both sets) as the reading goes:
// the records read since it last heard, from any thread that reads a part;
// `rowsTaken` of the records whose memory was taken before they are read
// (RunFileReader::ReadData), on the thread that reads.
using RowsRead = std::function<void(std::int64_t rows)>;
long TestingMainFF(const TestRecordCallback& onRecord, long dataSet, long reserved, long recordCount, long modelId,
                   const std::string& runPath, const std::string& runFilePath, long flag, long& out,
                   std::span<double> statistics, std::span<const int> chromosome, std::span<const double> constants,
                   IUserFunctions* user = nullptr, const work::ContinueCallback& goOn = {},
                   const RowsRead& rowsRead = {}, const RowsRead& rowsTaken = {});

// The problem TestingMainFF reads from a run file, with all its records,
// read once for the tests of many models of that file (TestStoredModel): 0,
// result::kStopped when `goOn` stopped the reading, or the code of a
// refusal with its reason in LastResultMessage().
long LoadTestProblem(const std::string& runPath, Problem& problem, const work::ContinueCallback& goOn = {});
// TestingMainFF on a problem LoadTestProblem read from the file at
// `runPath` (which still gives the stored model's structure). The problem is
// read in place: the tests of many models share it.
long TestStoredModel(const Problem& problem, const TestRecordCallback& onRecord, long dataSet, long recordCount,
                     long modelId, const std::string& runPath, std::span<double> statistics,
                     std::span<const int> chromosome, std::span<const double> constants, IUserFunctions* user = nullptr,
                     const work::ContinueCallback& goOn = {});

// A test of the model on the first training records alone, read from the
// run file without the others: the callback sees the first `recordCount`,
// each with the output TestingMainFF gives it (a record's output depends on
// its own inputs only); the records read (the first whole blocks of the
// evaluator that hold them) make the statistics. Data set, structure, `goOn`
// and result codes as for TestingMainFF.
long TestFirstTrainingRecordsFF(const TestRecordCallback& onRecord, long recordCount, long modelId,
                                 const std::string& runPath, std::span<double> statistics,
                                 std::span<const int> chromosome, std::span<const double> constants,
                                 IUserFunctions* user = nullptr, const work::ContinueCallback& goOn = {});

// The same from a problem in memory; the file entry points read the problem
// and call these.
long EvolveProblem(const Problem& problem, const EvolveCallbacks& callbacks, const RunRequest& request,
                   const std::string& resultFile, long& resultCount, IUserFunctions* user = nullptr,
                   unsigned threads = 0);

struct ModelStructure {
    int Genes = 0; // 0: as many as the chromosome holds with the run's head
    int Head = 0;  // 0: the run's
    int LinkingFunction = -1;
    int ConstantsPerGene = -1;
    // Classification: the model's stored threshold; NaN computes it from the
    // model's outputs on the training records.
    double RoundingThreshold = std::numeric_limits<double>::quiet_NaN();
    // Logistic regression: the model's stored line, which reads its
    // threshold (runfile::LogisticRule). With a NaN threshold both come from
    // the logistic fit on the training records.
    double Slope = std::numeric_limits<double>::quiet_NaN();
    double Intercept = std::numeric_limits<double>::quiet_NaN();
};

// The sets are read in place: tests of many models may share one problem
// on several threads (a run with static user functions copies the sets to
// add their columns). `goOn` as for TestingMainFF, from the evaluation on.
long TestProblem(const Problem& problem, const TestRecordCallback& onRecord, long dataSet, long recordCount,
                 const ModelStructure& structure, std::span<double> statistics, std::span<const int> chromosome,
                 std::span<const double> constants, IUserFunctions* user = nullptr,
                 const work::ContinueCallback& goOn = {});
// The same on a problem the test may change (the derived columns join its
// sets).
long TestProblem(Problem&& problem, const TestRecordCallback& onRecord, long dataSet, long recordCount,
                 const ModelStructure& structure, std::span<double> statistics, std::span<const int> chromosome,
                 std::span<const double> constants, IUserFunctions* user = nullptr,
                 const work::ContinueCallback& goOn = {});

// The structure of the stored model `modelId` of a run file, as the file's
// tests apply it (`structure` left as it is when the file has no such model
// or modelId is 0 or less): 0, result::kBadModel for a model whose numbers do
// not describe its chromosome, result::kDataMissing when the file cannot be
// read; the reason of a refusal in LastResultMessage().
long LoadModelStructure(const std::string& runPath, long modelId, ModelStructure& structure);

// The model's outputs on a set of the problem (1 training, 2 testing), the
// ones TestProblem computes (NaN where the model is undefined), one per
// record in `outputs` (resized, its capacity kept), without the statistics of
// a test: result::kOk, result::kStopped when `goOn` (asked before every block
// of records) said no, or the code TestProblem refuses the model or the set
// with. The sets are read in place unless derived columns must join them.
long ProblemOutputs(const Problem& problem, long dataSet, const ModelStructure& structure,
                    std::span<const int> chromosome, std::span<const double> constants, std::vector<double>& outputs,
                    IUserFunctions* user = nullptr, const work::ContinueCallback& goOn = {});

// Writes the models to `path` through a temporary file in the same folder
// that is renamed over it, so a reader never sees half a file. Raises
// MrvnError on failure and leaves no temporary file behind.
void WriteResultFileAtomically(const std::string& path, const std::vector<runfile::StoredModel>& models);

} // namespace engine
