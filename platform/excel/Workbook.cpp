/*
 * Stores worksheet cells column by column and answers reads and writes by 1-based row and column.
 * A column is a head of stored cells, at most one filled block that keeps its rows without cells,
 * and a tail below the block. Reads ask FilledAt first and fall back to Find; single-cell writes
 * go through At, which creates the cell. Cells and blocks carry a 16-bit index into the workbook's
 * shared style table, so a format change edits a copy of a style and looks up the copy's index.
 * Computed formula values come in through SetCached and are read back by GetValue.
 */
#include "platform/excel/Workbook.h"

#include "platform/excel/FormulaShift.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace excel {

std::string Value::Display() const
{
    switch (kind) {
    case Kind::Empty: return {};
    case Kind::Number: {
        char buffer[32];
        // Without a format or precision, to_chars gives the shortest text that reads back as the
        // same double, so 0.1 gives "0.1". It writes no terminating zero, hence the length taken
        // from result.ptr.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        return std::string(buffer, result.ptr);
    }
    case Kind::Boolean: return number != 0.0 ? "TRUE" : "FALSE";
    case Kind::Text:
    case Kind::Error: return text;
    }
    return {};
}

// The order behind the workbook's style map, so it must cover every field that operator==
// compares. A field left out here would make two different styles count as one key and share an
// index.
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
    // Index 0, the automatic font colour, and anything else outside 1 to 56 come out as black.
    // Index 3 reads palette[2], 0xFF0000.
    if (index < 1 || index > 56)
        return 0x000000;
    return palette[index - 1];
}

// ---- FilledColumn ----

std::string FilledColumn::Formula(int row) const
{
    // The origin row need not lie inside the filled rows, and the distance is negative for rows
    // above it. With origin 2, row 5 gets the text shifted by 3 rows.
    return row == m_origin ? m_text : ShiftFormula(m_text, row - m_origin);
}

Value FilledColumn::Cached(int row) const
{
    // A number column has no m_values, so indexing it would run past the end.
    if (!m_formula)
        return {};
    const Computed& c = m_values[Index(row)];
    switch (c.kind) {
    case Value::Kind::Empty: return {};
    case Value::Kind::Number: return Value::Num(c.number);
    case Value::Kind::Boolean: return Value::Bool(c.number != 0.0);
    case Value::Kind::Text: return Value::Str(m_texts[c.text]);
    case Value::Kind::Error: return Value::Err(m_texts[c.text]);
    }
    return {};
}

// Stores a computed value in the row's fixed-size record, with texts and error names kept once in
// m_texts: a thousand rows of "#DIV/0!" add one string and share its index. The evaluator's mark
// stays as it was. The column must have a formula, which Worksheet::SetCached checks before
// calling.
void FilledColumn::SetCached(int row, const Value& value)
{
    Computed& c = m_values[Index(row)];
    c.kind = value.kind;
    c.number = value.number;
    c.text = 0;
    if (value.kind == Value::Kind::Text || value.kind == Value::Kind::Error) {
        auto it = m_textIndex.find(value.text);
        if (it == m_textIndex.end()) {
            // The index is the size before the push_back below, so map and vector must grow
            // together for the stored positions to stay right.
            it = m_textIndex.emplace(value.text, static_cast<std::uint32_t>(m_texts.size())).first;
            m_texts.push_back(value.text);
        }
        c.text = it->second;
    }
}

void FilledColumn::ResetEvalStates()
{
    for (Computed& c : m_values)
        c.evalState = 0;
}

// Builds a temporary cell, so changing the result does not change the column. A NaN row comes out
// as an Empty cell that still carries its style.
Cell FilledColumn::ToCell(int row) const
{
    Cell cell;
    cell.style = StyleOf(row);
    if (m_formula) {
        cell.kind = CellKind::Formula;
        cell.text = Formula(row);
        cell.cached = Cached(row);
        cell.evalState = EvalState(row);
    } else {
        const double v = Number(row);
        if (!std::isnan(v)) {
            cell.kind = CellKind::Number;
            cell.number = v;
        }
    }
    return cell;
}

// ---- Worksheet ----

namespace {

[[noreturn]] void OutsideTheSheet(int row, int column)
{
    throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(column)
                            + ") is outside the worksheet");
}

// Style 0 is the default format, registered first by the Workbook constructor. A cell that was
// only formatted therefore counts as touched and keeps its row from being filled.
bool Untouched(const Cell& cell) { return cell.kind == CellKind::Empty && cell.style == 0; }

} // namespace

// Grows the column list on demand; the caller has checked that column is at least 1. Growth can
// move the Column objects, so a Column reference must not be kept across a call for another
// column.
Worksheet::Column& Worksheet::ColumnFor(int column)
{
    if (static_cast<int>(m_columns.size()) < column)
        m_columns.resize(static_cast<std::size_t>(column));
    return m_columns[static_cast<std::size_t>(column - 1)];
}

// Gives the stored cell for writing and grows head or tail up to the row, so the rows passed over
// become empty cells. The reference holds until the same part of the column grows again. Rows of a
// filled block throw, because there is no cell to hand out.
Cell& Worksheet::At(int row, int column)
{
    if (row < 1 || column < 1 || row > 1048576 || column > 16384)
        OutsideTheSheet(row, column);
    Column& col = ColumnFor(column);
    m_maxRow = std::max(m_maxRow, row);
    if (col.filled) {
        if (row >= col.filled->First() && row <= col.filled->Last())
            throw std::logic_error("cell (" + std::to_string(row) + ", " + std::to_string(column)
                                   + ") belongs to a filled column");
        if (row > col.filled->Last()) {
            // The tail counts from the first row below the block: with filled rows 5 to 10, row 13
            // gives k = 2 and the tail grows to 3 cells.
            const auto k = static_cast<std::size_t>(row - col.filled->Last() - 1);
            if (col.tail.size() <= k)
                col.tail.resize(k + 1);
            return col.tail[k];
        }
    }
    if (static_cast<int>(col.head.size()) < row)
        col.head.resize(static_cast<std::size_t>(row));
    return col.head[static_cast<std::size_t>(row - 1)];
}

// Looks a cell up without creating it. Null means the row was never stored or belongs to a filled
// block, so callers that care about filled rows ask FilledAt first.
const Cell* Worksheet::Find(int row, int column) const
{
    if (row < 1 || column < 1 || column > static_cast<int>(m_columns.size()))
        return nullptr;
    const Column& col = m_columns[static_cast<std::size_t>(column - 1)];
    if (col.filled && row >= col.filled->First()) {
        if (row <= col.filled->Last())
            return nullptr;
        const auto k = static_cast<std::size_t>(row - col.filled->Last() - 1);
        return k < col.tail.size() ? &col.tail[k] : nullptr;
    }
    if (row > static_cast<int>(col.head.size()))
        return nullptr;
    return &col.head[static_cast<std::size_t>(row - 1)];
}

const std::vector<Cell>& Worksheet::ColumnCells(int column) const
{
    // A reference is returned, so the empty answer needs an object that outlives the call.
    static const std::vector<Cell> none;
    if (column < 1 || column > static_cast<int>(m_columns.size()))
        return none;
    return m_columns[static_cast<std::size_t>(column - 1)].head;
}

// The highest row that At or a fill has reached. Clear does not lower it, and formatting an empty
// cell raises it, so the row need not hold a value.
int Worksheet::MaxRow() const { return m_maxRow; }

// Turns a stretch of a column into the column's one filled block, splitting the stored cells
// around it. With 20 stored rows and a fill of rows 5 to 10, rows 11 to 20 move to the tail and
// rows 1 to 4 stay in the head. The checks come before any cell is moved, so a refused fill loses
// nothing.
FilledColumn& Worksheet::NewFilled(int column, int firstRow, int lastRow)
{
    if (firstRow < 1 || column < 1 || lastRow > 1048576 || column > 16384 || lastRow < firstRow)
        OutsideTheSheet(lastRow, column);
    Column& col = ColumnFor(column);
    // CanFill also refuses a filled column; testing it here first gives that case its own message.
    if (col.filled)
        throw std::logic_error("column " + std::to_string(column) + " is filled already");
    if (!CanFill(column, firstRow, lastRow))
        throw std::logic_error("rows " + std::to_string(firstRow) + " to " + std::to_string(lastRow) + " of column "
                               + std::to_string(column) + " hold cells and cannot be filled");
    // Cells below the filled rows move to the tail; the rows in between were
    // reserved but never written.
    if (col.head.size() > static_cast<std::size_t>(lastRow))
        col.tail.assign(std::make_move_iterator(col.head.begin() + lastRow), std::make_move_iterator(col.head.end()));
    // Cut only after the tail has taken its cells. The head must end above firstRow, or
    // ForEachStored would also visit stored cells for filled rows.
    if (col.head.size() >= static_cast<std::size_t>(firstRow))
        col.head.resize(static_cast<std::size_t>(firstRow - 1));
    col.filled = std::make_unique<FilledColumn>();
    col.filled->m_first = firstRow;
    col.filled->m_last = lastRow;
    m_maxRow = std::max(m_maxRow, lastRow);
    return *col.filled;
}

void Worksheet::FillNumbers(int column, int firstRow, std::shared_ptr<const std::vector<double>> values,
                            std::size_t offset, std::size_t count)
{
    if (!values || offset >= values->size())
        return;
    // The default count is the largest size_t, which this cuts to the numbers left after offset.
    // Ten numbers with offset 8 and count 5 fill two rows.
    count = std::min(count, values->size() - offset);
    if (count == 0)
        return;
    FilledColumn& f = NewFilled(column, firstRow, firstRow + static_cast<int>(count) - 1);
    // The block takes a share of the vector, not a copy, and m_offset maps its first row to the
    // right element.
    f.m_numbers = std::move(values);
    f.m_offset = offset;
}

const std::vector<double>& NumberColumn::Values() const
{
    static const std::vector<double> none;
    return m_values ? *m_values : none;
}

// Gives the vector for changing, copying it first when someone else, such as a filled column,
// holds a share. Without the copy, a change by the holder would show up in a worksheet already
// filled. A column without numbers gets a new vector.
std::vector<double>& NumberColumn::Own()
{
    if (!m_values)
        m_values = std::make_shared<std::vector<double>>();
    else if (m_values.use_count() > 1)
        m_values = std::make_shared<std::vector<double>>(*m_values);
    return *m_values;
}

void Worksheet::FillFormula(int column, int firstRow, int lastRow, std::string formula, int originRow)
{
    if (formula.empty() || formula.front() != '=')
        formula.insert(formula.begin(), '=');
    FilledColumn& f = NewFilled(column, firstRow, lastRow);
    f.m_formula = true;
    f.m_text = std::move(formula);
    f.m_origin = originRow;
    // One record per row, sized once here; rows 5 to 7 need 3. They start as Empty, so GetValue
    // gives an empty value until SetCached is called.
    f.m_values.resize(static_cast<std::size_t>(lastRow - firstRow + 1));
}

bool Worksheet::CanFill(int column, int firstRow, int lastRow) const
{
    if (column < 1 || firstRow < 1 || lastRow < firstRow)
        return false;
    if (column > static_cast<int>(m_columns.size()))
        return true;
    const Column& col = m_columns[static_cast<std::size_t>(column - 1)];
    if (col.filled)
        return false;
    // Rows beyond the head were never stored and need no look. A column that is not filled has no
    // tail, so the head is all there is to test.
    const auto end = std::min(col.head.size(), static_cast<std::size_t>(lastRow));
    for (std::size_t k = static_cast<std::size_t>(firstRow - 1); k < end; ++k)
        if (!Untouched(col.head[k]))
            return false;
    return true;
}

int Worksheet::FilledStart(int column) const
{
    if (column < 1 || column > static_cast<int>(m_columns.size()))
        return 0;
    const FilledColumn* f = m_columns[static_cast<std::size_t>(column - 1)].filled.get();
    return f ? f->First() : 0;
}

const FilledColumn* Worksheet::FilledAt(int row, int column) const
{
    if (column < 1 || column > static_cast<int>(m_columns.size()))
        return nullptr;
    const FilledColumn* f = m_columns[static_cast<std::size_t>(column - 1)].filled.get();
    return f && row >= f->First() && row <= f->Last() ? f : nullptr;
}

FilledColumn* Worksheet::FilledAt(int row, int column)
{
    // The cast is sound because this overload runs on a non-const worksheet, which owns the block.
    return const_cast<FilledColumn*>(static_cast<const Worksheet*>(this)->FilledAt(row, column));
}

// Keeps a value only where there is a formula; for a filled number or a stored cell of another
// kind the call changes no value.
void Worksheet::SetCached(int row, int column, const Value& value)
{
    if (FilledColumn* f = FilledAt(row, column)) {
        if (f->HasFormula())
            f->SetCached(row, value);
        return;
    }
    Cell& cell = At(row, column);
    if (cell.kind == CellKind::Formula)
        cell.cached = value;
}

// Asks the filled block first, since Find gives null for its rows. When there is no cell, out is
// left as it was.
bool Worksheet::CellAt(int row, int column, Cell& out) const
{
    if (const FilledColumn* f = FilledAt(row, column)) {
        out = f->ToCell(row);
        return true;
    }
    const Cell* cell = Find(row, column);
    if (!cell)
        return false;
    out = *cell;
    return true;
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
    // The kind is decided before text is moved from on a later line. Empty text makes the cell
    // Empty, but its style stays.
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

// The corners may come in any order; the formula belongs to the top left cell after sorting. For
// rows 2 to 4 and columns 3 to 4, cell (4, 4) gets it shifted by 2 rows and 1 column.
void Worksheet::SetFormulaRange(int row1, int column1, int row2, int column2, const std::string& formula)
{
    const int top = std::min(row1, row2), bottom = std::max(row1, row2);
    const int left = std::min(column1, column2), right = std::max(column1, column2);
    for (int c = left; c <= right; ++c)
        for (int r = top; r <= bottom; ++r)
            SetFormula(r, c, (r == top && c == left) ? formula : ShiftFormula(formula, r - top, c - left));
}

// Stored cells have no Boolean or error kind, so TRUE is kept as the number 1 and an error as its
// name in text.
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
    // Returning here avoids creating a cell just to empty it. Find is also null for filled rows,
    // so these are left alone.
    if (Find(row, column) == nullptr)
        return;
    Cell& cell = At(row, column);
    const auto style = cell.style;
    cell = Cell{};
    cell.style = style;
}

CellKind Worksheet::Kind(int row, int column) const
{
    if (const FilledColumn* f = FilledAt(row, column))
        return f->HasFormula() ? CellKind::Formula : (std::isnan(f->Number(row)) ? CellKind::Empty : CellKind::Number);
    const Cell* cell = Find(row, column);
    return cell ? cell->kind : CellKind::Empty;
}

std::string Worksheet::Formula(int row, int column) const
{
    if (const FilledColumn* f = FilledAt(row, column)) {
        if (f->HasFormula())
            return f->Formula(row);
        return std::isnan(f->Number(row)) ? std::string() : Value::Num(f->Number(row)).Display();
    }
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
    if (const FilledColumn* f = FilledAt(row, column)) {
        if (f->HasFormula())
            return f->Cached(row);
        return std::isnan(f->Number(row)) ? Value{} : Value::Num(f->Number(row));
    }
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

// Applies f to the style of each cell in the rectangle, handling the filled block of a column
// apart from its stored cells. Since f edits a copy of the style, other cells with the same index
// keep theirs.
template <class F>
void Worksheet::ForRange(int row1, int column1, int row2, int column2, F&& f)
{
    const int top = std::min(row1, row2), bottom = std::max(row1, row2);
    const int left = std::min(column1, column2), right = std::max(column1, column2);
    for (int c = left; c <= right; ++c) {
        FilledColumn* filled = c <= MaxColumn() ? m_columns[static_cast<std::size_t>(c - 1)].filled.get() : nullptr;
        if (filled && top <= filled->Last() && bottom >= filled->First()) {
            const bool whole = top <= filled->First() && bottom >= filled->Last();
            // When the range covers the whole block and its rows still share a style, one index
            // changes for all of them. Once rows have their own styles, even a full range takes
            // the other branch.
            if (whole && filled->m_rowStyles.empty()) {
                Style style = m_book.StyleOf(filled->m_style);
                f(style);
                filled->m_style = m_book.StyleIndex(style);
            } else {
                // Part of the rows: from now on each row keeps its own style.
                if (filled->m_rowStyles.empty())
                    filled->m_rowStyles.assign(static_cast<std::size_t>(filled->Last() - filled->First() + 1),
                                               filled->m_style);
                // Maps old style index to new, so f and the style lookup run once per distinct
                // style and not once per row, which counts in a long block.
                std::map<std::uint16_t, std::uint16_t> changed;
                for (int r = std::max(top, filled->First()); r <= std::min(bottom, filled->Last()); ++r) {
                    std::uint16_t& index = filled->m_rowStyles[filled->Index(r)];
                    auto it = changed.find(index);
                    if (it == changed.end()) {
                        Style style = m_book.StyleOf(index);
                        f(style);
                        it = changed.emplace(index, m_book.StyleIndex(style)).first;
                    }
                    index = it->second;
                }
            }
        }
        for (int r = top; r <= bottom; ++r) {
            if (filled && r >= filled->First() && r <= filled->Last()) {
                // Jumps over the block, whose styles are already set, and the loop's increment
                // goes on below it. For rows 1 to 20 with rows 5 to 10 filled, r goes from 4 to 5,
                // then 10, then 11. At would throw for these rows.
                r = filled->Last();
                continue;
            }
            // Creates cells that do not exist yet, because a format on an empty cell needs
            // somewhere to be kept.
            Cell& cell = At(r, c);
            Style style = m_book.StyleOf(cell.style);
            f(style);
            cell.style = m_book.StyleIndex(style);
        }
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

// A cell that was never stored has style 0, the default. The reference points into the style
// table, which can move when a new style is added, so copy the style before calling a setter.
const Style& Worksheet::StyleAt(int row, int column) const
{
    if (const FilledColumn* f = FilledAt(row, column))
        return m_book.StyleOf(f->StyleOf(row));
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
        // The counter only moves forward, and a number whose name is taken is skipped: if a sheet
        // was renamed to "Sheet2", the next free name is "Sheet3".
        name = "Sheet" + std::to_string(m_nextSheetNumber++);
    } while (SheetByName(name) != nullptr);
    auto sheet = std::make_unique<Worksheet>(*this, name);
    sheet->SetCodeName(name);
    auto* raw = sheet.get();
    // Position after is 1-based, so it is also the 0-based place of the new sheet: after 1 makes
    // it the second. Zero, negative or too large values append.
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

// Finds the style or appends it, so equal styles share one index. Styles are not removed, which
// keeps the indexes held by cells and filled columns valid.
std::uint16_t Workbook::StyleIndex(const Style& style)
{
    auto it = m_styleIndex.find(style);
    if (it != m_styleIndex.end())
        return it->second;
    // Checked before the cast below, which would otherwise wrap and give a new style the index of
    // an old one. The highest index handed out is 65534.
    if (m_styles.size() >= 65535)
        throw std::length_error("too many cell formats in one workbook");
    const auto index = static_cast<std::uint16_t>(m_styles.size());
    m_styles.push_back(style);
    m_styleIndex.emplace(style, index);
    return index;
}

} // namespace excel
