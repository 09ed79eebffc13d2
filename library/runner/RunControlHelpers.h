#pragma once
#include <QString>

#include <functional>
#include <memory>

class IRun;

namespace runner {

// Result codes of an evolution that the run panel tells apart.
namespace runresult {
inline constexpr long kOk = 0;
inline constexpr long kStopped = 1;
inline constexpr long kLoadedPartly = 3;
inline constexpr long kDataFileMissing = -2;
inline constexpr long kUdfTraining = -4;
inline constexpr long kUdfTesting = -6;
inline constexpr long kConstantResponse = -8;
inline constexpr long kBadSettings = -10;
inline constexpr long kNoMemoryForSamples = -12003;
inline constexpr long kShowModel = -12004;
inline constexpr long kStartupFailed = -12006;
inline constexpr long kCustomFitnessFailed = -13; // the engine's reason names the script's error
inline constexpr long kOutOfMemory = -2147024882;
} // namespace runresult

// The message of a result code, as the user sees it.
struct RunResultMessage {
    enum Kind {
        None,
        Information,
        Error
    };
    Kind Type = None;
    QString Text;
};

// The checks before a run and the message after it.
namespace RunControlHelpers {

// True when the result file holds models after this code (and count).
bool ResultHoldsModels(long code, long resultCount);
// True for the codes after which the calculation errors are cleared.
bool CompletedRun(long code);

// The message of a result code. `several`: the run is one of a series of
// several (the start-up failure is then not told); `tries`: the start-up
// tries given to the engine; `regressionLike`: categories 0 and 2;
// `engineReason`: the engine's own reason for a refused start.
RunResultMessage ResultMessage(long code, bool several, long tries, bool regressionLike, const QString& engineReason);
// The message of the random-constants engine shown before the general one.
QString MemoryMessage();

// The checks of a run before it starts, after the stop value was read
// (`stopValue` < 0: the stop value was refused). Every failed check has
// told the user (through `inform`) when false is answered.
bool ValidateRun(IRun& run, double stopValue, const std::function<void(const QString&)>& inform);
// True (after its message) when the response of the data set has a single
// value.
bool CheckResponseVariable(IRun& run, int dataSet, const std::function<void(const QString&)>& inform);

} // namespace RunControlHelpers
} // namespace runner
