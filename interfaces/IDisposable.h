#pragma once

// Releases what an object holds; its owner calls it before dropping it.
class IDisposable {
public:
    virtual ~IDisposable() = default;

    virtual void Dispose(bool isDisposing) = 0;
};
