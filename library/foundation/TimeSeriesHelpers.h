#pragma once
#include <QString>

#include <cstdint>

namespace foundation {

// The rules every part of the workbench applies to a time-series run: how
// many records a setting of embedding dimension E, delay time D and testing
// predictions T leaves, and the messages for a setting that fails.
class TimeSeriesHelpers final {
public:
    TimeSeriesHelpers() = delete;

    // R = S / D - T - E, halves to even; S is the run's "data#test_Samples".
    // Raises the overflow error (6) outside the 32-bit range and the
    // division error (11) for D = 0.
    static std::int32_t ComputeRecordCount(double samples, std::int32_t embeddingDimension,
                                           std::int32_t delayTime, std::int32_t testPredictions);

    // By the index of the settings field that failed.
    static QString GetInvalidSettingMessage(std::int32_t fieldIndex);
};

} // namespace foundation
