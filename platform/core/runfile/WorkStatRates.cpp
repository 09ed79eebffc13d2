#include "platform/core/runfile/WorkStatRates.h"

#include "platform/core/runfile/keys/HistoryAndCode.h"

#include <cmath>

namespace runfile {

namespace {
// A value that is a percentage or a fraction, not a mark (the marks of
// figures not computed are negative).
bool IsFigure(double value) { return std::isfinite(value) && value >= 0; }
} // namespace

bool IsRateStatistic(long code) { return code >= kFirstRateStatistic && code <= kLastRateStatistic; }

double RateAsStored(double fraction) { return IsFigure(fraction) ? 100.0 * fraction : fraction; }

bool SettleRateWorkStats(std::vector<ParamEntry>& parameters, std::vector<StoredModel>& models)
{
    const ParamEntry* statistic = nullptr;
    for (const auto& p : parameters) {
        const std::string key = p.Key();
        if (key == keys::kRatesInPercent && p.Value.AsLong(0) == 1)
            return false;
        if (key == keys::kWorkingStatistic)
            statistic = &p;
    }
    const long code = statistic ? statistic->Value.AsLong(0) : 0;
    bool changed = false;
    if (IsRateStatistic(code)) {
        bool fractions = true;
        for (const auto& m : models)
            for (double v : {m.TrainWorkStats, m.TestWorkStats})
                if (IsFigure(v) && v > 1)
                    fractions = false;
        if (fractions) {
            for (auto& m : models)
                for (double* v : {&m.TrainWorkStats, &m.TestWorkStats})
                    if (IsFigure(*v) && *v != 0) {
                        *v *= 100.0;
                        changed = true;
                    }
        }
    }
    // An earlier row of the key that does not say 1 gives way to the mark.
    std::erase_if(parameters, [](const ParamEntry& p) { return p.Key() == keys::kRatesInPercent; });
    const auto [section, name] = SplitParamKey(keys::kRatesInPercent);
    parameters.push_back({section, name, ParamValue::FromLong(1)});
    return changed;
}

} // namespace runfile
