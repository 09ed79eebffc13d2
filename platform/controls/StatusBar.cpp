#include "platform/controls/StatusBar.h"

#include "interfaces/MrvnError.h"

#include <QLabel>
#include <QStatusBar>

namespace controls {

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
    pane.Label = new QLabel(m_bar);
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

void StatusBar::SetPaneText(long id, const QString& text) { Find(id).Label->setText(text); }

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
