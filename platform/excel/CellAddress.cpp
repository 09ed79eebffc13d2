/*
 * Converts between 1-based cell positions and A1-style text, in both directions. Writing puts the
 * column letters before the row number, with '$' ahead of each absolute part. Reading walks the
 * text once from left to right, column first and then row, and rejects leftover characters and
 * positions beyond the sheet limits.
 */
#include "platform/excel/CellAddress.h"

#include <cctype>

namespace excel {

std::string ColumnLetters(int column)
{
    std::string letters;
    while (column > 0) {
        // The letters are base 26 without a zero digit, so 1 is taken off at each step: 28 gives
        // digit 1, 'B', then 27 / 26 = 1 gives 'A', which makes AB.
        const int digit = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

int ColumnNumber(std::string_view letters)
{
    if (letters.empty() || letters.size() > 3)
        return 0;
    int column = 0;
    for (char c : letters) {
        const int u = std::toupper(static_cast<unsigned char>(c));
        if (u < 'A' || u > 'Z')
            return 0;
        column = column * 26 + (u - 'A' + 1);
    }
    return column;
}

std::string CellName(int row, int column, bool absoluteRow, bool absoluteColumn)
{
    std::string text;
    if (absoluteColumn)
        text += '$';
    text += ColumnLetters(column);
    if (absoluteRow)
        text += '$';
    text += std::to_string(row);
    return text;
}

std::string AbsoluteAddress(int row1, int column1, int row2, int column2)
{
    if (row1 == row2 && column1 == column2)
        return AbsoluteAddress(row1, column1);
    return AbsoluteAddress(row1, column1) + ':' + AbsoluteAddress(row2, column2);
}

bool ParseCellRef(std::string_view text, CellRef& ref)
{
    std::size_t i = 0;
    ref = {};
    if (i < text.size() && text[i] == '$') {
        ref.absoluteColumn = true;
        ++i;
    }
    const std::size_t letters = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
        ++i;
    ref.column = ColumnNumber(text.substr(letters, i - letters));
    if (ref.column == 0 || ref.column > kMaxColumns)
        return false;
    if (i < text.size() && text[i] == '$') {
        ref.absoluteRow = true;
        ++i;
    }
    const std::size_t digits = i;
    long row = 0;
    // Stopping once row has passed kMaxRows keeps a long run of digits from overflowing; such a
    // row then fails the check below.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && row <= kMaxRows) {
        row = row * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digits || i != text.size() || row < 1 || row > kMaxRows || text[digits] == '0')
        return false;
    ref.row = static_cast<int>(row);
    return true;
}

} // namespace excel
