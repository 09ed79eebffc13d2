#pragma once
#include <QString>

#include <cstdint>

class IRun;
class QWidget;

namespace foundation {

// The rules every part of the workbench applies to a time-series run: testing
// or prediction mode, how many records a setting of embedding dimension E,
// delay time D and testing predictions T leaves, the messages for a setting
// that fails, and the change of those settings on the training data.
class TimeSeriesHelpers final {
public:
    TimeSeriesHelpers() = delete;

    // R = S - T - E D, the number of windows (sliding by one step, lags D
    // apart) that a series of S values leaves when its last T are held back;
    // S is the run's runfile::keys::kTestSamples (the series length), halves to
    // even. Raises the overflow error (6) outside the 32-bit range and the
    // division error (11) for D = 0, which no setting may have.
    static std::int32_t ComputeRecordCount(double samples, std::int32_t embeddingDimension, std::int32_t delayTime,
                                           std::int32_t testPredictions);

    // True only for a time-series run with runfile::keys::kTsIsTesting = 1.
    static bool IsTimeSeriesTesting(IRun* run);
    static bool IsNotTimeSeriesTesting(IRun* run);
    static std::int32_t GetTestPredictions(IRun* run);
    // False for D = 0 or E = 0; else more than one record must remain.
    static bool IsTimeSeriesSizeValid(IRun* run, std::int32_t embeddingDimension, std::int32_t delayTime,
                                      std::int32_t testPredictions);
    // 0 for D = 0 or E = 0.
    static std::int32_t GetTimeSeriesRecordCount(IRun* run, std::int32_t embeddingDimension, std::int32_t delayTime,
                                                 std::int32_t testPredictions);
    // Gives the training data the new settings inside one data edit of the
    // run, kept whole or undone whole. False, with the data as before, when
    // the settings leave no record (with a message) or the edit fails.
    // Callers test the settings with IsTimeSeriesSizeValid first. The
    // records are formed and written off the window's thread behind the wait
    // form (owned by `owner`) where the run can split the work: its Stop
    // also answers false, the run and its file as they were.
    static bool ApplyTimeSeriesTransform(IRun* run, std::int32_t embeddingDimension, std::int32_t delayTime,
                                         std::int32_t testPredictions, QWidget* owner = nullptr);

    // By the index of the settings field that failed.
    static QString GetInvalidSettingMessage(std::int32_t fieldIndex);
};

} // namespace foundation
