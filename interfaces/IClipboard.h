#pragma once
#include <QString>

// Edit commands of a panel. Operation code 1 is copy, the only one answered
// with True.
class IClipboard {
public:
    virtual ~IClipboard() = default;

    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    virtual bool Supports(long operation) = 0;
    virtual QString GetCaption(long operation) = 0;
};
