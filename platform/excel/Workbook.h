#pragma once
#include <cstdint>
#include <map>
#include <memory>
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

    // The cell, or null when nothing was ever written to it.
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

    int MaxRow() const { return m_maxRow; }
    int MaxColumn() const { return static_cast<int>(m_columns.size()); }
    // The cells of a column (index row − 1), possibly shorter than MaxRow.
    const std::vector<Cell>& ColumnCells(int column) const;

    Cell& At(int row, int column);
    Workbook& Book() const { return m_book; }

private:
    template <class F>
    void ForRange(int row1, int column1, int row2, int column2, F&& f);

    Workbook& m_book;
    std::string m_name;
    std::string m_codeName;
    std::vector<std::vector<Cell>> m_columns;
    int m_maxRow = 0;
};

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
