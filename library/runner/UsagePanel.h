#pragma once
#include <QScrollArea>
#include <QWidget>

#include <span>
#include <vector>

class IConfiguration;
class IDataSet;

namespace runner {

// The variable-usage panel of the run panel: one cell per input variable of
// the training data with the number of times the best program uses it. Its
// display state is a view (0 names, 1 indexes "d0", "d1", ..., 2 both) times
// two plus 1 when the uses are shown as a share of all literals. The state is
// stored with the run as the panel's text.
class UsagePanel final : public QWidget {
    Q_OBJECT
public:
    explicit UsagePanel(QWidget* parent = nullptr);

    // The variables of the training data; clears the uses.
    void Bind(const IDataSet* training);
    void SetUsage(std::span<const int> usage);
    void Clear();
    void Redraw() { update(); }
    const std::vector<int>& Usage() const { return m_usage; }

    long DisplayState() const { return m_state; }
    void SetDisplayState(long state);
    // The text of one cell as shown ("x3: 2", "d3: 12.5%").
    QString CellText(int variable) const;
    // The rows of cells at a width, and where one cell stands in the panel
    // laid out at its present width (empty for no such variable).
    int RowsAt(int width) const;
    QRect CellRect(int variable) const;
    static constexpr int kCellHeight = 20;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The stored form: the display state.
    QString ToString() const { return QString::number(m_state); }
    void FromString(const QString& text);

    QColor BackColor() const { return m_back; }
    void SetBackColor(const QColor& colour);

signals:
    // The user chose a display in the panel's own menu.
    void SetMenuOptionItem(long state);
    // The cells changed in number or width: the rows may have changed.
    void Reshaped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QSize sizeHint() const override;

private:
    int CellWidth() const;

    std::vector<QString> m_names;
    std::vector<int> m_usage;
    long m_state = 0;
    QColor m_back = QColor(255, 251, 242);
};

// The room of the usage panel in the run panel: as tall as the panel's rows
// at its width up to kShownRows rows; past that the rows scroll down, a
// whole row at a time, so that no row stands cut at its foot.
class UsageArea final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kShownRows = 4;
    explicit UsageArea(UsagePanel* panel, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();

    UsagePanel* m_panel;
};

} // namespace runner
