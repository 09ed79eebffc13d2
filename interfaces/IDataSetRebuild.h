#pragma once

// A data set that derives its records from stored properties (a time series
// cut into windows by embedding dimension, delay time and testing samples)
// and rebuilds them after the properties changed.
class IDataSetRebuild {
public:
    virtual ~IDataSetRebuild() = default;

    virtual void Rebuild() = 0;
};
