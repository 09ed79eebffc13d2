/*
 * Builds the source text of a user-defined function from its stored item and refuses other item
 * types.
 */
#include "UdfScript.h"

#include "interfaces/MrvnError.h"

namespace datasets {

QString UdfScript::GetUDFScript(const FunctionItem& function)
{
    if (function.itemtype != kItemTypeUdf)
        throw MrvnError(1000, "ScriptStorage::GetUDFScript", "The script is not an UDF");
    // No braces are added, so the definition must bring its own.
    return QStringLiteral("function ") + function.symbol + QStringLiteral("()") + function.definition;
}

} // namespace datasets
