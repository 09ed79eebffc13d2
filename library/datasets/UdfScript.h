#pragma once
#include "interfaces/FunctionItem.h"

#include <QString>

namespace datasets {

// The script text of a user-defined function as the script engine runs it:
// "function " + symbol + "()" + definition. The function reads the record's
// input values from the global array "terminals".
class UdfScript final {
public:
    UdfScript() = delete;
    static constexpr long kItemTypeUdf = 2;
    // Raises 1000 "The script is not an UDF" for anything but a static UDF.
    static QString GetUDFScript(const FunctionItem& function);
    // The name of the global array holding the record's inputs.
    static QString TerminalsName() { return QStringLiteral("terminals"); }
};

} // namespace datasets
