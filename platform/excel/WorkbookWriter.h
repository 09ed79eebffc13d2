#pragma once
#include "platform/excel/Workbook.h"

#include <string>

namespace excel {

// Writes a workbook to .xlsx, or .xlsm when it has VBA modules, with each
// formula's computed value beside it (call FormulaEvaluator::CalculateAll
// first). The file is written under a temporary name in the target's folder
// and renamed over the target only when it is complete: a failure leaves the
// target as it was and no partial file. False with the reason in error.
// Every text the workbook holds (cells, formulas, their cached texts, sheet
// names, number formats) is written as XmlText gives it, for both kinds.
bool SaveWorkbook(const Workbook& book, const std::string& path, std::string& error);

// `text` as XML 1.0 can hold it: every character XML forbids (controls other
// than tab, line feed and carriage return, U+FFFE, U+FFFF) and every byte
// that is not part of well-formed UTF-8 becomes U+FFFD.
std::string XmlText(const std::string& text);

} // namespace excel
