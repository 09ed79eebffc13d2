#include "library/foundation/WaitProgress.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace foundation {

WaitProgress::WaitProgress(QLabel* label, QProgressBar* bar) : m_label(label), m_bar(bar) { ApplyBar(); }

void WaitProgress::SetMin(long value)
{
    m_min = value;
    if (m_value < m_min)
        m_value = m_min;
    ApplyBar();
}

void WaitProgress::SetMax(long value)
{
    m_max = value;
    if (m_value > m_max)
        m_value = m_max;
    ApplyBar();
}

bool WaitProgress::TrySetValue(long value)
{
    if (value < m_min || value > m_max)
        return false;
    m_value = value;
    ApplyBar();
    return true;
}

void WaitProgress::ShowFinishing()
{
    SetLabel(QStringLiteral("Finishing..."));
    m_displayMode = FinishingDisplay;
    ApplyBar();
}

void WaitProgress::Finished()
{
    m_displayMode = NormalDisplay;
    ApplyBar();
}

void WaitProgress::Reset()
{
    m_value = m_min;
    m_displayMode = NormalDisplay;
    ApplyBar();
}

void WaitProgress::SetLabel(const QString& text)
{
    // Repainted at once: the loop that feeds the dialog may not return to
    // the event loop for a while.
    m_label->setText(text);
    m_label->repaint();
}

QString WaitProgress::LabelText() const { return m_label->text(); }

void WaitProgress::ApplyBar()
{
    if (m_displayMode == FinishingDisplay) {
        m_bar->setRange(0, 0);
        return;
    }
    m_bar->setRange(static_cast<int>(m_min), static_cast<int>(std::max(m_min, m_max)));
    const int before = m_bar->value();
    m_bar->setValue(static_cast<int>(m_value));
    // The bar repaints itself only once its fill has grown by a whole chunk
    // of the style (nine pixels): a long step's bar would stand for seconds
    // between two of them. Every change is drawn.
    if (m_bar->value() != before)
        m_bar->update();
}

} // namespace foundation
