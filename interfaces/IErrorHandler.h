#pragma once
#include <QString>
#include <exception>

// Reports an error caught where a procedure guards its body.
class IErrorHandler {
public:
    virtual ~IErrorHandler() = default;

    // Reports the error under the procedure's source name
    // ("Varnholt_ctlRunner_Clear"). Returns True when the error was handled
    // (reported to the user and the error log): the caller then drops it. On
    // False the caller raises it again. flags: 0 reports normally;
    // QuietFlag only writes the error log.
    static constexpr long QuietFlag = 1;
    virtual bool HandleError(const std::exception& error, const QString& source, long flags = 0) = 0;
};
