#pragma once
#include <QString>

#include <memory>
#include <vector>

class IModel;
class IRun;

namespace history {

// Working-statistic codes the history names itself (the others are the
// statistic ids of runner::statid).
namespace workstat {
inline constexpr long kFitness = 1, kRSquare = 2, kMaxFitness = 3, kCalcErrors = 4, kAccuracy = 5, kError = 6,
                      kSensitivity = 7, kSpecificity = 8, kPPV = 9, kNPV = 10, kOutliers = 15, kMSE = 16, kRMSE = 17,
                      kMAE = 18, kRAE = 19, kRSE = 20, kRRSE = 21, kCorrelation = 22, kJaccard = 31, kMatthews = 32,
                      kRecall = 33, kPrecision = 34, kF1 = 35, kAucRoc = 36, kHitsError = 37, kHits = 38, kErrors = 39,
                      kUpDownAccuracy = 40, kUpDownError = 41, kUpDownHits = 42, kUpDownErrors = 43;
inline constexpr long kFirst = 1, kLast = 43;
} // namespace workstat

// Which way a working statistic ranks models.
enum class BestDirection {
    None,
    Highest,
    Lowest
};

// One statistic the working-statistic dialog offers.
struct OfferedStatistic {
    QString Caption;
    long Code = 0;
};

namespace HistoryHelpers {

// The display text of a working-statistic value.
QString FormatWorkStat(double value, long code);
BestDirection Direction(long code);
// True for a value that stands for "not computed" or "undefined" under the
// code: it never ranks and is never averaged.
bool IsMarker(long code, double value);
// The model with the best working statistic on the training (1) or
// testing data; among equal values the last one. Null when none ranks.
std::shared_ptr<IModel> FindBestModel(const std::vector<std::shared_ptr<IModel>>& models, long code, long dataSet);
// Mean of the values that are not markers; false when none is left.
bool AverageWorkStats(const std::vector<double>& values, long code, double& mean);
// Statistics the working-statistic dialog offers for a category, in order.
std::vector<OfferedStatistic> OfferedStatistics(long category, long fitnessId);
// R-square for function finding and time series, accuracy otherwise.
long DefaultStatistic(long category);
// Codes 2, 5 and 22 are copies of stored statistics: copies them into the
// model's working statistics and answers true; other codes change nothing.
bool CopyStoredWorkStats(IModel& model, long code);
// The working statistic of a model on the training (1) or testing data as
// the History panel shows it, read and never written: codes 2, 5 and 22 read
// the model's own stored figure, the others the figure last computed.
double ShownWorkStat(const IModel& model, long code, long dataSet);
// True for a model that holds no figures of the testing data: not tested on
// it in this session, and its testing fitness the 0 of a model never tested
// (a time-series model before its first testing pass), with no maximum
// fitness beside it.
bool NeverTested(const IModel& model);
// The code of the run's working statistic: the stored one, else the
// category's default.
long WorkingStatisticCode(IRun& run);
// The value a model keeps of working statistic `code` as the engine computed
// it: the rates of the confusion matrix, which the engine gives as fractions,
// in percent, and the run marked as keeping them so. Other codes and the
// marks of figures not computed as they are.
double WorkStatAsStored(IRun& run, long code, double computed);

} // namespace HistoryHelpers
} // namespace history
