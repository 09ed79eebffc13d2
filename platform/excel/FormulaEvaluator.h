#pragma once
#include "platform/excel/Workbook.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace excel {

// Where a function is called from: the formula's own cell.
struct CallSite {
    const Worksheet* sheet = nullptr;
    int row = 0;
    int column = 0;
};

// A worksheet function of the workbook's code (such as the model's VBA
// function): each argument's values, a range flattened rows first.
using UserFunction = std::function<Value(const CallSite&, const std::vector<std::vector<Value>>& args)>;

// Computes the formulas that the deployment writes, as a spreadsheet program
// computes them, so that a workbook carries the right value beside each
// formula: references (same sheet and 'Sheet'!A1), ranges, + − * / ^ &,
// comparisons (numbers < texts < Booleans, texts without case), IF, NOT, AND,
// OR, ISNUMBER, ISERROR, IFERROR, SUM, AVERAGE, MEDIAN, MIN, MAX, COUNT,
// COUNTIF (wildcards * and ?, comparison criteria), CORREL, SUMPRODUCT,
// VLOOKUP (exact), ABS, SQRT, EXP, LN, LOG10, ROUND, POWER, and the
// functions given with SetFunction. Anything else gives #NAME?.
class FormulaEvaluator {
public:
    explicit FormulaEvaluator(Workbook& book) : m_book(book) {}

    // name is matched without case.
    void SetFunction(const std::string& name, UserFunction function);

    // Computes every formula cell of every sheet and stores its value.
    // `keepGoing`, when given, is asked every few thousand cells or every few
    // milliseconds, whichever comes first; false stops the calculation,
    // leaving values uncomputed, and CalculateAll is false. `progress`, when
    // given, hears the share of the formula cells done (0 to 1) each time
    // `keepGoing` is asked, and 1 at the end.
    bool CalculateAll(const std::function<bool()>& keepGoing = {},
                      const std::function<void(double)>& progress = {});
    // Computes one formula as if it stood in the given cell (nothing stored).
    Value Evaluate(const Worksheet& sheet, int row, int column, std::string_view formula);

private:
    friend class EvalContext;
    Value CellValue(const Worksheet& sheet, int row, int column);

    Workbook& m_book;
    std::map<std::string, UserFunction> m_functions;
};

} // namespace excel
