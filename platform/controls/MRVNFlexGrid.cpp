/*
 * Shows a table of any length through a Qt table view that holds about one screenful of cells,
 * rewriting them as a separate scroll bar moves. The setters for data, headers and statuses only
 * store what they get; Refresh then sizes the grid from the widget's height and fills it, and
 * scrolling refills it without a new layout. The scroll bar's value is the index of the first data
 * row shown, so the keys and SetTopRow move through the table by setting that value. Grid
 * coordinates include the fixed header row and number column, data coordinates do not.
 */
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/automation/NumberText.h"
#include "platform/controls/MouseCodes.h"

#include "interfaces/IConfiguration.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cmath>

namespace controls {

namespace {

constexpr int kTwipsPerPixel = 15;
// The scroll bar overlaps the grid's right edge and is shorter than it by
// 50 twips; it starts 30 twips below the grid's top.
constexpr int kOverlapPixels = 50 / kTwipsPerPixel;
// Integer division turns the 50 twips above into 3 pixels and these 30 into 2.
constexpr int kScrollTopPixels = 30 / kTwipsPerPixel;
constexpr long kFixedRows = 1;
constexpr long kFixedCols = 1;

// Halves to even, as the grid's arithmetic has always rounded.
long RoundHalfEven(double value) { return long(automation::NumberText::RoundHalfEvenToInteger(value)); }

Qt::Alignment ToQt(int alignment, bool numeric)
{
    switch (alignment) {
    case MRVNFlexGrid::AlignLeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case MRVNFlexGrid::AlignLeftCenter: return Qt::AlignLeft | Qt::AlignVCenter;
    case MRVNFlexGrid::AlignLeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case MRVNFlexGrid::AlignCenterTop: return Qt::AlignHCenter | Qt::AlignTop;
    case MRVNFlexGrid::AlignCenterCenter: return Qt::AlignCenter;
    case MRVNFlexGrid::AlignCenterBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case MRVNFlexGrid::AlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case MRVNFlexGrid::AlignRightCenter: return Qt::AlignRight | Qt::AlignVCenter;
    case MRVNFlexGrid::AlignRightBottom: return Qt::AlignRight | Qt::AlignBottom;
    // General alignment follows the text: numbers go right, other texts left.
    default: return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
}

// Either the default locale or the C locale may read the number, so 1,5 and 1.5 both pass under a
// locale with a decimal comma. Blank text is not a number.
bool IsNumericText(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    QLocale().toDouble(trimmed, &ok);
    if (!ok)
        QLocale::c().toDouble(trimmed, &ok);
    return ok;
}

// A colour is taken whole or not at all: one component that is missing, not an integer or outside
// 0 to 255 gives the fallback for all three.
QColor ReadColour(const IConfiguration* configuration, const char* name, const QColor& fallback)
{
    if (!configuration)
        return fallback;
    const KeyedTextCollection& settings = configuration->AppSettings();
    int rgb[3] = {0, 0, 0};
    const char* suffixes[3] = {".R", ".G", ".B"};
    for (int i = 0; i < 3; ++i) {
        const QString key = QLatin1String(name) + QLatin1String(suffixes[i]);
        if (!settings.Contains(key))
            return fallback;
        bool ok = false;
        rgb[i] = settings.Item(key).trimmed().toInt(&ok);
        if (!ok || rgb[i] < 0 || rgb[i] > 255)
            return fallback;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

} // namespace

namespace detail {

// The cells the grid shows: a flex grid of Rows x Cols cells with one fixed
// row and one fixed column, each cell with a text, an optional background
// and an alignment setting. It never holds more than one screenful.
class FlexGridCells final : public QAbstractTableModel {
public:
    explicit FlexGridCells(QObject* parent) : QAbstractTableModel(parent) {}

    struct Cell {
        QString Text;
        QColor Back;
        int Alignment = MRVNFlexGrid::AlignGeneral;
    };

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_cols); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const Cell& cell = At(index.row(), index.column());
        const bool fixed = index.row() < kFixedRows || index.column() < kFixedCols;
        switch (role) {
        case Qt::DisplayRole: return cell.Text;
        case Qt::BackgroundRole:
            if (cell.Back.isValid())
                return cell.Back;
            if (fixed)
                return QApplication::palette().button();
            return {};
        case Qt::TextAlignmentRole: {
            int alignment = cell.Alignment;
            // The column's fixed alignment steps in only for fixed cells whose own setting is
            // still general. GridAlignment repeats this rule, so change both together.
            if (fixed && alignment == MRVNFlexGrid::AlignGeneral && index.column() < int(FixedAlignment.size()))
                alignment = FixedAlignment[std::size_t(index.column())];
            return QVariant::fromValue(ToQt(alignment, IsNumericText(cell.Text)));
        }
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    long Rows() const { return m_rows; }
    long Cols() const { return m_cols; }

    // Count changes keep the other rows' and columns' sizes in the view.
    void SetRows(long rows)
    {
        rows = std::max(0L, rows);
        if (rows > m_rows) {
            // Qt needs the range announced before the change and the new count in place before the
            // end call. Rows come and go at the bottom, so with row-by-row storage a plain resize
            // keeps the remaining cells where they were.
            beginInsertRows({}, int(m_rows), int(rows - 1));
            m_rows = rows;
            Resize();
            endInsertRows();
        } else if (rows < m_rows) {
            beginRemoveRows({}, int(rows), int(m_rows - 1));
            m_rows = rows;
            Resize();
            endRemoveRows();
        }
    }

    void SetCols(long cols)
    {
        cols = std::max(0L, cols);
        if (cols == m_cols)
            return;
        // Cells are stored row by row: move them to the new width.
        std::vector<Cell> moved(std::size_t(m_rows * cols));
        // Going from 3 to 4 columns moves cell (1, 2) from index 1 * 3 + 2 = 5 to 1 * 4 + 2 = 6.
        // Surplus columns are dropped and new ones start empty.
        for (long r = 0; r < m_rows; ++r)
            for (long c = 0; c < std::min(cols, m_cols); ++c)
                moved[std::size_t(r * cols + c)] = std::move(m_cells[std::size_t(r * m_cols + c)]);
        if (cols > m_cols) {
            beginInsertColumns({}, int(m_cols), int(cols - 1));
            m_cols = cols;
            m_cells = std::move(moved);
            endInsertColumns();
        } else {
            beginRemoveColumns({}, int(cols), int(m_cols - 1));
            m_cols = cols;
            m_cells = std::move(moved);
            endRemoveColumns();
        }
    }

    // There is no range check here: callers test Contains first or keep their loops within Rows
    // and Cols.
    Cell& At(long row, long col) { return m_cells[std::size_t(row * m_cols + col)]; }
    const Cell& At(long row, long col) const { return m_cells[std::size_t(row * m_cols + col)]; }
    bool Contains(long row, long col) const { return row >= 0 && col >= 0 && row < m_rows && col < m_cols; }

    // Text and formatting of every cell go.
    void ClearCells()
    {
        for (Cell& cell : m_cells)
            cell = Cell();
    }

    void Changed()
    {
        // An empty grid has no corner cells to name in the signal.
        if (m_rows > 0 && m_cols > 0)
            emit dataChanged(index(0, 0), index(int(m_rows - 1), int(m_cols - 1)));
    }

    std::vector<int> FixedAlignment;

private:
    // Works from the current counts, so m_rows must be updated before the call.
    void Resize() { m_cells.resize(std::size_t(m_rows * m_cols)); }

    long m_rows = 0;
    long m_cols = 0;
    std::vector<Cell> m_cells;
};

} // namespace detail

const QColor MRVNFlexGrid::kDefaultOutOfSelectionColour(224, 224, 224);
const QColor MRVNFlexGrid::kDefaultCalculationErrorColour(255, 204, 204);
const QColor MRVNFlexGrid::kDefaultUndefinedColour(255, 255, 204);

FlexScrollLayout ComputeFlexScrollLayout(double gridHeight, double cellHeight, long dataRows, long fixedRows)
{
    FlexScrollLayout layout;
    // A height of 514 over cells of 30 gives 17.13, so 17 rows: the header and 16 data rows.
    // Rounding instead of truncating also counts a last row of which more than half fits.
    const long fitted = cellHeight > 0 ? RoundHalfEven(gridHeight / cellHeight) : 0;
    // At least the header row and one data row.
    layout.Visible = std::max(fixedRows + 1, fitted);
    layout.GridRows = layout.Visible;
    const long upperBound = dataRows - 1;
    // The data rows fit when all of them fit under the fixed row.
    if (upperBound < layout.Visible - fixedRows) {
        // With 17 visible rows, tables of up to 16 data rows end here; an empty table keeps just
        // the header row.
        layout.ShowScrollBar = false;
        layout.Maximum = 1;
        layout.GridRows = dataRows + fixedRows;
        return layout;
    }
    // For 100 data rows and 17 visible ones this is 1.7 + 1 + 99 + 2 - 17 = 86.7, rounded to 87.
    // At that position data rows 87 to 99 are shown and the last three grid rows stay blank.
    long maximum = RoundHalfEven(double(layout.Visible) / 10 + double(fixedRows) + double(upperBound) + 2
                                 - double(layout.Visible));
    // The first row shown is always a row of the table.
    maximum = std::min(maximum, upperBound);
    layout.Maximum = maximum;
    // Long tables page by a tenth of the range: a maximum of 987 gives 98.7, rounded to 99.
    layout.LargeChange = maximum > 100 ? RoundHalfEven(double(maximum) / 10) : 10;
    layout.ShowScrollBar = true;
    return layout;
}

MRVNFlexGrid::MRVNFlexGrid(QWidget* parent, const IConfiguration* configuration)
    : QWidget(parent)
    , m_view(new QTableView(this))
    , m_scroll(new QScrollBar(Qt::Vertical, this))
    , m_cells(new detail::FlexGridCells(this))
    , m_outOfSelection(ReadColour(configuration, kOutOfSelectionColourKey, kDefaultOutOfSelectionColour))
    , m_calculationError(ReadColour(configuration, kCalculationErrorColourKey, kDefaultCalculationErrorColour))
    , m_undefined(ReadColour(configuration, kUndefinedColourKey, kDefaultUndefinedColour))
{
    m_view->setObjectName(QStringLiteral("MSFlexGrid"));
    m_scroll->setObjectName(QStringLiteral("VScroll"));
    m_view->setModel(m_cells);
    // The fixed row and column are cells of the grid; Qt's own headers and
    // scroll bars stay hidden, the grid never holds more than fits.
    m_view->horizontalHeader()->hide();
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control; the arrows walk the cells.
    m_view->setTabKeyNavigation(false);
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_view->setStyleSheet(QStringLiteral("QTableView { gridline-color: rgb(200, 200, 220); }"));
    // Mouse presses arrive at the viewport and key presses at the view itself, so eventFilter has
    // to watch both.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    // A new flex grid has two rows and two columns.
    m_cells->SetRows(2);
    m_cells->SetCols(2);

    m_scroll->setRange(0, 1);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(10);
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, &MRVNFlexGrid::OnScrollValue);

    resize(614, 514);
    // A widget that is not shown yet gets its resize event only when it is shown, so the children
    // are placed here directly.
    ApplyResize();
}

// The view, the scroll bar and the cell model are children of this widget, and Qt deletes them
// with it.
MRVNFlexGrid::~MRVNFlexGrid() = default;

// Header 0 stands over the fixed number column, so data column 0 takes header 1. The number of
// headers becomes the number of grid columns at the next Refresh.
void MRVNFlexGrid::SetHeaders(const QStringList& headers)
{
    m_headers = headers;
    m_headersGiven = true;
}

// Rows() follows the new table at once, but the grid's row count and scroll range wait for the
// next Refresh. A status list set earlier stays in force until SetStatus replaces it.
void MRVNFlexGrid::SetData(std::shared_ptr<const FlexGridTable> data)
{
    m_data = std::move(data);
    m_source.reset();
    m_dataGiven = true;
}

void MRVNFlexGrid::SetSource(std::shared_ptr<const FlexGridSource> source)
{
    m_source = std::move(source);
    m_data.reset();
    m_dataGiven = true;
}

// The list is indexed by data row from 0 and may be shorter than the table; rows past its end get
// no colour.
void MRVNFlexGrid::SetStatus(std::vector<int> status)
{
    m_status = std::move(status);
    m_statusGiven = true;
}

void MRVNFlexGrid::Refresh()
{
    if (!m_dataGiven || !m_headersGiven)
        return;
    setUpdatesEnabled(false);
    if (m_cells->Cols() != m_headers.size())
        m_cells->SetCols(m_headers.size());
    // Layout goes first: it decides how many rows there are to fill and may lower the scroll
    // position from which drawing starts.
    LayoutRows();
    DrawRows();
    setUpdatesEnabled(true);
}

void MRVNFlexGrid::LayoutRows()
{
    const FlexScrollLayout layout = ComputeFlexScrollLayout(height(), CellHeightPixels(), Rows(), kFixedRows);
    // Changing the maximum or the value can emit valueChanged. The flag keeps OnScrollValue from
    // drawing and reporting a scroll in the middle of the layout.
    m_layingOut = true;
    m_cells->SetRows(layout.GridRows);
    if (layout.ShowScrollBar) {
        // A smaller maximum pulls the current value down with it; otherwise the scroll position
        // survives a Refresh.
        m_scroll->setMaximum(int(layout.Maximum));
        m_scroll->setPageStep(int(layout.LargeChange));
        m_scroll->show();
    } else {
        // Every row fits: the first row is the table's first.
        m_scroll->setMaximum(1);
        m_scroll->setValue(0);
        m_scroll->hide();
    }
    m_layingOut = false;
    // Comes after the bar was shown or hidden, because that decides the width left for the view.
    ApplyResize();
}

void MRVNFlexGrid::DrawRows()
{
    // A null table or source also counts as given, so the pointers are checked too.
    if (!m_dataGiven || (!m_data && !m_source))
        return;
    // isHidden tells whether the bar itself was hidden; isVisible would also be false while the
    // window is not on screen yet.
    const long first = m_scroll->isHidden() ? 0 : m_scroll->value();
    // After a shorter table was set, the bar can hold a position past its end until the next
    // Refresh. The cells then stay as they are.
    if (first >= Rows() && Rows() > 0)
        return;
    m_view->setUpdatesEnabled(false);
    try {
        // The cells are reused for other data rows, so old colours and alignments have to go along
        // with the texts.
        m_cells->ClearCells();
        const long cols = m_cells->Cols();
        if (m_cells->Rows() > 0) {
            for (long c = 0; c < cols; ++c)
                m_cells->At(0, c).Text =
                    c < m_headers.size() ? m_headers[c] : QStringLiteral("Title ") + QString::number(c);
        }
        // Here r walks the grid rows and j the data rows: with first = 87, grid row 1 shows data
        // row 87 under the number 88. The loop stops at whichever runs out first, and grid rows
        // left over stay blank.
        for (long r = kFixedRows, j = first; j < Rows() && r < m_cells->Rows(); ++r, ++j) {
            m_cells->At(r, 0).Text = QString::number(j + 1);
            QColor back;
            // A source status of 0 or more wins over the status list; -1 falls back to it.
            const int sourceStatus = m_source ? m_source->Status(j) : -1;
            // Rows with a status but no colour, such as StatusNormal, count as tinted too, so
            // their texts are still set to the right.
            const bool tinted = m_statusGiven || sourceStatus >= 0;
            if (sourceStatus >= 0)
                back = RowColour(sourceStatus);
            else if (m_statusGiven && std::size_t(j) < m_status.size())
                back = RowColour(m_status[std::size_t(j)]);
            for (long c = kFixedCols; c < cols; ++c) {
                detail::FlexGridCells::Cell& cell = m_cells->At(r, c);
                if (m_source)
                    cell.Text = m_source->Text(j, c - kFixedCols);
                else
                    cell.Text = m_data->Cell(j, c - kFixedCols).toString();
                const QStringView text = cell.Text;
                if (!tinted)
                    continue;
                if (back.isValid())
                    cell.Back = back;
                // Texts of a tinted row (ERROR, UNDEFINED, a match) stand at
                // the right like the numbers, and in the middle of the row
                // like every other cell, not at its bottom edge.
                if (!IsNumericText(text) && sourceStatus != StatusHighlight)
                    cell.Alignment = AlignRightCenter;
            }
        }
    } catch (...) {
        // An exception while the rows are filled blanks the whole grid, headers included, instead
        // of leaving half a screen. The view is still notified and its updates are switched on
        // again below.
        m_cells->ClearCells();
    }
    m_cells->Changed();
    m_view->setUpdatesEnabled(true);
}

// An invalid colour means no tint. It is the answer for StatusNormal, for unknown codes and for
// StatusHighlight until a colour is set.
QColor MRVNFlexGrid::RowColour(int status) const
{
    switch (status) {
    case StatusOutOfSelection: return m_outOfSelection;
    case StatusCalculationError: return m_calculationError;
    case StatusUndefined: return m_undefined;
    case StatusHighlight: return m_highlight;
    default: return {};
    }
}

void MRVNFlexGrid::OnScrollValue(int)
{
    if (m_layingOut || m_scroll->maximum() == 1)
        return;
    // Drawing precedes the signal, so listeners already find the new rows in the grid.
    DrawRows();
    emit Scroll();
}

long MRVNFlexGrid::Columns() const { return std::max(0L, m_cells->Cols() - kFixedCols); }

long MRVNFlexGrid::Rows() const
{
    if (m_source)
        return m_source->Rows();
    return m_data ? m_data->Rows() : 0;
}

long MRVNFlexGrid::FixedRows() const { return kFixedRows; }

long MRVNFlexGrid::TopRow() const { return m_scroll->isEnabled() && !m_scroll->isHidden() ? m_scroll->value() : 0; }

void MRVNFlexGrid::SetTopRow(long n)
{
    // While every row fits there is nothing to scroll.
    if (m_scroll->isHidden())
        return;
    const long maximum = m_scroll->maximum();
    // With a maximum of 87, n = 1 gives position 0, n = 87 gives 86 and n = 88 or more gives 87;
    // zero and negative n also give 0. A changed value redraws the grid through OnScrollValue.
    m_scroll->setValue(int(n > maximum ? maximum : std::max(0L, n - 1)));
}

QString MRVNFlexGrid::TextMatrix(long row, long column) const
{
    // Row and column are data coordinates without the fixed ones. The source's range is checked
    // here, while the table checks its own in Cell.
    if (m_source)
        return row >= 0 && row < m_source->Rows() && column >= 0 && column < m_source->Columns()
                   ? m_source->Text(row, column)
                   : QString();
    return m_data ? m_data->Text(row, column) : QString();
}

long MRVNFlexGrid::ColWidth(long column) const { return long(m_view->columnWidth(int(column))) * kTwipsPerPixel; }

long MRVNFlexGrid::RowHeight(long row) const
{
    // Rows outside the grid report the default height, the same one the layout divides by.
    const int pixels = row >= 0 && row < m_cells->Rows() ? m_view->rowHeight(int(row)) : CellHeightPixels();
    return long(pixels) * kTwipsPerPixel;
}

void MRVNFlexGrid::SetColWidth(long column, long width)
{
    // Only whole pixels are kept: 100 twips become 6 pixels, which ColWidth reports as 90. A
    // negative width becomes 0.
    if (column >= 0 && column < m_cells->Cols())
        m_view->setColumnWidth(int(column), int(std::max(0L, width) / kTwipsPerPixel));
}

void MRVNFlexGrid::SetFixedAlignment(long column, int alignment)
{
    // The column must already exist. A new grid has two, and the count follows the headers only at
    // Refresh, so a setting for column 5 made before that is dropped.
    if (column < 0 || column >= m_cells->Cols())
        return;
    auto& fixed = m_cells->FixedAlignment;
    if (fixed.size() <= std::size_t(column))
        fixed.resize(std::size_t(column) + 1, AlignGeneral);
    fixed[std::size_t(column)] = alignment;
    m_cells->Changed();
}

long MRVNFlexGrid::GridRows() const { return m_cells->Rows(); }

long MRVNFlexGrid::GridCols() const { return m_cells->Cols(); }

QString MRVNFlexGrid::GridText(long row, long column) const
{
    return m_cells->Contains(row, column) ? m_cells->At(row, column).Text : QString();
}

QColor MRVNFlexGrid::GridBackColor(long row, long column) const
{
    return m_cells->Contains(row, column) ? m_cells->At(row, column).Back : QColor();
}

int MRVNFlexGrid::GridAlignment(long row, long column) const
{
    if (!m_cells->Contains(row, column))
        return AlignGeneral;
    const int own = m_cells->At(row, column).Alignment;
    const bool fixed = row < kFixedRows || column < kFixedCols;
    if (fixed && own == AlignGeneral && std::size_t(column) < m_cells->FixedAlignment.size())
        return m_cells->FixedAlignment[std::size_t(column)];
    return own;
}

int MRVNFlexGrid::CellHeightPixels() const { return m_view->verticalHeader()->defaultSectionSize(); }

void MRVNFlexGrid::ApplyResize()
{
    const int gridHeight = height();
    const bool scrolling = m_scroll->maximum() != 1 && !m_scroll->isHidden();
    const int barWidth = m_scroll->sizeHint().width();
    // In a widget 614 wide with a bar of 16, the view gets 598 pixels and the bar runs from 595 to
    // 611. A hidden bar takes no width.
    const int gridWidth = std::max(0, width() - (scrolling ? barWidth : 0));
    m_view->setGeometry(0, 0, gridWidth, gridHeight);
    m_scroll->setGeometry(gridWidth - kOverlapPixels, kScrollTopPixels, barWidth,
                          std::max(0, gridHeight - kOverlapPixels));
    // The bar overlaps the view's right edge, so it has to lie above it.
    m_scroll->raise();
}

void MRVNFlexGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ApplyResize();
    // A new height holds another number of rows.
    if (event->oldSize().height() != event->size().height())
        Refresh();
}

// Turns the current grid cell into a data row, moves and clamps that row, scrolls if it is out of
// sight, and turns it back into a grid cell.
bool MRVNFlexGrid::MoveByKey(int key, Qt::KeyboardModifiers modifiers)
{
    const long rows = Rows();
    if (rows <= 0 || m_cells->Cols() <= kFixedCols)
        return false;
    const QModelIndex current = m_view->currentIndex();
    const long column = current.isValid() ? std::max<long>(current.column(), kFixedCols) : kFixedCols;
    const long top = TopRow();
    // With data row 10 on top, grid row 16 is data row 10 + 16 - 1 = 25. Without a current cell,
    // or with one in the header row, movement starts from the top row shown.
    const long at = current.isValid() && current.row() >= kFixedRows ? top + current.row() - kFixedRows : top;
    const long shown = std::max(1L, m_cells->Rows() - kFixedRows);
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    long target = at;
    long targetColumn = column;
    switch (key) {
    case Qt::Key_End:
        // Without Ctrl, End and Home are left to the view.
        if (!control)
            return false;
        target = rows - 1;
        targetColumn = m_cells->Cols() - 1;
        break;
    case Qt::Key_Home:
        if (!control)
            return false;
        target = 0;
        targetColumn = kFixedCols;
        break;
    case Qt::Key_Down: target = at + 1; break;
    case Qt::Key_Up: target = at - 1; break;
    case Qt::Key_PageDown: target = at + shown; break;
    case Qt::Key_PageUp: target = at - shown; break;
    default: return false;
    }
    // Up on the first record stays there, and Page Down near the end lands on the last one.
    target = std::clamp(target, 0L, rows - 1);
    // The record goes on the grid: the rows scroll when it lies outside
    // the rows shown.
    long first = top;
    if (!m_scroll->isHidden()) {
        // Scrolls no further than needed: with top 10 and 16 rows shown, target 9 makes 9 the
        // first row, and target 26 makes it 26 - 16 + 1 = 11.
        if (target < top)
            first = target;
        else if (target >= top + shown)
            first = target - shown + 1;
        first = std::clamp(first, 0L, long(m_scroll->maximum()));
        if (first != top)
            m_scroll->setValue(int(first));
    }
    // Setting the bar has already redrawn the rows, so the top row is read anew: target 26 under
    // top 11 is grid row 26 - 11 + 1 = 16.
    const long gridRow = target - TopRow() + kFixedRows;
    // The key still counts as handled, though the current cell stays where it was.
    if (gridRow < kFixedRows || gridRow >= m_cells->Rows())
        return true;
    m_view->setCurrentIndex(m_cells->index(int(gridRow), int(targetColumn)));
    return true;
}

bool MRVNFlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The keys that move through the records reach every record of the
    // table, not only the rows the grid holds.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Shift go on to the view, whose own handling extends the selection over the
        // rows it holds.
        const bool shifted = key->modifiers().testFlag(Qt::ShiftModifier);
        if (!shifted && MoveByKey(key->key(), key->modifiers()))
            return true;
    }
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int button = controls::ButtonCode(mouse->button());
        const int shift = controls::ShiftCode(mouse->modifiers());
        // The position is relative to the viewport, while the signal counts from the view's
        // corner; 10 pixels become 150 twips. The press is not consumed, so the view still selects
        // the cell.
        const QPointF at = m_view->viewport()->mapTo(m_view, mouse->position());
        emit MouseDown(button, shift, float(at.x() * kTwipsPerPixel), float(at.y() * kTwipsPerPixel));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace controls
