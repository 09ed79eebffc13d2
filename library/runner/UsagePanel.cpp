/*
 * Draws one cell per input variable with how often the best program uses it, and a scroll area
 * that shows a few rows of them. Bind sets the names and must come before SetUsage, which fits its
 * counts to them. The cell text depends on the display state and the counts, the cell width on the
 * widest text, and the rows on that width. When the cells may have been rearranged, the panel
 * emits Reshaped and the area sets its height again.
 */
#include "library/runner/UsagePanel.h"
#include "platform/automation/NumberText.h"

#include "interfaces/IDataSet.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <numeric>

namespace runner {
namespace {

constexpr int kCellHeight = UsagePanel::kCellHeight;
// Three views, each with counts or with percentages.
constexpr int kStates = 6;

} // namespace

UsagePanel::UsagePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bpUsage"));
    // As tall as its cells need at the width it is given.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets a layout ask heightForWidth, since a narrower panel needs more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(QStringLiteral("Variables used by the best program"));
}

void UsagePanel::Bind(const IDataSet* training)
{
    m_names.clear();
    if (training)
        for (int i = 0; i < training->TerminalCount(); ++i)
            m_names.push_back(training->GetLabel(i));
    // Keeps m_usage as long as m_names; the cell code checks an index against the names and then
    // uses it on both.
    m_usage.assign(m_names.size(), 0);
    updateGeometry();
    update();
    emit Reshaped();
}

void UsagePanel::SetUsage(std::span<const int> usage)
{
    // Counts past the last name are dropped, and variables without a count stay at 0.
    const std::size_t n = std::min(usage.size(), m_names.size());
    m_usage.assign(m_names.size(), 0);
    const int before = CellWidth();
    std::copy(usage.begin(), usage.begin() + static_cast<std::ptrdiff_t>(n), m_usage.begin());
    if (CellWidth() != before) {
        updateGeometry();
        emit Reshaped();
    }
}

void UsagePanel::Clear()
{
    std::fill(m_usage.begin(), m_usage.end(), 0);
    update();
}

void UsagePanel::SetDisplayState(long state)
{
    // A state outside 0 to 5 is ignored, which keeps the view, m_state / 2, between 0 and 2.
    if (state < 0 || state >= kStates)
        return;
    m_state = state;
    updateGeometry();
    update();
    emit Reshaped();
}

void UsagePanel::FromString(const QString& text)
{
    bool ok = false;
    const long state = text.trimmed().toLong(&ok);
    // A stored text that is not a whole number leaves the present state in force.
    if (ok)
        SetDisplayState(state);
}

void UsagePanel::SetBackColor(const QColor& colour)
{
    m_back = colour;
    update();
}

QString UsagePanel::CellText(int variable) const
{
    if (variable < 0 || static_cast<std::size_t>(variable) >= m_names.size())
        return {};
    // The state holds two choices: 5 is view 2 (5 / 2) with percentages (5 % 2), while 4 is the
    // same view with counts, such as "x (d3): 2".
    const long view = m_state / 2;
    const QString index = QStringLiteral("d%1").arg(variable);
    QString name = view == 0   ? m_names[variable]
                   : view == 1 ? index
                               : m_names[variable] + QStringLiteral(" (") + index + QLatin1Char(')');
    const int uses = m_usage[variable];
    if (m_state % 2 == 1) {
        const long sum = std::accumulate(m_usage.begin(), m_usage.end(), 0L);
        // One use among eight gives 12.5. Before any use is known the sum is 0, and the share is 0
        // instead of a division by zero.
        const double share = sum > 0 ? 100.0 * uses / sum : 0.0;
        return name + QStringLiteral(": ") + automation::NumberText::FormatUserDigits(share, 3) + QLatin1Char('%');
    }
    return name + QStringLiteral(": ") + QString::number(uses);
}

// One width serves all cells, so that they line up in columns: the widest text plus 10 px, at
// least 40 px. It is measured at each call, as names, counts, state and font can change it.
int UsagePanel::CellWidth() const
{
    int widest = 40;
    const QFontMetrics metrics(font());
    for (std::size_t i = 0; i < m_names.size(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(CellText(static_cast<int>(i))) + 10);
    return widest;
}

int UsagePanel::RowsAt(int width) const
{
    if (m_names.empty())
        return 0;
    // At least one cell per row, however narrow the panel, which also keeps the division below
    // valid.
    const int perLine = std::max(1, (width - 2) / CellWidth());
    // Rounds up: at a width of 202 with cells of 60 there are 3 per row, so 7 variables take (7 +
    // 2) / 3 = 3 rows.
    return (static_cast<int>(m_names.size()) + perLine - 1) / perLine;
}

// Each row is a cell and the 2 px under it, below a margin of 2 px.
int UsagePanel::heightForWidth(int width) const { return std::max(1, RowsAt(width)) * kCellHeight + 2; }

QRect UsagePanel::CellRect(int variable) const
{
    if (variable < 0 || static_cast<std::size_t>(variable) >= m_names.size())
        return {};
    const int cell = CellWidth();
    // The same sum as in RowsAt, and it must stay so, or cells would fall outside the height that
    // heightForWidth reserves.
    const int perLine = std::max(1, (width() - 2) / cell);
    // With cells of 60, 3 per row, variable 4 is in column 1 of row 1: x 62, y 22, 58 wide and 18
    // high. The 2 px taken off each side are the gaps.
    return {2 + variable % perLine * cell, 2 + variable / perLine * kCellHeight, cell - 2, kCellHeight - 2};
}

QSize UsagePanel::sizeHint() const { return {400, heightForWidth(width())}; }

void UsagePanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_back);
    if (m_names.empty())
        return;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        const QRect box = CellRect(static_cast<int>(i));
        // Only cells touching the area to be repainted are drawn, which matters when the panel is
        // scrolled.
        if (!box.intersects(event->rect()))
            continue;
        const bool used = m_usage[i] > 0;
        painter.fillRect(box, used ? QColor(0x4A, 0x86, 0xC8) : QColor(0xE4, 0xE4, 0xE4));
        painter.setPen(used ? Qt::white : Qt::darkGray);
        painter.drawText(box, Qt::AlignCenter, CellText(static_cast<int>(i)));
    }
}

void UsagePanel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    static const char* const kViews[] = {"Variable Names", "Variable Indexes", "Names and Indexes"};
    for (long view = 0; view < 3; ++view) {
        QAction* a = menu.addAction(QLatin1String(kViews[view]));
        a->setCheckable(true);
        a->setChecked(m_state / 2 == view);
        connect(a, &QAction::triggered, this, [this, view] {
            // Changes the view and keeps the percentage bit: from state 3, choosing view 2 gives 2
            // * 2 + 1 = 5. The signal follows, so it carries the new state.
            SetDisplayState(view * 2 + m_state % 2);
            emit SetMenuOptionItem(m_state);
        });
    }
    menu.addSeparator();
    QAction* share = menu.addAction(QStringLiteral("Show Percentages"));
    share->setCheckable(true);
    share->setChecked(m_state % 2 == 1);
    connect(share, &QAction::triggered, this, [this](bool on) {
        // The division drops the percentage bit and keeps the view, so state 5 switched off
        // becomes 4.
        SetDisplayState(m_state / 2 * 2 + (on ? 1 : 0));
        emit SetMenuOptionItem(m_state);
    });
    menu.exec(event->globalPos());
}

UsageArea::UsageArea(UsagePanel* panel, QWidget* parent) : QScrollArea(parent), m_panel(panel)
{
    setObjectName(QStringLiteral("vwUsage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The layout may not stretch the height, which Fit alone decides.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWidget(panel);
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(kCellHeight);
    // A whole row at a time, so that the rows in view stand whole.
    connect(bar, &QScrollBar::valueChanged, this, [bar](int value) {
        // Rounds to the nearest row: 33 becomes 40. The second term is the last whole row within
        // the bar's range, so with a maximum of 50 the result is at most 40.
        const int row = std::min((value + kCellHeight / 2) / kCellHeight * kCellHeight,
                                 bar->maximum() / kCellHeight * kCellHeight);
        // setValue calls this handler again; the value is then a whole row already, so it stops
        // there.
        if (row != value)
            bar->setValue(row);
    });
    connect(panel, &UsagePanel::Reshaped, this, &UsageArea::Fit);
    Fit();
}

void UsageArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Fitted after the resize has ended: a resize within it leaves the view
    // at the old height.
    QMetaObject::invokeMethod(this, &UsageArea::Fit, Qt::QueuedConnection);
}

void UsageArea::Fit()
{
    // The rows at the whole width, else, with the scroll bar beside them, as
    // many as the room shows: its scrolling then ends on a whole row.
    const int rows = m_panel->RowsAt(width());
    // Past kShownRows the height stays at 4 * 20 + 2 = 82 px.
    const int height =
        rows <= kShownRows ? m_panel->heightForWidth(width()) : kShownRows * kCellHeight + 2;
    // Set only when it differs, because each resize queues another Fit.
    if (height != maximumHeight() || height != minimumHeight())
        setFixedHeight(height);
}

} // namespace runner
