#include "library/foundation/Logger.h"

#include "platform/shellbase/LogWriter.h"

#include <memory>

namespace foundation {

namespace {

std::unique_ptr<shellbase::LogWriter>& Instance()
{
    static auto writer = std::make_unique<shellbase::LogWriter>(
        shellbase::LogWriter::Identity{QStringLiteral("Mrvn5Control"), QStringLiteral("Log3.log")});
    return writer;
}

} // namespace

shellbase::LogWriter& Logger::Writer()
{
    return *Instance();
}

void Logger::Log(const QString& source, const QString& message)
{
    Writer().Log(source, message);
}

void Logger::SetConfiguration(const IConfiguration* configuration)
{
    Writer().SetConfiguration(configuration);
}

void Logger::ResetForTesting()
{
    Instance() = std::make_unique<shellbase::LogWriter>(
        shellbase::LogWriter::Identity{QStringLiteral("Mrvn5Control"), QStringLiteral("Log3.log")});
}

} // namespace foundation
