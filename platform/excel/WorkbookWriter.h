#pragma once
#include "platform/excel/Workbook.h"

#include <cstddef>
#include <functional>
#include <string>

namespace excel {

// Writes a workbook to .xlsx, or .xlsm when it has VBA modules, with each
// formula's computed value beside it (call FormulaEvaluator::CalculateAll
// first). The file is written under a temporary name in the target's folder
// and renamed over the target only when it is complete: a failure leaves the
// target as it was and no partial file. False with the reason in error.
// Every text the workbook holds (cells, formulas, their cached texts, sheet
// names, number formats) is written as XmlText gives it, for both kinds.
// Rows are written one after the other as the cells give them (filled
// columns included), so the file costs little memory beyond the workbook.
// `progress`, when given, hears every few thousand rows the rows written and
// the rows in all, and while the file is packed at the end (written equal to
// the total) every few hundredths of a second; false from it stops the save
// within that time, leaving nothing behind, with kSaveStopped as the error.
using SaveProgress = std::function<bool(std::size_t written, std::size_t total)>;
inline constexpr const char* kSaveStopped = "the save was stopped";
bool SaveWorkbook(const Workbook& book, const std::string& path, std::string& error,
                  const SaveProgress& progress = {});

// `text` as XML 1.0 can hold it: every character XML forbids (controls other
// than tab, line feed and carriage return, U+FFFE, U+FFFF) and every byte
// that is not part of well-formed UTF-8 becomes U+FFFD.
std::string XmlText(const std::string& text);

} // namespace excel
