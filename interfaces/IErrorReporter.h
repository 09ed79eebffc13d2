#pragma once
#include <QString>

// An object that met errors while it was built.
class IErrorReporter {
public:
    virtual ~IErrorReporter() = default;

    virtual bool HasErrors() const = 0;
    virtual void SetHasErrors(bool value) = 0;
    virtual QString ErrorMessage() const = 0;
    virtual void SetErrorMessage(const QString& value) = 0;
};
