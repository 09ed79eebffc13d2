/*
 * Passes log lines to the shared logger and drops them while none is set.
 */
#include "shell/ShellContext.h"

#include "platform/shellbase/LogWriter.h"

namespace shell {

void ShellContext::Log(const QString& source, const QString& message) const
{
    if (Logger)
        Logger->Log(source, message);
}

} // namespace shell
