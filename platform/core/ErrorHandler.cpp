/*
 * Turns a caught exception into one line of text, keeps it as the last report and passes it to
 * whichever sinks are set.
 */
#include "platform/core/ErrorHandler.h"

#include "interfaces/MrvnError.h"

namespace core {

QString ErrorHandler::Describe(const std::exception& error, const QString& source)
{
    if (const auto* e = dynamic_cast<const MrvnError*>(&error)) {
        // The caller's source wins; the one stored in the error is used only when none is given.
        const QString where = source.isEmpty() ? QString::fromStdString(e->Source()) : source;
        return QStringLiteral("Error %1 in %2: %3")
            .arg(e->Number())
            .arg(where, QString::fromStdString(e->Description()));
    }
    return QStringLiteral("Error in %1: %2").arg(source, QString::fromUtf8(error.what()));
}

void ErrorHandler::HandleError(const std::exception& error, const QString& source, long flags, bool& keep)
{
    m_last = Describe(error, source);
    if (m_log)
        m_log(m_last);
    if (flags != 1 && m_message)
        m_message(m_last);
    keep = false;
}

} // namespace core
