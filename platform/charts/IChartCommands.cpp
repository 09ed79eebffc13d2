/*
 * Turns a display command that a chart does not override into MrvnError 438 naming the member.
 */
#include "platform/charts/IChartCommands.h"

#include "interfaces/MrvnError.h"

#include <string>

namespace charts {

void IChartCommands::Unsupported(const char* member)
{
    throw MrvnError(438, "IChartCommands", std::string("Object doesn't support this property or method: ") + member);
}

} // namespace charts
