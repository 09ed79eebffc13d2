#include "platform/controls/StatusBar.h"

#include "interfaces/MrvnError.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>

namespace controls {
namespace {

// A pane that gives up room when the bar has too little: it then shows the
// first words of its text that fit, followed by an ellipsis, and the whole
// text as its tooltip. Its text() stays the whole text.
class PaneLabel final : public QLabel {
public:
    explicit PaneLabel(QWidget* parent) : QLabel(parent) {}

    QString Shown() const
    {
        const QString full = text();
        const QFontMetrics metrics = fontMetrics();
        const int room = contentsRect().width() - 2 * margin() - 2 * std::max(indent(), 0);
        if (metrics.horizontalAdvance(full) <= room)
            return full;
        const QString ellipsis = QStringLiteral("\u2026");
        // The longest run of whole words that fits with the ellipsis.
        for (qsizetype at = full.lastIndexOf(QLatin1Char(' ')); at > 0; at = full.lastIndexOf(QLatin1Char(' '), at - 1)) {
            const QString words = full.left(at).trimmed();
            if (!words.isEmpty() && metrics.horizontalAdvance(words + ellipsis) <= room)
                return words + ellipsis;
        }
        return metrics.elidedText(full, Qt::ElideRight, room);
    }

    QSize minimumSizeHint() const override
    {
        const QSize whole = sizeHint();
        const QMargins frame = contentsMargins();
        const int least = fontMetrics().horizontalAdvance(QStringLiteral("Xxxxx\u2026")) + frame.left() + frame.right()
                          + 2 * margin();
        return {std::min(whole.width(), least), whole.height()};
    }

    void UpdateTip() { setToolTip(Shown() == text() ? QString() : text()); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        UpdateTip();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        style()->drawItemText(&painter, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), Shown(),
                              foregroundRole());
    }
};

} // namespace

StatusBar::StatusBar(QStatusBar* bar, QObject* parent) : QObject(parent), m_bar(bar), m_idle(new QLabel(bar))
{
    m_idle->setObjectName(QStringLiteral("IdleText"));
    m_idle->setTextFormat(Qt::PlainText);
    m_bar->addWidget(m_idle, 1);
}

bool StatusBar::Visible() const { return !m_bar->isHidden(); }

void StatusBar::SetVisible(bool visible) { m_bar->setVisible(visible); }

void StatusBar::SetIdleText(const QString& text)
{
    m_idleText = text;
    m_idle->setText(text);
}

void StatusBar::AddPane(long id)
{
    if (HasPane(id))
        return;
    Pane pane;
    pane.Label = new PaneLabel(m_bar);
    pane.Label->setObjectName(QStringLiteral("Pane%1").arg(id));
    // Run names and other texts are shown as written, never as markup.
    pane.Label->setTextFormat(Qt::PlainText);
    pane.Label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_bar->addPermanentWidget(pane.Label);
    m_panes[id] = pane;
}

const StatusBar::Pane& StatusBar::Find(long id) const
{
    auto it = m_panes.find(id);
    if (it == m_panes.end())
        throw MrvnError(9, "StatusBar", "No status bar pane with id " + std::to_string(id));
    return it->second;
}

StatusBar::Pane& StatusBar::Find(long id) { return const_cast<Pane&>(static_cast<const StatusBar*>(this)->Find(id)); }

QString StatusBar::PaneText(long id) const { return Find(id).Label->text(); }

void StatusBar::SetPaneText(long id, const QString& text)
{
    auto* label = static_cast<PaneLabel*>(Find(id).Label);
    label->setText(text);
    label->UpdateTip();
}

QString StatusBar::PaneShownText(long id) const { return static_cast<const PaneLabel*>(Find(id).Label)->Shown(); }

int StatusBar::PaneWidth(long id) const { return Find(id).Width; }

void StatusBar::SetPaneWidth(long id, int width)
{
    Pane& pane = Find(id);
    pane.Width = width;
    if (width > 0)
        pane.Label->setMinimumWidth(width);
}

void StatusBar::SetPaneStyle(long id, int style)
{
    // Style bits as the status bar's own: 0x02000000 (no borders) drops the
    // sunken frame; 0x08000000 stretches the pane.
    Pane& pane = Find(id);
    pane.Style = style;
    pane.Label->setFrameStyle((style & 0x02000000) ? QFrame::NoFrame : (QFrame::Panel | QFrame::Sunken));
}

} // namespace controls
