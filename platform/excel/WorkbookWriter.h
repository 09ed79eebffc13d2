#pragma once
#include "platform/excel/Workbook.h"

#include <string>

namespace excel {

// Writes a workbook to .xlsx, or .xlsm when it has VBA modules, with each
// formula's computed value beside it (call FormulaEvaluator::CalculateAll
// first). The file is written under a temporary name in the target's folder
// and renamed over the target only when it is complete: a failure leaves the
// target as it was and no partial file. False with the reason in error.
bool SaveWorkbook(const Workbook& book, const std::string& path, std::string& error);

} // namespace excel
