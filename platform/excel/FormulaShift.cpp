/*
 * Moves the relative cell references in a formula's text by a row and a column offset. One pass
 * from left to right cuts the text into quoted parts, runs of word characters and single other
 * characters; only a run that ParseCellRef accepts is rewritten, and the rest is copied unchanged.
 * The formula is not parsed as an expression, so the two ends of a range such as A1:B2 are moved
 * separately.
 */
#include "platform/excel/FormulaShift.h"

#include "platform/excel/CellAddress.h"

#include <cctype>

namespace excel {

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.'; }

// The character after position i, spaces skipped.
char NextNonSpace(std::string_view text, std::size_t i)
{
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i < text.size() ? text[i] : '\0';
}

} // namespace

std::string ShiftFormula(std::string_view formula, int rowOffset, int columnOffset)
{
    std::string out;
    out.reserve(formula.size() + 8);
    std::size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        if (c == '"' || c == '\'') {
            // A text literal or a quoted sheet name; a doubled quote stands
            // for one inside it.
            const char quote = c;
            out += c;
            ++i;
            while (i < formula.size()) {
                out += formula[i];
                if (formula[i] == quote) {
                    if (i + 1 < formula.size() && formula[i + 1] == quote) {
                        out += formula[i + 1];
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        if (!IsWordChar(c)) {
            out += c;
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < formula.size() && IsWordChar(formula[i]))
            ++i;
        const std::string_view word = formula.substr(start, i - start);
        const char next = NextNonSpace(formula, i);
        CellRef ref;
        // The next character tells a name from a reference: LOG10( and an unquoted sheet name
        // before ! are copied even where they look like cells. In Q1!B2 moved one row down, only
        // B2 changes, giving Q1!B3.
        if (next == '(' || next == '!' || !ParseCellRef(word, ref)) {
            out.append(word);
            continue;
        }
        const int row = ref.absoluteRow ? ref.row : ref.row + rowOffset;
        const int column = ref.absoluteColumn ? ref.column : ref.column + columnOffset;
        // With rowOffset -1, A1 would land in row 0 and becomes #REF!, while A$1 keeps its row.
        if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
            out += "#REF!";
            continue;
        }
        out += CellName(row, column, ref.absoluteRow, ref.absoluteColumn);
    }
    return out;
}

} // namespace excel
