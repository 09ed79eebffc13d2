#include "library/runner/UsagePanel.h"
#include "platform/automation/NumberText.h"

#include "interfaces/IDataSet.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>

#include <numeric>

namespace runner {
namespace {

constexpr int kCellHeight = 20;
constexpr int kStates = 6;

} // namespace

UsagePanel::UsagePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bpUsage"));
    // As tall as its cells need at its width, no taller.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Variables used by the best program"));
}

void UsagePanel::Bind(const IDataSet* training)
{
    m_names.clear();
    if (training)
        for (int i = 0; i < training->TerminalCount(); ++i)
            m_names.push_back(training->GetLabel(i));
    m_usage.assign(m_names.size(), 0);
    updateGeometry();
    update();
}

void UsagePanel::SetUsage(std::span<const int> usage)
{
    const std::size_t n = std::min(usage.size(), m_names.size());
    m_usage.assign(m_names.size(), 0);
    std::copy(usage.begin(), usage.begin() + static_cast<std::ptrdiff_t>(n), m_usage.begin());
    if (std::max(kCellHeight + 4, NeededHeight()) != height())
        updateGeometry();
}

void UsagePanel::Clear()
{
    std::fill(m_usage.begin(), m_usage.end(), 0);
    update();
}

void UsagePanel::SetDisplayState(long state)
{
    if (state < 0 || state >= kStates)
        return;
    m_state = state;
    updateGeometry();
    update();
}

void UsagePanel::FromString(const QString& text)
{
    bool ok = false;
    const long state = text.trimmed().toLong(&ok);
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
    const long view = m_state / 2;
    const QString index = QStringLiteral("d%1").arg(variable);
    QString name = view == 0   ? m_names[variable]
                   : view == 1 ? index
                               : m_names[variable] + QStringLiteral(" (") + index + QLatin1Char(')');
    const int uses = m_usage[variable];
    if (m_state % 2 == 1) {
        const long sum = std::accumulate(m_usage.begin(), m_usage.end(), 0L);
        const double share = sum > 0 ? 100.0 * uses / sum : 0.0;
        return name + QStringLiteral(": ") + automation::NumberText::FormatUserDigits(share, 3) + QLatin1Char('%');
    }
    return name + QStringLiteral(": ") + QString::number(uses);
}

int UsagePanel::CellWidth() const
{
    int widest = 40;
    const QFontMetrics metrics(font());
    for (std::size_t i = 0; i < m_names.size(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(CellText(static_cast<int>(i))) + 10);
    return widest;
}

int UsagePanel::NeededHeight() const
{
    if (m_names.empty())
        return 0;
    const int perLine = std::max(1, width() / CellWidth());
    const int lines = (static_cast<int>(m_names.size()) + perLine - 1) / perLine;
    return lines * kCellHeight + 4;
}

QSize UsagePanel::sizeHint() const { return {400, std::max(kCellHeight + 4, NeededHeight())}; }

void UsagePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int needed = std::max(kCellHeight + 4, NeededHeight());
    if (needed != height())
        updateGeometry();
}

void UsagePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_back);
    if (m_names.empty())
        return;
    const int cell = CellWidth();
    const int perLine = std::max(1, width() / cell);
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        const QRect box(2 + static_cast<int>(i % perLine) * cell, 2 + static_cast<int>(i / perLine) * kCellHeight,
                        cell - 2, kCellHeight - 2);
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
            SetDisplayState(view * 2 + m_state % 2);
            emit SetMenuOptionItem(m_state);
        });
    }
    menu.addSeparator();
    QAction* share = menu.addAction(QStringLiteral("Show Percentages"));
    share->setCheckable(true);
    share->setChecked(m_state % 2 == 1);
    connect(share, &QAction::triggered, this, [this](bool on) {
        SetDisplayState(m_state / 2 * 2 + (on ? 1 : 0));
        emit SetMenuOptionItem(m_state);
    });
    menu.exec(event->globalPos());
}

} // namespace runner
