#pragma once
#include <string>
#include <string_view>

namespace excel {

// The formula a cell gets when the formula of another cell is filled into it
// (Excel's fill-down and fill-right): every relative row of a cell reference
// moves by rowOffset and every relative column by columnOffset; "$" parts,
// text in double quotes, quoted sheet names and function names (LOG10(,
// gepModel7() stay as they are. A reference moved off the sheet becomes #REF!.
std::string ShiftFormula(std::string_view formula, int rowOffset, int columnOffset = 0);

} // namespace excel
