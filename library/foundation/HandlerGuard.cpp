/*
 * Reports the exception being handled when an event handler fails, first to the log and then to
 * the user, and lets nothing escape to the caller. ReportHandlerFailure must be called from inside
 * a catch block, as it takes the current exception from there; elsewhere it returns without a
 * trace.
 */
#include "library/foundation/HandlerGuard.h"

#include "interfaces/IErrorHandler.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"

#include <cstdio>
#include <exception>

namespace foundation {
namespace {

// Tells the user through the error handler; anything it raises stays here.
void Tell(const std::exception& error, const QString& source) noexcept
{
    try {
        if (IErrorHandler* handler = LibraryServices::ErrorHandler()) {
            // HandleError needs this variable, but its answer is not used here.
            bool keep = false;
            handler->HandleError(error, source, 0, keep);
        }
    } catch (...) {
        Logger::LogCurrentException(QStringLiteral("ReportHandlerFailure"));
    }
}

} // namespace

void ReportHandlerFailure(const QString& source) noexcept
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    try {
        Logger::LogCurrentException(source);
        try {
            // Thrown again only to sort it by type: HandleError takes a std::exception, so
            // anything else is wrapped in a MrvnError.
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            Tell(error, source);
        } catch (...) {
            Tell(MrvnError(-1, source.toStdString(), "An unknown error occurred."), source);
        }
    } catch (...) {
        // Reporting itself failed (out of memory): the program goes on.
        std::fputs("Mrvn5Control: an error of an event handler could not be reported\n", stderr);
    }
}

} // namespace foundation
