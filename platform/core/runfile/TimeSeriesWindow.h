#pragma once
#include <cstdint>
#include <string>

namespace runfile {

// The one window definition of time-series runs, shared by the new-run
// wizard, the data sets and the engine. A series s[0..n) with embedding
// dimension E, delay time D and T values held back for testing predictions
// gives records that slide by one value: record j takes the inputs
//   s[j], s[j + D], ..., s[j + (E - 1) D]
// and the response s[j + E D], for j = 0 .. n - T - E D - 1. Input k
// (0-based) lags the response by (E - k) D values.
struct TimeSeriesWindow {
    int Embedding = 1; // E, inputs per record
    int Delay = 1;     // D, values between two inputs
    int Held = 0;      // T, values held back at the end of the series

    bool IsValid() const { return Embedding >= 1 && Delay >= 1 && Held >= 0; }
    // The records the window leaves of a series of n values; 0 or less when none.
    std::int64_t Records(std::int64_t n) const { return n - Held - static_cast<std::int64_t>(Embedding) * Delay; }
    // The index in the series of input k (k < E) or of the response (k = E) of record j.
    std::int64_t Source(std::int64_t j, int k) const { return j + static_cast<std::int64_t>(k) * Delay; }
    // "t-6", "t-3" (E = 2, D = 3) for the inputs and "t" for the response.
    std::string Label(int k) const
    {
        return k < Embedding ? "t-" + std::to_string(static_cast<std::int64_t>(Embedding - k) * Delay)
                             : std::string("t");
    }
};

} // namespace runfile
