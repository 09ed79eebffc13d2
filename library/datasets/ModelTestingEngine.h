#pragma once
#include "IModelTestingEngine.h"

namespace datasets {

// The engine the calculators use unless they are given one. Until an engine
// registers itself, a stand-in answers every call with a failure, so models
// are shown as not tested rather than with made-up outputs.
class ModelTestingEngine final {
public:
    ModelTestingEngine() = delete;
    static IModelTestingEngine& Default();
    // Not owned; null restores the stand-in.
    static void SetDefault(IModelTestingEngine* engine);
};

} // namespace datasets
