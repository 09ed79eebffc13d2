#include "platform/excel/Workbook.h"

#include "platform/excel/FormulaShift.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <tuple>

namespace excel {

std::string Value::Display() const
{
    switch (kind) {
    case Kind::Empty: return {};
    case Kind::Number: {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        return std::string(buffer, result.ptr);
    }
    case Kind::Boolean: return number != 0.0 ? "TRUE" : "FALSE";
    case Kind::Text:
    case Kind::Error: return text;
    }
    return {};
}

bool Style::operator<(const Style& o) const
{
    return std::tie(fontColor, bold, fill.kind, fill.value, numberFormat)
           < std::tie(o.fontColor, o.bold, o.fill.kind, o.fill.value, o.numberFormat);
}

std::uint32_t PaletteColor(int index)
{
    // The default palette, indexes 1 to 56.
    static const std::uint32_t palette[56] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
        0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
        0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
        0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
        0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    if (index < 1 || index > 56)
        return 0x000000;
    return palette[index - 1];
}

// ---- Worksheet ----

Cell& Worksheet::At(int row, int column)
{
    if (row < 1 || column < 1 || row > 1048576 || column > 16384)
        throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(column)
                                + ") is outside the worksheet");
    if (static_cast<int>(m_columns.size()) < column)
        m_columns.resize(column);
    auto& cells = m_columns[column - 1];
    if (static_cast<int>(cells.size()) < row)
        cells.resize(row);
    m_maxRow = std::max(m_maxRow, row);
    return cells[row - 1];
}

const Cell* Worksheet::Find(int row, int column) const
{
    if (row < 1 || column < 1 || column > static_cast<int>(m_columns.size()))
        return nullptr;
    const auto& cells = m_columns[column - 1];
    if (row > static_cast<int>(cells.size()))
        return nullptr;
    return &cells[row - 1];
}

const std::vector<Cell>& Worksheet::ColumnCells(int column) const
{
    static const std::vector<Cell> none;
    if (column < 1 || column > static_cast<int>(m_columns.size()))
        return none;
    return m_columns[column - 1];
}

void Worksheet::SetNumber(int row, int column, double value)
{
    Cell& cell = At(row, column);
    cell.kind = CellKind::Number;
    cell.number = value;
    cell.text.clear();
    cell.cached = {};
}

void Worksheet::SetText(int row, int column, std::string text)
{
    Cell& cell = At(row, column);
    cell.kind = text.empty() ? CellKind::Empty : CellKind::Text;
    cell.number = 0.0;
    cell.text = std::move(text);
    cell.cached = {};
}

void Worksheet::SetFormula(int row, int column, std::string formula)
{
    if (formula.empty() || formula.front() != '=')
        formula.insert(formula.begin(), '=');
    Cell& cell = At(row, column);
    cell.kind = CellKind::Formula;
    cell.number = 0.0;
    cell.text = std::move(formula);
    cell.cached = {};
    cell.evalState = 0;
}

void Worksheet::SetFormulaRange(int row1, int column1, int row2, int column2, const std::string& formula)
{
    const int top = std::min(row1, row2), bottom = std::max(row1, row2);
    const int left = std::min(column1, column2), right = std::max(column1, column2);
    for (int c = left; c <= right; ++c)
        for (int r = top; r <= bottom; ++r)
            SetFormula(r, c, (r == top && c == left) ? formula : ShiftFormula(formula, r - top, c - left));
}

void Worksheet::SetValue(int row, int column, const Value& value)
{
    switch (value.kind) {
    case Value::Kind::Number: SetNumber(row, column, value.number); break;
    case Value::Kind::Boolean: SetNumber(row, column, value.number); break;
    case Value::Kind::Empty: Clear(row, column); break;
    case Value::Kind::Text:
    case Value::Kind::Error: SetText(row, column, value.text); break;
    }
}

void Worksheet::Clear(int row, int column)
{
    if (Find(row, column) == nullptr)
        return;
    Cell& cell = At(row, column);
    const auto style = cell.style;
    cell = Cell{};
    cell.style = style;
}

CellKind Worksheet::Kind(int row, int column) const
{
    const Cell* cell = Find(row, column);
    return cell ? cell->kind : CellKind::Empty;
}

std::string Worksheet::Formula(int row, int column) const
{
    const Cell* cell = Find(row, column);
    if (!cell)
        return {};
    switch (cell->kind) {
    case CellKind::Empty: return {};
    case CellKind::Number: return Value::Num(cell->number).Display();
    case CellKind::Text:
    case CellKind::Formula: return cell->text;
    }
    return {};
}

Value Worksheet::GetValue(int row, int column) const
{
    const Cell* cell = Find(row, column);
    if (!cell)
        return {};
    switch (cell->kind) {
    case CellKind::Empty: return {};
    case CellKind::Number: return Value::Num(cell->number);
    case CellKind::Text: return Value::Str(cell->text);
    case CellKind::Formula: return cell->cached;
    }
    return {};
}

template <class F>
void Worksheet::ForRange(int row1, int column1, int row2, int column2, F&& f)
{
    const int top = std::min(row1, row2), bottom = std::max(row1, row2);
    const int left = std::min(column1, column2), right = std::max(column1, column2);
    for (int c = left; c <= right; ++c)
        for (int r = top; r <= bottom; ++r) {
            Cell& cell = At(r, c);
            Style style = m_book.StyleOf(cell.style);
            f(style);
            cell.style = m_book.StyleIndex(style);
        }
}

void Worksheet::SetFontColor(int row1, int column1, int row2, int column2, int colorIndex)
{
    ForRange(row1, column1, row2, column2, [&](Style& s) { s.fontColor = colorIndex; });
}

void Worksheet::SetBold(int row1, int column1, int row2, int column2, bool bold)
{
    ForRange(row1, column1, row2, column2, [&](Style& s) { s.bold = bold; });
}

void Worksheet::SetFill(int row1, int column1, int row2, int column2, Fill fill)
{
    ForRange(row1, column1, row2, column2, [&](Style& s) { s.fill = fill; });
}

void Worksheet::SetNumberFormat(int row1, int column1, int row2, int column2, const std::string& format)
{
    ForRange(row1, column1, row2, column2, [&](Style& s) { s.numberFormat = format; });
}

const Style& Worksheet::StyleAt(int row, int column) const
{
    const Cell* cell = Find(row, column);
    return m_book.StyleOf(cell ? cell->style : 0);
}

// ---- Workbook ----

Workbook::Workbook() { StyleIndex(Style{}); }

Worksheet* Workbook::Sheet(int index) const
{
    if (index < 1 || index > Count())
        return nullptr;
    return m_sheets[index - 1].get();
}

Worksheet* Workbook::SheetByName(const std::string& name) const
{
    for (const auto& sheet : m_sheets)
        if (sheet->Name() == name)
            return sheet.get();
    return nullptr;
}

Worksheet& Workbook::Add(int after)
{
    std::string name;
    do {
        name = "Sheet" + std::to_string(m_nextSheetNumber++);
    } while (SheetByName(name) != nullptr);
    auto sheet = std::make_unique<Worksheet>(*this, name);
    sheet->SetCodeName(name);
    auto* raw = sheet.get();
    if (after <= 0 || after >= Count())
        m_sheets.push_back(std::move(sheet));
    else
        m_sheets.insert(m_sheets.begin() + after, std::move(sheet));
    return *raw;
}

void Workbook::AddModule(std::string name, std::string code)
{
    m_modules.push_back({std::move(name), std::move(code)});
}

std::uint16_t Workbook::StyleIndex(const Style& style)
{
    auto it = m_styleIndex.find(style);
    if (it != m_styleIndex.end())
        return it->second;
    if (m_styles.size() >= 65535)
        throw std::length_error("too many cell formats in one workbook");
    const auto index = static_cast<std::uint16_t>(m_styles.size());
    m_styles.push_back(style);
    m_styleIndex.emplace(style, index);
    return index;
}

} // namespace excel
