#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace excel {

// A cell's value as a formula computes it, or as it was written.
struct Value {
    enum class Kind : std::uint8_t {
        Empty,
        Number,
        Text,
        Boolean,
        Error
    };
    Kind kind = Kind::Empty;
    double number = 0.0; // the number, or 1/0 for a Boolean
    std::string text;    // the text, or the error's name ("#DIV/0!")

    static Value Num(double v) { return {Kind::Number, v, {}}; }
    static Value Str(std::string s) { return {Kind::Text, 0.0, std::move(s)}; }
    static Value Bool(bool b) { return {Kind::Boolean, b ? 1.0 : 0.0, {}}; }
    static Value Err(std::string name) { return {Kind::Error, 0.0, std::move(name)}; }
    bool IsNumber() const { return kind == Kind::Number; }
    bool IsError() const { return kind == Kind::Error; }
    bool IsEmpty() const { return kind == Kind::Empty; }
    // The text a cell shows in its default format (numbers as the shortest
    // exact text).
    std::string Display() const;
};

// A fill: none, an index of the default palette, or an RGB colour.
struct Fill {
    enum class Kind : std::uint8_t {
        None,
        Index,
        Rgb
    };
    Kind kind = Kind::None;
    std::uint32_t value = 0;
    bool operator==(const Fill&) const = default;
};

// A cell's format: font colour index (0 automatic), bold, fill and number
// format ("" general).
struct Style {
    int fontColor = 0;
    bool bold = false;
    Fill fill;
    std::string numberFormat;
    bool operator==(const Style&) const = default;
    bool operator<(const Style& o) const;
};

enum class CellKind : std::uint8_t {
    Empty,
    Number,
    Text,
    Formula
};

struct Cell {
    CellKind kind = CellKind::Empty;
    std::uint8_t evalState = 0; // the evaluator's mark
    std::uint16_t style = 0;    // index into the workbook's style table
    double number = 0.0;
    std::string text; // text value, or the formula with its "="
    Value cached;     // a formula's computed value
};

// The RGB value (0xRRGGBB) of a colour index of the default 56-colour palette.
std::uint32_t PaletteColor(int index);

class Workbook;

// A column of numbers held once and shared with the worksheets filled from
// it (Worksheet::FillNumbers), so that a worksheet never reads numbers that
// are gone, and a million rows are never copied to fill one. It reads and
// is filled as a vector. A copy holds its own numbers; changing numbers a
// worksheet shares gives the holder its own copy first, so the worksheet
// keeps the numbers it was filled with.
class NumberColumn {
public:
    using const_iterator = std::vector<double>::const_iterator;

    NumberColumn() = default;
    NumberColumn(std::vector<double> values) : m_values(std::make_shared<std::vector<double>>(std::move(values))) {}
    NumberColumn(std::initializer_list<double> values) : NumberColumn(std::vector<double>(values)) {}
    NumberColumn(std::size_t count, double value) : NumberColumn(std::vector<double>(count, value)) {}
    NumberColumn(const NumberColumn& other) : NumberColumn(other.Values()) {}
    NumberColumn(NumberColumn&&) noexcept = default;
    NumberColumn& operator=(const NumberColumn& other)
    {
        if (this != &other)
            m_values = std::make_shared<std::vector<double>>(other.Values());
        return *this;
    }
    NumberColumn& operator=(NumberColumn&&) noexcept = default;

    std::size_t size() const { return m_values ? m_values->size() : 0; }
    bool empty() const { return size() == 0; }
    const double* data() const { return Values().data(); }
    double operator[](std::size_t k) const { return (*m_values)[k]; }
    double& operator[](std::size_t k) { return Own()[k]; }
    const_iterator begin() const { return Values().begin(); }
    const_iterator end() const { return Values().end(); }
    void push_back(double value) { Own().push_back(value); }
    void reserve(std::size_t count) { Own().reserve(count); }
    void resize(std::size_t count, double value = 0.0) { Own().resize(count, value); }
    void assign(std::size_t count, double value) { Own().assign(count, value); }
    template <class It>
    void assign(It first, It last)
    {
        Own().assign(first, last);
    }
    void clear() { Own().clear(); }

    const std::vector<double>& Values() const;
    operator const std::vector<double>&() const { return Values(); }
    operator std::span<const double>() const { return Values(); }
    // The numbers as a worksheet keeps them.
    std::shared_ptr<const std::vector<double>> Share() const { return m_values; }

private:
    std::vector<double>& Own();

    std::shared_ptr<std::vector<double>> m_values;
};

// Rows first..last of one column held without a cell per row: numbers read
// from an array (NaN: no value), or one formula filled down from the row it
// was written for. The rows share one style until a format covers only some
// of them (then each row keeps its own, 2 bytes a row). A formula's computed
// values are kept compactly (16 bytes a row), so that a column of a million
// formulas costs little more than its numbers.
class FilledColumn {
public:
    int First() const { return m_first; }
    int Last() const { return m_last; }
    bool HasFormula() const { return m_formula; }
    std::uint16_t StyleOf(int row) const { return m_rowStyles.empty() ? m_style : m_rowStyles[Index(row)]; }

    // The number of a row (NaN: none); for a number column only.
    double Number(int row) const { return (*m_numbers)[m_offset + Index(row)]; }
    // The formula of a row, shifted from the written one.
    std::string Formula(int row) const;
    // A formula row's computed value and the evaluator's mark.
    Value Cached(int row) const;
    void SetCached(int row, const Value& value);
    std::uint8_t EvalState(int row) const { return m_values[Index(row)].evalState; }
    void SetEvalState(int row, std::uint8_t state) { m_values[Index(row)].evalState = state; }
    void ResetEvalStates();

    // The row as a stored cell would hold it.
    Cell ToCell(int row) const;

private:
    friend class Worksheet;
    struct Computed {
        double number = 0.0;
        std::uint32_t text = 0; // index into m_texts
        Value::Kind kind = Value::Kind::Empty;
        std::uint8_t evalState = 0;
    };
    std::size_t Index(int row) const { return static_cast<std::size_t>(row - m_first); }

    int m_first = 0;
    int m_last = 0;
    std::uint16_t m_style = 0;
    std::vector<std::uint16_t> m_rowStyles; // empty while the rows share m_style
    bool m_formula = false;
    std::shared_ptr<const std::vector<double>> m_numbers; // shared with their holder
    std::size_t m_offset = 0;                             // of the first row in m_numbers
    std::string m_text;
    int m_origin = 0;
    std::vector<Computed> m_values;
    std::vector<std::string> m_texts;
    std::map<std::string, std::uint32_t> m_textIndex;
};

// One worksheet: cells by (row, column), both 1-based.
class Worksheet {
public:
    Worksheet(Workbook& book, std::string name) : m_book(book), m_name(std::move(name)) {}

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // The VBA code name ("Sheet1"), given when the sheet is added.
    const std::string& CodeName() const { return m_codeName; }
    void SetCodeName(std::string name) { m_codeName = std::move(name); }

    void SetNumber(int row, int column, double value);
    void SetText(int row, int column, std::string text);
    // A formula ("=..." — an "=" is added when missing).
    void SetFormula(int row, int column, std::string formula);
    // Excel's Formula set on a range: the formula is the first cell's, every
    // other cell gets it shifted by its distance from the first cell.
    void SetFormulaRange(int row1, int column1, int row2, int column2, const std::string& formula);
    // Writes a value as Excel's default value assignment does: a Value's kind
    // decides (text stays text).
    void SetValue(int row, int column, const Value& value);
    void Clear(int row, int column);

    // Fills rows firstRow.. of a column with `count` numbers (NaN: no value)
    // from `offset` on, without a cell per row; the worksheet shares the
    // numbers with their holder for as long as it lives. The rows must hold
    // no cells yet.
    void FillNumbers(int column, int firstRow, std::shared_ptr<const std::vector<double>> values,
                     std::size_t offset = 0, std::size_t count = std::size_t(-1));
    void FillNumbers(int column, int firstRow, const NumberColumn& values)
    {
        FillNumbers(column, firstRow, values.Share());
    }
    // Fills rows firstRow..lastRow of a column with `formula`, written for row
    // originRow and shifted to each row as a fill-down shifts it, without a
    // cell per row. The rows must hold no cells yet.
    void FillFormula(int column, int firstRow, int lastRow, std::string formula, int originRow);
    // Whether rows firstRow..lastRow of a column may be filled: no row holds
    // a stored value or format, and the column has no filled rows yet.
    bool CanFill(int column, int firstRow, int lastRow) const;
    // The first filled row of a column, or 0.
    int FilledStart(int column) const;
    // The filled column a cell belongs to, or null.
    const FilledColumn* FilledAt(int row, int column) const;
    FilledColumn* FilledAt(int row, int column);
    // A formula cell's computed value, stored or filled.
    void SetCached(int row, int column, const Value& value);
    // The cell as it is written, stored or filled; false when there is none.
    bool CellAt(int row, int column, Cell& out) const;

    // The stored cell, or null when nothing was ever stored in it (filled
    // rows are not stored: see FilledAt and CellAt).
    const Cell* Find(int row, int column) const;
    CellKind Kind(int row, int column) const;
    // Excel's Formula read: the formula text of a formula cell, the value's
    // text otherwise ("" for an empty cell).
    std::string Formula(int row, int column) const;
    // The value: a formula's computed value (after Workbook::Calculate), or
    // the written value.
    Value GetValue(int row, int column) const;

    // Formats on the rectangle (row1, column1)-(row2, column2).
    void SetFontColor(int row1, int column1, int row2, int column2, int colorIndex);
    void SetBold(int row1, int column1, int row2, int column2, bool bold);
    void SetFill(int row1, int column1, int row2, int column2, Fill fill);
    void SetNumberFormat(int row1, int column1, int row2, int column2, const std::string& format);
    const Style& StyleAt(int row, int column) const;

    int MaxRow() const;
    int MaxColumn() const { return static_cast<int>(m_columns.size()); }
    // The stored cells of a column above its filled rows (index row − 1).
    const std::vector<Cell>& ColumnCells(int column) const;
    // Calls f(row, cell) for every stored cell of a column, rows ascending.
    template <class F>
    void ForEachStored(int column, F&& f);

    // The stored cell, created when missing; a filled row cannot be stored.
    Cell& At(int row, int column);
    Workbook& Book() const { return m_book; }

private:
    template <class F>
    void ForRange(int row1, int column1, int row2, int column2, F&& f);

    // The stored cells above the filled rows, the filled rows, and the
    // stored cells below them (from row filled->Last() + 1).
    struct Column {
        std::vector<Cell> head;
        std::unique_ptr<FilledColumn> filled;
        std::vector<Cell> tail;
    };
    Column& ColumnFor(int column);
    FilledColumn& NewFilled(int column, int firstRow, int lastRow);

    Workbook& m_book;
    std::string m_name;
    std::string m_codeName;
    std::vector<Column> m_columns;
    int m_maxRow = 0;
};

template <class F>
void Worksheet::ForEachStored(int column, F&& f)
{
    if (column < 1 || column > MaxColumn())
        return;
    Column& col = m_columns[static_cast<std::size_t>(column - 1)];
    for (std::size_t k = 0; k < col.head.size(); ++k)
        f(static_cast<int>(k) + 1, col.head[k]);
    if (col.filled)
        for (std::size_t k = 0; k < col.tail.size(); ++k)
            f(col.filled->Last() + 1 + static_cast<int>(k), col.tail[k]);
}

// A standard or document module of the workbook's VBA project.
struct VbaModule {
    std::string name;
    std::string code; // lines separated by CR LF, without Attribute lines
};

// A workbook in memory: sheets in order, the style table and the VBA modules.
class Workbook {
public:
    Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int Count() const { return static_cast<int>(m_sheets.size()); }
    // Worksheet by 1-based index; null outside 1..Count.
    Worksheet* Sheet(int index) const;
    Worksheet* SheetByName(const std::string& name) const;
    // Adds a sheet "SheetN" (N the next free number) after the given 1-based
    // position (0: at the end).
    Worksheet& Add(int after = 0);

    // The standard modules ("Model"), in the order added.
    void AddModule(std::string name, std::string code);
    const std::vector<VbaModule>& Modules() const { return m_modules; }
    bool HasModules() const { return !m_modules.empty(); }

    std::uint16_t StyleIndex(const Style& style);
    const Style& StyleOf(std::uint16_t index) const { return m_styles[index]; }
    int StyleCount() const { return static_cast<int>(m_styles.size()); }

private:
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    std::vector<VbaModule> m_modules;
    std::vector<Style> m_styles;
    std::map<Style, std::uint16_t> m_styleIndex;
    int m_nextSheetNumber = 1;
};

} // namespace excel
