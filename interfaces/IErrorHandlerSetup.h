#pragma once
#include <QString>

// The set-up side of the error handler, given to IErrorHandlerConsumer.
class IErrorHandlerSetup {
public:
    virtual ~IErrorHandlerSetup() = default;

    // The error list ("<program folder><language>.errors.xml").
    virtual QString ErrorListPath() const = 0;
    virtual void SetErrorListPath(const QString& value) = 0;
    virtual QString MessageTitle() const = 0;
    virtual void SetMessageTitle(const QString& value) = 0;
    // The file of error reports ("<log folder>ErrorLog.txt").
    virtual QString LogPath() const = 0;
    virtual void SetLogPath(const QString& value) = 0;
};
