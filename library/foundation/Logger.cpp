/*
 * Writes the library's log lines through one shared LogWriter, created at first use. Log supplies
 * the writer with a configuration when it has none, and LogCurrentException turns the exception
 * being handled into a message and passes it to Log.
 */
#include "library/foundation/Logger.h"

#include "library/foundation/LibraryServices.h"
#include "platform/shellbase/LogWriter.h"

#include "interfaces/MrvnError.h"

#include <exception>
#include <memory>

namespace foundation {

namespace {

// Returns the owning pointer by reference so that ResetForTesting can replace the writer.
std::unique_ptr<shellbase::LogWriter>& Instance()
{
    static auto writer = std::make_unique<shellbase::LogWriter>(
        shellbase::LogWriter::Identity{QStringLiteral("Mrvn5Control"), QStringLiteral("Log3.log")});
    return writer;
}

} // namespace

shellbase::LogWriter& Logger::Writer() { return *Instance(); }

void Logger::Log(const QString& source, const QString& message)
{
    shellbase::LogWriter& writer = Writer();
    // The first line reads the configuration the shell handed the library.
    if (!writer.Initialised() && !writer.Configuration())
        writer.SetConfiguration(LibraryServices::Configuration());
    writer.Log(source, message);
}

void Logger::LogCurrentException(const QString& source)
{
    QString message = QStringLiteral("unknown error");
    // Outside a catch block there is no current exception, and "unknown error" is logged.
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const MrvnError& e) {
            // Keeps the source with the text, as in "InterfaceHelpers::StepLockCount - Overflow".
            message =
                QString::fromStdString(e.Source()) + QStringLiteral(" - ") + QString::fromStdString(e.Description());
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        } catch (...) {
            // Not an exception class: the message stays "unknown error".
        }
    }
    Log(source, message);
}

void Logger::SetConfiguration(const IConfiguration* configuration) { Writer().SetConfiguration(configuration); }

void Logger::ResetForTesting()
{
    // The old writer is destroyed here, so a reference obtained from Writer() before must not be
    // used afterwards.
    Instance() = std::make_unique<shellbase::LogWriter>(
        shellbase::LogWriter::Identity{QStringLiteral("Mrvn5Control"), QStringLiteral("Log3.log")});
}

} // namespace foundation
