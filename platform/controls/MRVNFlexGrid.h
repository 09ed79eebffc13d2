#pragma once
#include "platform/controls/FlexGridTable.h"

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class IConfiguration;
class QScrollBar;
class QTableView;

namespace controls {

namespace detail {
class FlexGridCells;
} // namespace detail

// How the grid's rows and its scroll bar are laid out for a table: the grid
// holds the rows that fit in its height (the fixed header row included) and
// the scroll bar chooses the first data row shown.
struct FlexScrollLayout {
    long Visible = 0;  // grid rows that fit, the fixed row included
    long GridRows = 0; // grid rows to hold
    bool ShowScrollBar = false;
    long Maximum = 1; // scroll bar maximum (1 while hidden)
    long LargeChange = 10;
};

// gridHeight and cellHeight in one unit; dataRows the rows of the table.
FlexScrollLayout ComputeFlexScrollLayout(double gridHeight, double cellHeight, long dataRows, long fixedRows);

// A grid over a table of texts held in memory, of any length: the grid only
// holds one screenful of rows (the fixed header row and the rows that fit)
// and a separate vertical scroll bar chooses the first data row shown; each
// scroll rewrites the visible cells. Rows can be tinted by a status code.
// Widths and heights are in twips (15 per pixel), as the panels give them.
class MRVNFlexGrid : public QWidget {
    Q_OBJECT
public:
    // Status codes of a row and the configuration keys of their colours
    // (each followed by ".R", ".G" and ".B").
    // StatusHighlight marks rows a host sets apart (SetHighlightColour).
    enum RowStatus {
        StatusNormal = 0,
        StatusOutOfSelection = 1,
        StatusCalculationError = 2,
        StatusUndefined = 3,
        StatusHighlight = 4
    };
    static constexpr const char* kOutOfSelectionColourKey = "Results.Grid.RowColor.OutOfSelectionRange";
    static constexpr const char* kCalculationErrorColourKey = "Results.Grid.RowColor.CalculationError";
    static constexpr const char* kUndefinedColourKey = "Results.Grid.RowColor.Undefined";
    // The colours used when the configuration has no (valid) setting.
    static const QColor kDefaultOutOfSelectionColour;
    static const QColor kDefaultCalculationErrorColour;
    static const QColor kDefaultUndefinedColour;
    // Cell alignment settings (SetFixedAlignment, CellAlignment).
    enum Alignment {
        AlignLeftTop = 0,
        AlignLeftCenter,
        AlignLeftBottom,
        AlignCenterTop,
        AlignCenterCenter,
        AlignCenterBottom,
        AlignRightTop,
        AlignRightCenter,
        AlignRightBottom,
        AlignGeneral
    };

    // The row colours are read once, here, from the configuration's settings.
    explicit MRVNFlexGrid(QWidget* parent = nullptr, const IConfiguration* configuration = nullptr);
    ~MRVNFlexGrid() override;

    void SetHeaders(const QStringList& headers);
    // Keeps the table itself, shared and read-only: no copy is made.
    void SetData(std::shared_ptr<const FlexGridTable> data);
    void SetStatus(std::vector<int> status);
    // Reads rows on demand instead of a table (SetData drops the source, and
    // this drops the table); the source's statuses tint the rows.
    void SetSource(std::shared_ptr<const FlexGridSource> source);
    // Lays out and fills the visible rows; nothing until data and headers
    // were both given.
    void Refresh();
    // The grid keeps its content until the next Refresh.
    void Clear() {}

    long Columns() const;
    long Rows() const;
    long FixedRows() const;
    // The 0-based index of the first data row shown (0 while every row fits).
    long TopRow() const;
    // Shows data row n - 1 first; beyond the last position, the last.
    void SetTopRow(long n);
    // The table's text, empty outside the table or before SetData.
    QString TextMatrix(long row, long column) const;
    long ColWidth(long column) const;
    long RowHeight(long row) const;
    void SetColWidth(long column, long width);
    void SetFixedAlignment(long column, int alignment);

    QColor RowColour(int status) const;
    // The colour of StatusHighlight rows (none until set).
    void SetHighlightColour(const QColor& colour) { m_highlight = colour; }

    // What the grid shows, for its host and for tests.
    QTableView* Grid() const { return m_view; }
    QScrollBar* ScrollBar() const { return m_scroll; }
    long GridRows() const;
    long GridCols() const;
    QString GridText(long row, long column) const;
    // An invalid colour for a cell without a background of its own.
    QColor GridBackColor(long row, long column) const;
    // The cell's alignment setting; AlignGeneral unless one was set.
    int GridAlignment(long row, long column) const;

signals:
    // The visible rows were redrawn because the scroll bar moved.
    void Scroll();
    // A mouse button went down on the grid: button 1 left, 2 right, 4 middle;
    // shift 1 Shift, 2 Ctrl, 4 Alt; x and y in twips from the grid's corner.
    void MouseDown(int button, int shift, float x, float y);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutRows();
    void DrawRows();
    void ApplyResize();
    void OnScrollValue(int value);
    // Moves the current cell by a key over the whole table (Ctrl+End to the
    // last record, Ctrl+Home to the first; Up, Down, Page Up and Page Down
    // scrolling at the edges); false for keys the grid leaves to its view.
    bool MoveByKey(int key, Qt::KeyboardModifiers modifiers);
    int CellHeightPixels() const;

    QTableView* m_view;
    QScrollBar* m_scroll;
    detail::FlexGridCells* m_cells;

    std::shared_ptr<const FlexGridTable> m_data;
    std::shared_ptr<const FlexGridSource> m_source;
    QStringList m_headers;
    std::vector<int> m_status;
    bool m_dataGiven = false;
    bool m_headersGiven = false;
    bool m_statusGiven = false;
    bool m_layingOut = false;
    QColor m_outOfSelection;
    QColor m_calculationError;
    QColor m_undefined;
    QColor m_highlight;
    std::vector<int> m_fixedAlignment;
};

} // namespace controls
