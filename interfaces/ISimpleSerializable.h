#pragma once
#include <QString>

// An object's drawn state as text (charts stored in run parameters).
class ISimpleSerializable {
public:
    virtual ~ISimpleSerializable() = default;

    virtual QString ToString() const = 0;
    virtual void FromString(const QString& text) = 0;
    // True when text begins with the head of the object's own text form.
    virtual bool IsTypeOf(const QString& text) const = 0;
};
