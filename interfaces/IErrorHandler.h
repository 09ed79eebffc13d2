#pragma once
#include <QString>
#include <exception>

// Reports an error caught by a guarded procedure. `source` is the procedure's
// name ("Varnholt_ctlData_Init"); `flags` is passed through to the report
// (0 reports normally; QuietFlag only writes the error log). When `keep`
// comes back False the caller treats the error as cleared; when True it
// raises it again.
class IErrorHandler {
public:
    static constexpr long QuietFlag = 1;

    virtual ~IErrorHandler() = default;
    virtual void HandleError(const std::exception& error, const QString& source, long flags, bool& keep) = 0;
};
