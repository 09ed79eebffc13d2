/*
 * Wraps a table widget and a line edit, laid over the current cell, into a grid edited in place.
 * eventFilter turns left presses and printable keys into OnGridClick and OnGridKey, which open the
 * box through GridEdit; m_editRow and m_editColumn name the edited cell until HideBox resets them
 * to -1. The text goes back through CommitFromBox (focus returns, Enter, up, down, a click) or
 * through OnLeaveCell (the current cell changes, FinishEditing). SetCols must come before editing,
 * sorting or saving, because it sets the flag CheckConfigured tests.
 */
#include "JSGrid.h"
#include "platform/automation/NumberText.h"
#include "platform/controls/MouseCodes.h"

#include "interfaces/MrvnError.h"
#include "library/foundation/NumericValidationHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QTableWidget>

#include <algorithm>

namespace runner {

using foundation::NumericValidationHelpers;

namespace {

constexpr const char* kSource = "JSGrid";
constexpr int kTwipsPerPixel = 15;
// Integer division: 65 / 15 gives 4 whole pixels, so the strip left free is 60 twips wide.
constexpr int kMargin = 65 / kTwipsPerPixel; // the grid leaves 65 twips free
// GridEdit compares with >, so "1" (49) starts the box with that character, while "0" (48), "-"
// (45), "." (46) and a plain click (0) open it on the present text.
constexpr int kKeyZero = 48;                 // "0": keys up to it open the box on the cell's text
constexpr int kKeyEscape = 27, kKeyEnter = 13, kKeyUp = 38, kKeyDown = 40;

// Counts nested suppression of the events Click, DblClick, KeyPress,
// LeaveCell and SelChange.
class Suppress {
public:
    explicit Suppress(int& counter) : m_counter(counter) { ++m_counter; }
    ~Suppress() { --m_counter; }
    Suppress(const Suppress&) = delete;
    Suppress& operator=(const Suppress&) = delete;

private:
    int& m_counter;
};

int KeyCodeOf(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyEnter;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Down: return kKeyDown;
    default: return 0;
    }
}

} // namespace

JSGrid::JSGrid(QWidget* parent) : QWidget(parent)
{
    Suppress quiet(m_suppress);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("flxGrid"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Key and focus events arrive at the table, mouse presses at its viewport, so both need the
    // filter.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);

    // As a child of the viewport the box shares its coordinates, so GridEdit can place it with
    // visualRect unchanged.
    m_box = new QLineEdit(m_grid->viewport());
    m_box->setObjectName(QStringLiteral("txtGrid"));
    m_box->setFrame(false);
    m_box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_box->setFont(m_grid->font());
    m_box->hide();
    m_box->installEventFilter(this);

    m_sort = new QComboBox(this);
    m_sort->setObjectName(QStringLiteral("cmbSort"));
    m_sort->hide();

    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int, int, int previousRow, int previousColumn) {
        // A previous index of -1 means no cell was current, so there is none to leave. Otherwise
        // OnLeaveCell runs even under suppression, because an open edit must still be closed.
        if (previousRow < 0 || previousColumn < 0)
            return;
        OnLeaveCell();
    });
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] {
        if (m_suppress == 0)
            emit SelChange();
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        if (m_suppress == 0)
            emit DblClick();
    });
}

// ----------------------------------------------------------------- properties

void JSGrid::SetGridEnabled(bool enabled)
{
    m_grid->setEnabled(enabled);
    m_box->setEnabled(enabled);
}

int JSGrid::ColAlignment(long column) const
{
    return m_grid->property(QStringLiteral("align%1").arg(column).toLatin1()).toInt();
}

void JSGrid::SetColAlignment(long column, int alignment)
{
    m_grid->setProperty(QStringLiteral("align%1").arg(column).toLatin1(), alignment);
    // Flex-grid alignments: 1-3 left, 4-6 centre, 7-9 right.
    const Qt::Alignment horizontal = alignment >= 7   ? Qt::AlignRight
                                     : alignment >= 4 ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        EnsureItem(r, column);
        m_grid->item(r, static_cast<int>(column))->setTextAlignment(horizontal | Qt::AlignVCenter);
    }
}

long JSGrid::Cols() const { return m_grid->columnCount(); }

// Keeps the type and read-only lists as long as the column count, so the setters' range checks
// match the grid. Old entries survive, new columns start as kAnyText and not read-only, and a
// negative count becomes 0.
void JSGrid::SetCols(long cols)
{
    m_grid->setColumnCount(static_cast<int>(std::max(0L, cols)));
    m_types.resize(static_cast<std::size_t>(std::max(0L, cols)), kAnyText);
    m_readOnly.resize(static_cast<std::size_t>(std::max(0L, cols)), false);
    m_configured = true;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        for (int c = 0; c < m_grid->columnCount(); ++c)
            EnsureItem(r, c);
}

// Widths are held in whole pixels, so a width set in twips can come back smaller: 100 becomes 6
// pixels and reads as 90.
long JSGrid::ColWidth(long column) const { return m_grid->columnWidth(static_cast<int>(column)) * kTwipsPerPixel; }
void JSGrid::SetColWidth(long column, long twips)
{
    m_grid->setColumnWidth(static_cast<int>(column), static_cast<int>(twips / kTwipsPerPixel));
}

long JSGrid::Rows() const { return m_grid->rowCount(); }

void JSGrid::SetRows(long rows)
{
    // Removing rows can move the current cell; suppression keeps LeaveCell and SelChange from
    // reaching the host for it.
    Suppress quiet(m_suppress);
    m_grid->setRowCount(static_cast<int>(std::max(0L, rows)));
    for (int r = 0; r < m_grid->rowCount(); ++r)
        for (int c = 0; c < m_grid->columnCount(); ++c)
            EnsureItem(r, c);
}

QString JSGrid::Text() const
{
    const auto* item = m_grid->currentItem();
    return item ? item->text() : QString();
}

void JSGrid::SetText(const QString& text)
{
    Suppress quiet(m_suppress);
    if (m_grid->currentRow() >= 0 && m_grid->currentColumn() >= 0)
        SetTextMatrix(m_grid->currentRow(), m_grid->currentColumn(), text);
}

QString JSGrid::TextMatrix(long row, long column) const
{
    const auto* item = m_grid->item(static_cast<int>(row), static_cast<int>(column));
    if (row < 0 || column < 0 || row >= Rows() || column >= Cols())
        throw MrvnError(381, kSource, "Subscript out of range");
    return item ? item->text() : QString();
}

void JSGrid::SetTextMatrix(long row, long column, const QString& text)
{
    if (row < 0 || column < 0 || row >= Rows() || column >= Cols())
        throw MrvnError(381, kSource, "Subscript out of range");
    EnsureItem(row, column);
    m_grid->item(static_cast<int>(row), static_cast<int>(column))->setText(text);
}

long JSGrid::Row() const { return m_grid->currentRow(); }

// Keeps the current column, or takes column 0 when no cell is current. If the cell changes, an
// open edit is still finished by OnLeaveCell, though LeaveCell itself is held back.
void JSGrid::SetRow(long row)
{
    Suppress quiet(m_suppress);
    m_grid->setCurrentCell(static_cast<int>(row), std::max(0, m_grid->currentColumn()));
}

long JSGrid::col() const { return m_grid->currentColumn(); }

long JSGrid::ColumnType(long column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < m_types.size() ? m_types[static_cast<std::size_t>(column)]
                                                                            : kAnyText;
}

void JSGrid::SetColumnType(long column, long type)
{
    if (column < 0 || static_cast<std::size_t>(column) >= m_types.size())
        throw MrvnError(9, kSource, "Subscript out of range");
    m_types[static_cast<std::size_t>(column)] = type;
}

bool JSGrid::ColumnReadOnly(long column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < m_readOnly.size()
           && m_readOnly[static_cast<std::size_t>(column)];
}

void JSGrid::SetColumnReadOnly(long column, bool readOnly)
{
    if (column < 0 || static_cast<std::size_t>(column) >= m_readOnly.size())
        throw MrvnError(9, kSource, "Subscript out of range");
    m_readOnly[static_cast<std::size_t>(column)] = readOnly;
}

long JSGrid::FixedCols() const { return m_grid->property("fixedCols").toInt(); }

void JSGrid::SetFixedCols(long cols)
{
    m_grid->setProperty("fixedCols", static_cast<int>(cols));
    // Setting the same row count again makes EnsureItem mark each cell anew as fixed or free.
    SetRows(Rows());
}

long JSGrid::FixedRows() const { return m_fixedRows; }

QLineEdit* JSGrid::ActiveCell() const { return BoxShown() ? m_box : nullptr; }

// ------------------------------------------------------------------- methods

void JSGrid::CheckConfigured() const
{
    if (!m_configured)
        throw MrvnError(kInvalidState, kSource, "Invalid state.");
}

void JSGrid::ClearColumn(long column, bool skipFixedRows)
{
    CheckConfigured();
    for (long r = skipFixedRows ? m_fixedRows : 0; r < Rows(); ++r)
        SetTextMatrix(r, column, QString());
}

// Collects the texts that are not empty, orders them, clears the column and writes them back from
// the top, so blanks end up at the bottom. Below the fixed row, "pear", "", "Apple" becomes
// "Apple", "pear", "". Only this column moves; the other cells of a row stay where they are.
void JSGrid::Sort(long column, bool includeFixedRows)
{
    CheckConfigured();
    const long first = includeFixedRows ? 0 : m_fixedRows;
    QStringList texts;
    for (long r = first; r < Rows(); ++r) {
        const QString text = TextMatrix(r, column);
        if (!text.isEmpty())
            texts << text;
    }
    // As a sorted list box orders its entries: as text, ignoring case, by
    // the user's locale.
    const QLocale locale;
    std::stable_sort(texts.begin(), texts.end(), [&locale](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
    m_sort->clear();
    m_sort->addItems(texts);
    // The old texts must go after they are collected and before the write, since fewer texts than
    // rows may come back.
    ClearColumn(column, !includeFixedRows);
    long r = first;
    for (int i = 0; i < m_sort->count() && r < Rows(); ++i, ++r) {
        if (m_sort->itemText(i).isEmpty())
            break;
        SetTextMatrix(r, column, m_sort->itemText(i));
    }
}

// Closes an open edit as if its cell had been left, so the host may refuse or change the text.
// Queued events run before the return, so handlers may have changed the grid by then.
void JSGrid::FinishEditing()
{
    CheckConfigured();
    OnLeaveCell();
    QCoreApplication::processEvents();
}

void JSGrid::SaveState()
{
    FinishEditing();
    m_saved.assign(static_cast<std::size_t>(Rows()), QStringList());
    for (long r = 0; r < Rows(); ++r)
        for (long c = 0; c < Cols(); ++c)
            m_saved[static_cast<std::size_t>(r)] << TextMatrix(r, c);
    m_hasSaved = true;
}

// Writes back the part that both the copy and the present grid have: with 5 rows saved and 3 left,
// rows 0 to 2 are restored. Without a copy only the open edit is finished.
void JSGrid::Revert()
{
    FinishEditing();
    if (!m_hasSaved)
        return;
    for (long r = 0; r < Rows() && static_cast<std::size_t>(r) < m_saved.size(); ++r) {
        const QStringList& row = m_saved[static_cast<std::size_t>(r)];
        for (long c = 0; c < Cols() && c < row.size(); ++c)
            SetTextMatrix(r, c, row[static_cast<int>(c)]);
    }
}

// Opens the box over the current cell without asking whether it is editable; OnGridClick and
// OnGridKey check that beforehand. A negative key counts by its absolute value, so -65 starts the
// box with "A".
void JSGrid::GridEdit(int& keyAscii)
{
    Suppress quiet(m_suppress);
    const int row = m_grid->currentRow(), column = m_grid->currentColumn();
    if (row < 0 || column < 0)
        return;
    if (keyAscii > kKeyZero || keyAscii < 0)
        m_box->setText(QString(QChar(static_cast<char16_t>(keyAscii < 0 ? -keyAscii : keyAscii))));
    else
        m_box->setText(TextMatrix(row, column));
    const QRect cell = m_grid->visualRect(m_grid->model()->index(row, column));
    m_box->setGeometry(cell);
    m_editRow = row;
    m_editColumn = column;
    m_box->show();
    m_box->raise();
    m_box->setFocus(Qt::OtherFocusReason);
    // The cursor goes behind the text with nothing selected, so the next key adds to it instead of
    // replacing it.
    m_box->end(false);
}

// ------------------------------------------------------------- edit handling

bool JSGrid::BoxShown() const { return !m_box->isHidden(); }

bool JSGrid::Editable(long column) const { return column >= FixedCols() && !ColumnReadOnly(column); }

bool JSGrid::KeyAllowed(long column, QChar key) const
{
    const auto code = static_cast<std::uint16_t>(key.unicode());
    switch (ColumnType(column)) {
    case kUnsignedWhole: return NumericValidationHelpers::FilterDigitKey(code) != 0;
    case kUnsignedReal: return NumericValidationHelpers::FilterPositiveRealKey(code) != 0;
    case kReal: return NumericValidationHelpers::FilterRealKey(code) != 0;
    case kScientificWhole: return NumericValidationHelpers::FilterScientificKey(code) != 0;
    default: return true;
    }
}

// Repairs the box's text by the column's type, on loss of focus and again before CommitFromBox
// writes it. In a kUnsignedWhole column "-12" becomes "12", while text that does not parse as a
// whole number is left as it stands, unless it is empty.
void JSGrid::CheckBoxText()
{
    if (m_editColumn < 0)
        return;
    QString text = m_box->text();
    const long type = ColumnType(m_editColumn);
    switch (type) {
    case kUnsignedWhole: {
        bool ok = false;
        const qlonglong v = QLocale().toLongLong(text.trimmed(), &ok);
        if (ok && v < 0)
            text = automation::NumberText::FormatCount(-v);
        break;
    }
    case kUnsignedReal: NumericValidationHelpers::ValidateNonNegativeText(text, 0); break;
    case kReal: NumericValidationHelpers::ValidateDoubleText(text, 0); break;
    case kScientificWhole: NumericValidationHelpers::ValidateLongText(text, 0); break;
    default: break;
    }
    if (type != kAnyText && text.isEmpty())
        text = QStringLiteral("0");
    // setText moves the cursor and clears the undo history, so it is called only when the text has
    // changed.
    if (text != m_box->text())
        m_box->setText(text);
}

void JSGrid::HideBox()
{
    m_box->hide();
    m_editRow = m_editColumn = -1;
}

// Writes the repaired text straight into the cell and then tells the host through CommittedValue;
// BeforeCommit is emitted in OnLeaveCell. Since the box is hidden afterwards, a following change
// of the current cell finds no edit to commit a second time.
void JSGrid::CommitFromBox()
{
    if (!BoxShown() || m_editRow < 0 || !Editable(m_editColumn))
        return;
    CheckBoxText();
    const long row = m_editRow, column = m_editColumn;
    SetTextMatrix(row, column, m_box->text());
    HideBox();
    QString value = TextMatrix(row, column);
    emit CommittedValue(value, column, row);
}

// An empty grid returns before CheckConfigured, so a grid not yet set up raises no error from
// here. A box over a column that has become read-only is closed without writing.
void JSGrid::OnLeaveCell()
{
    if (Rows() == 0 || Cols() == 0)
        return;
    CheckConfigured();
    if (BoxShown() && m_editRow >= 0 && Editable(m_editColumn)) {
        const long row = m_editRow, column = m_editColumn;
        QString value = m_box->text();
        bool approved = true;
        // Both arguments go by reference: the host may replace the text or clear approved. With no
        // listener approved stays true and the text is written.
        emit BeforeCommit(value, approved);
        HideBox();
        if (approved) {
            SetTextMatrix(row, column, value);
            QString committed = TextMatrix(row, column);
            emit CommittedValue(committed, column, row);
        }
    } else if (BoxShown()) {
        HideBox();
    }
    if (m_suppress == 0)
        emit LeaveCell();
}

// The box is opened before Click is emitted, so a handler already finds ActiveCell set. Key 0
// makes GridEdit show the cell's present text.
void JSGrid::OnGridClick()
{
    CheckConfigured();
    if (!Editable(m_grid->currentColumn()) || m_grid->currentRow() < m_fixedRows)
        return;
    int key = 0;
    GridEdit(key);
    if (m_suppress == 0)
        emit Click();
}

void JSGrid::OnGridKey(int keyAscii)
{
    CheckConfigured();
    if (!Editable(m_grid->currentColumn()) || m_grid->currentRow() < m_fixedRows)
        return;
    // The host gets the key by reference and can change it, or set it to 0 so that no box opens.
    if (m_suppress == 0)
        emit KeyPress(keyAscii);
    if (keyAscii != 0)
        GridEdit(keyAscii);
}

void JSGrid::MoveRow(int row, int column, int step)
{
    // One row on from the edited cell, but never past the last row or above
    // the first editable one.
    int target = row + step;
    // With 5 rows, a step down from row 4 gives 5 and stays on 4; with one fixed row, a step up
    // from row 1 stays on 1.
    if ((step > 0 && target >= m_grid->rowCount()) || (step < 0 && row <= m_fixedRows))
        target = row;
    if (m_grid->currentRow() != target || m_grid->currentColumn() != column)
        m_grid->setCurrentCell(target, column);
}

// Creates a missing item, which the table then owns, and sets flags and background again on an
// existing one. Fixed cells stay enabled but cannot be selected. An index outside the table is
// ignored.
void JSGrid::EnsureItem(long row, long column)
{
    if (row < 0 || column < 0 || row >= m_grid->rowCount() || column >= m_grid->columnCount())
        return;
    auto* item = m_grid->item(static_cast<int>(row), static_cast<int>(column));
    if (!item) {
        item = new QTableWidgetItem();
        m_grid->setItem(static_cast<int>(row), static_cast<int>(column), item);
    }
    const bool fixed = row < m_fixedRows || column < FixedCols();
    item->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setBackground(fixed ? palette().button() : palette().base());
}

bool JSGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Handlers can raise errors through here, and an exception must not pass into Qt's event loop.
    try {
        if (watched == m_box) {
            if (event->type() == QEvent::KeyPress) {
                auto* key = static_cast<QKeyEvent*>(event);
                const int code = KeyCodeOf(key);
                if (code == kKeyEscape) {
                    // Hidden before the grid gets the focus, because the FocusIn branch below
                    // commits a box that is still shown. The cell keeps its text.
                    HideBox();
                    m_box->clear();
                    m_grid->setFocus(Qt::OtherFocusReason);
                    return true;
                }
                if (code == kKeyEnter || code == kKeyDown || code == kKeyUp) {
                    CheckConfigured();
                    // Taken before the commit and processEvents, since handlers run by them may
                    // move the current cell; the step then starts from the row noted here.
                    const int row = m_grid->currentRow(), column = m_grid->currentColumn();
                    CommitFromBox();
                    m_grid->setFocus(Qt::OtherFocusReason);
                    QCoreApplication::processEvents();
                    MoveRow(row, column, code == kKeyUp ? -1 : 1);
                    return true;
                }
                // Only printable characters without Ctrl or Alt are filtered, so Backspace and
                // shortcuts such as Ctrl+C pass. Returning true drops the key.
                if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !key->text().isEmpty()
                    && key->text().at(0).isPrint() && !KeyAllowed(m_editColumn, key->text().at(0)))
                    return true;
            } else if (event->type() == QEvent::FocusOut) {
                if (BoxShown())
                    CheckBoxText();
            }
            return QWidget::eventFilter(watched, event);
        }
        if (watched == m_grid) {
            if (event->type() == QEvent::FocusIn && BoxShown()) {
                CommitFromBox();
            } else if (event->type() == QEvent::KeyPress) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (!key->text().isEmpty() && key->text().at(0).isPrint()
                    && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                    OnGridKey(key->text().at(0).unicode());
                    return true;
                }
            }
            return QWidget::eventFilter(watched, event);
        }
        if (watched == m_grid->viewport()) {
            if (event->type() == QEvent::MouseButtonPress) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                int button = controls::ButtonCode(mouse->button());
                int shift = controls::ShiftCode(mouse->modifiers());
                float x = static_cast<float>(mouse->position().x() * kTwipsPerPixel);
                float y = static_cast<float>(mouse->position().y() * kTwipsPerPixel);
                emit MouseDown(button, shift, x, y);
                if (mouse->button() != Qt::LeftButton)
                    return true;
                const QModelIndex index = m_grid->indexAt(mouse->position().toPoint());
                if (!index.isValid())
                    return true;
                // Committed before the current cell moves; OnLeaveCell then finds no box and only
                // emits LeaveCell.
                if (BoxShown())
                    CommitFromBox();
                if (index.row() >= m_fixedRows && index.column() >= FixedCols())
                    m_grid->setCurrentCell(index.row(), index.column());
                OnGridClick();
                return true;
            }
        }
    } catch (const std::exception&) {
        // The user's action cannot go on before the grid is set up.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void JSGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Clamped at 0, as a widget narrower than 4 pixels would give a negative size.
    m_grid->setGeometry(0, 0, std::max(0, width() - kMargin), std::max(0, height() - kMargin));
}

} // namespace runner
