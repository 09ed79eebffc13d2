#pragma once
#include "IModelTestingEngine.h"

namespace datasets {

// The engine the calculators use unless they are given one: the evolution
// engine's tests, or another engine set in its place.
class ModelTestingEngine final {
public:
    ModelTestingEngine() = delete;
    static IModelTestingEngine& Default();
    // Not owned; null restores the evolution engine.
    static void SetDefault(IModelTestingEngine* engine);
};

} // namespace datasets
