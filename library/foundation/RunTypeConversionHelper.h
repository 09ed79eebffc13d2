#pragma once
#include <cstdint>

namespace foundation {

// Maps a run's fitness-function id when the run changes between
// classification and logistic regression.
class RunTypeConversionHelper final {
public:
    RunTypeConversionHelper() = delete;

    // Classification id to its logistic-regression counterpart; others unchanged.
    static std::int32_t ConvertFitnessFunctionId(std::int32_t id);
    // Logistic-regression id back to a classification id; others unchanged.
    static std::int32_t MapFitnessFunctionGroup(std::int32_t id);
};

} // namespace foundation
