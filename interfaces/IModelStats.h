#pragma once

// Per-data-set marks of a model's statistics (1 training, 2 testing).
class IModelStats {
public:
    virtual ~IModelStats() = default;
    virtual bool HasValues(int dataSet) const = 0;
    virtual void SetHasValues(int dataSet, bool value) = 0;
    virtual bool StatsCalculated(int dataSet) const = 0;
    virtual void SetStatsCalculated(int dataSet, bool value) = 0;
    virtual void ResetStats() = 0;
    // The statistics of the data set were computed by a test (as
    // StatsCalculated); SetUnTested forgets that, and that they hold values.
    virtual bool IsTested(int dataSet) const = 0;
    virtual void SetUnTested(int dataSet) = 0;
    // The stored statistics of the data set no longer describe the model
    // (it came from another run): each becomes the not-computed marker
    // -11111 until the model is tested again.
    virtual void StatsNotSet(int dataSet) = 0;
};
