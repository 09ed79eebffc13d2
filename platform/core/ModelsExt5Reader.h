#pragma once

class IRun;
class IModel;

namespace core {

// Reads per-model values that the engine wrote into ModelsExt5 of the run's
// working file back into the run's models. Each reader opens its own
// connection beside the run's. A missing table, or a row naming no model of
// the run, ends the reading quietly: what was read stays in the models.
// Where a model has several rows, the last one wins.
class ModelsExt5Reader final {
public:
    // Slope, intercept and rounding threshold of every model.
    static void ReadThresholdStats(IRun& run);
    // The same for one model; no row changes nothing.
    static void ReadModelThresholdStats(IRun& run, IModel& model);
    // Average, standard deviation, minimum and maximum of every model's output.
    static void ReadTargetStats(IRun& run);
};

} // namespace core
