#pragma once
#include <QStringList>
#include <QWidget>

#include <vector>

class QLineEdit;
class QTableWidget;
class QComboBox;

namespace runner {

// A grid whose cells are edited in place through a borderless box laid over
// the current cell. Each column has an input type that filters the keys typed
// into the box and repairs its text when the box loses the focus, and a
// read-only flag. The host approves an edited text before it is written into
// the cell (BeforeCommit) and hears of it after (CommittedValue). The grid
// also sorts and clears a column and keeps a saved copy of all cell texts.
//
// Until Cols is first set, ClearColumn, Sort, FinishEditing, SaveState,
// Revert and the grid's own handling of clicks and keys raise error 1034
// "Invalid state." (source "JSGrid").
class JSGrid : public QWidget {
    Q_OBJECT

public:
    // Column input types.
    enum ColumnTypes : long {
        kAnyText = 0,         // every key, no check
        kUnsignedWhole = 1,   // digits; a negative number becomes its absolute value
        kUnsignedReal = 2,    // non-negative real; no number becomes "0"
        kReal = 3,            // real; no number becomes "0"
        kScientificWhole = 4, // whole number in scientific keys; no whole number becomes "0"
    };
    static constexpr long kInvalidState = 1034;

    explicit JSGrid(QWidget* parent = nullptr);

    void SetGridEnabled(bool enabled);
    int ColAlignment(long column) const;
    void SetColAlignment(long column, int alignment);
    long Cols() const;
    void SetCols(long cols);
    long ColWidth(long column) const;
    void SetColWidth(long column, long twips);
    long Rows() const;
    void SetRows(long rows);
    QString Text() const;
    void SetText(const QString& text);
    QString TextMatrix(long row, long column) const;
    void SetTextMatrix(long row, long column, const QString& text);
    long Row() const;
    void SetRow(long row);
    long col() const;
    long ColumnType(long column) const;
    void SetColumnType(long column, long type);
    bool ColumnReadOnly(long column) const;
    void SetColumnReadOnly(long column, bool readOnly);
    long FixedCols() const;
    void SetFixedCols(long cols);
    long FixedRows() const;
    // The editor box while a cell is edited, otherwise null.
    QLineEdit* ActiveCell() const;

    void ClearColumn(long column, bool skipFixedRows);
    void Sort(long column, bool includeFixedRows);
    void FinishEditing();
    void SaveState();
    void Revert();
    void GridEdit(int& keyAscii);

    // The parts, for the host's layout and for tests.
    QTableWidget* Grid() const { return m_grid; }
    QLineEdit* EditorBox() const { return m_box; }

signals:
    void Click();
    void DblClick();
    void KeyPress(int& keyAscii);
    void LeaveCell();
    void SelChange();
    void BeforeCommit(QString& newValue, bool& approved);
    void CommittedValue(QString& newValue, long column, long row);
    void MouseDown(int& button, int& shift, float& x, float& y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CheckConfigured() const;
    void OnGridClick();
    void OnGridKey(int keyAscii);
    // The box's text written into the cell as the grid takes the focus back.
    void CommitFromBox();
    // The grid leaves its cell: offered to the host, then LeaveCell.
    void OnLeaveCell();
    void HideBox();
    void CheckBoxText();
    bool BoxShown() const;
    bool Editable(long column) const;
    bool KeyAllowed(long column, QChar key) const;
    void MoveRow(int row, int column, int step);
    void EnsureItem(long row, long column);

    QTableWidget* m_grid = nullptr;
    QLineEdit* m_box = nullptr;
    QComboBox* m_sort = nullptr;
    std::vector<long> m_types;
    std::vector<bool> m_readOnly;
    bool m_configured = false;
    int m_suppress = 0;
    long m_fixedRows = 1;
    long m_editRow = -1, m_editColumn = -1;
    std::vector<QStringList> m_saved;
    bool m_hasSaved = false;
};

} // namespace runner
