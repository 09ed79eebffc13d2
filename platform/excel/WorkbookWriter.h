#pragma once
#include "platform/excel/Workbook.h"

#include <cstddef>
#include <functional>
#include <string>

namespace excel {

// Writes a workbook to .xlsx, or .xlsm when it has VBA modules, with each
// formula's computed value beside it (call FormulaEvaluator::CalculateAll
// first). The file is written in a private folder beside the target and
// renamed over the target only when it is complete: a failure leaves the
// target as it was and no partial file. False with the reason in error.
// Every text the workbook holds (cells, formulas, their cached texts, sheet
// names, number formats) is written as XmlText gives it, for both kinds.
// Rows are written one after the other as the cells give them (filled
// columns included), so the file costs little memory beyond the workbook.
// `progress`, when given, hears the work done and the work in all: one unit
// a row, every few thousand rows, then, while the file is packed at the end
// (its share of the total after the rows), every few hundredths of a second
// as far as the packing has come; the total once it is saved. False from it
// stops the save within that time, leaving nothing behind, with
// kSaveStopped as the error. With `progress` the packing runs on a thread
// of its own, so the save never waits on a lock that another thread of the
// program held.
using SaveProgress = std::function<bool(std::size_t written, std::size_t total)>;
inline constexpr const char* kSaveStopped = "the save was stopped";
bool SaveWorkbook(const Workbook& book, const std::string& path, std::string& error,
                  const SaveProgress& progress = {});

// `text` as XML 1.0 can hold it: every character XML forbids (controls other
// than tab, line feed and carriage return, U+FFFE, U+FFFF) and every byte
// that is not part of well-formed UTF-8 becomes U+FFFD.
std::string XmlText(const std::string& text);

} // namespace excel
