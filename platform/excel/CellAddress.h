#pragma once
#include <string>
#include <string_view>

namespace excel {

// Largest row and column of a worksheet.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// Column letters of a 1-based column: 1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA;
// 0 (or less) gives an empty text.
std::string ColumnLetters(int column);
// 1-based column of letters (case-insensitive); 0 when they are not letters.
int ColumnNumber(std::string_view letters);

// "B2", or "$B$2" with both parts absolute.
std::string CellName(int row, int column, bool absoluteRow = false, bool absoluteColumn = false);
inline std::string AbsoluteAddress(int row, int column) { return CellName(row, column, true, true); }
// "$B$2:$B$11" as a range's Address gives it; one cell gives "$B$2".
std::string AbsoluteAddress(int row1, int column1, int row2, int column2);

// A parsed cell reference such as "$B2".
struct CellRef {
    int row = 0;
    int column = 0;
    bool absoluteRow = false;
    bool absoluteColumn = false;
};
// Parses a whole text as one reference; false when it is none.
bool ParseCellRef(std::string_view text, CellRef& ref);

} // namespace excel
