#pragma once
#include "platform/excel/Workbook.h"

#include <string>

namespace deploy {

// Worksheet operations shared by every sheet builder of a deployment: column
// letters, fills, the header style, the training-constants blocks, the
// model header of a summary, the square formula, links and fill-down, and
// the preparation of the model's code module.
namespace DeploymentHelper {

// The number format of percentages.
inline constexpr const char* kPercent = "0.00%";

std::string ColumnLetters(int column);
// "$J$9".
std::string Abs(int row, int column);
// "J9".
std::string Rel(int row, int column);

void ShadeTurquoise(excel::Worksheet& sheet, int r1, int c1, int r2, int c2);
void ShadeAqua(excel::Worksheet& sheet, int r1, int c1, int r2, int c2);
void ShadeTan(excel::Worksheet& sheet, int r1, int c1, int r2, int c2);
void ShadeDarkBeige(excel::Worksheet& sheet, int r1, int c1, int r2, int c2);
void ShadeLightBeige(excel::Worksheet& sheet, int r1, int c1, int r2, int c2);
// Aqua fill, font colour 1, bold.
void StyleHeader(excel::Worksheet& sheet, int r1, int c1, int r2, int c2);

// A "Training Data Constants:" block with its heading at (row, column), the
// label below it and the value two columns to the right of the label.
void WriteConstantsBlock(excel::Worksheet& sheet, int row, int column, const std::string& label, double value);
inline void WriteTargetAverageConstant(excel::Worksheet& s, int row, int column, double v)
{
    WriteConstantsBlock(s, row, column, "Target Average:", v);
}
inline void WriteMajorityClassConstant(excel::Worksheet& s, int row, int column, double v)
{
    WriteConstantsBlock(s, row, column, "Majority Class:", v);
}
inline void WritePriorProbabilityConstant(excel::Worksheet& s, int row, int column, double v)
{
    WriteConstantsBlock(s, row, column, "Prior Probability[1]:", v);
}
inline void WriteModelAverageConstant(excel::Worksheet& s, int row, int column, double v)
{
    WriteConstantsBlock(s, row, column, "Model Average:", v);
}

// "gepModel:", "Model ID:" "Model <n>", "MRVN File:" <path> at (row, column),
// eight columns wide.
void WriteSummaryHeader(excel::Worksheet& sheet, int row, int column, long modelIndex, const std::string& path);

// A confusion matrix with its title at (r, c) and its four cells at rows
// r + 2 and r + 3, columns c + 1 and c + 2 ("Yes (predicted)", "No
// (predicted)" against "Yes (actual)", "No (actual)"): counted from a range
// of a Match column ("OK (TP)", "Wrong (FP)", ...), or in percentages of a
// counts matrix whose first cell is (countsRow, countsColumn) over the record
// total, the Correct and Wrong counts of totalColumn in countsRow and the row
// below.
void WriteConfusionCounts(excel::Worksheet& sheet, int c, int r, const std::string& title,
                          const std::string& matchRange);
void WriteConfusionPercents(excel::Worksheet& sheet, int c, int r, const std::string& title, int countsColumn,
                            int countsRow, int totalColumn);

// =IF(NOT(ISNUMBER(x)),"ERROR",x*x)
std::string SquareFormula(const std::string& reference);

// Links a block of the source sheet into the target sheet: a link for every
// non-empty source cell; font colour, bold and fill copied for every cell.
void LinkRange(const excel::Worksheet& source, excel::Worksheet& target, int firstColumn, int firstRow, int columnCount,
               int rowCount, int targetColumn, int targetRow);
void LinkColumn(const excel::Worksheet& source, excel::Worksheet& target, int column, int firstRow, int rowCount,
                int targetColumn, int targetRow);

// Fills the formula of (row, column) down to row n + 1, with the font colour.
void FillFormulaDown(excel::Worksheet& sheet, int column, int row, int n, int fontColor);

// The module text made fit for the workbook: lines of 800 characters and
// more broken with " _" continuations (never inside a text literal or a
// comment, at most the language's 24 continuations per line).
std::string BreakLongCodeLines(const std::string& code);
std::string BreakLongLine(const std::string& line);
// The generated code's function renamed to F, and for logic synthesis its
// truth value returned as 1 or 0 ("As Long", IIf(blTemp, 1, 0)). Every line
// of the result ends with CR LF, as the language reads a module, whichever
// ending the generator gave it.
std::string PrepareModelCode(const std::string& generated, const std::string& functionName, bool logicSynthesis);
// The text with every line ending made CR LF (a lone LF or a lone CR too).
std::string WithCrLfLines(const std::string& text);

// The longest physical line of a module the language reads, and the most
// continuation lines one statement may take.
inline constexpr std::size_t kMaxVbaLine = 1023;
inline constexpr int kMaxVbaContinuations = 24;
// Whether the module holds a line that the office program refuses to read:
// a line of more than 1023 characters, or a statement continued over more
// than 24 lines.
bool ExceedsVbaLimits(const std::string& code);

// ToIdentifier of a column name for a header cell.
std::string Identifier(const std::string& name);

} // namespace DeploymentHelper
} // namespace deploy
