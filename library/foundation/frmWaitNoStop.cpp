#include "library/foundation/frmWaitNoStop.h"

#include "library/foundation/UserPromptLib.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace foundation {

namespace {
constexpr int TwipsToPixels(int twips) { return twips / 15; }
void LetEventsRun() { QCoreApplication::processEvents(); }
} // namespace

frmWaitNoStop::frmWaitNoStop(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_lblMessage(new QLabel(QStringLiteral("Opening run. Please wait..."), this))
    , m_lblValue(new QLabel(this))
    , m_xpBar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmWaitNoStop"));
    setModal(false);
    setFixedSize(TwipsToPixels(4125), TwipsToPixels(1545));
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblMessage->setAlignment(Qt::AlignCenter);
    m_lblValue->setObjectName(QStringLiteral("lblValue"));
    m_lblValue->setAlignment(Qt::AlignCenter);
    m_xpBar->setObjectName(QStringLiteral("xpBar"));
    m_xpBar->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblMessage);
    layout->addWidget(m_lblValue);
    layout->addWidget(m_xpBar);

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(UserPromptLib::GetAppTitle());
    ApplyBar();
    LetEventsRun();
}

frmWaitNoStop::~frmWaitNoStop()
{
    QGuiApplication::restoreOverrideCursor();
}

void frmWaitNoStop::SetMessage(const QString& text)
{
    m_lblMessage->setText(text);
    m_lblMessage->repaint();
}

QString frmWaitNoStop::MessageText() const
{
    return m_lblMessage->text();
}

QString frmWaitNoStop::LabelText() const
{
    return m_lblValue->text();
}

void frmWaitNoStop::SetMinValue(long value)
{
    m_min = value;
    if (m_value < m_min)
        m_value = m_min;
    ApplyBar();
}

bool frmWaitNoStop::Continue(long pRecord, const QString& pMessage)
{
    if (pRecord > m_max) {
        SetLabel(QStringLiteral("Finishing..."));
        m_displayMode = FinishingDisplay;
        ApplyBar();
        LetEventsRun();
    } else if (pRecord < m_min) {
        SetLabel(pMessage);
    } else {
        m_value = pRecord;
        ApplyBar();
        SetLabel(pMessage.isEmpty() ? QString() : pMessage + QString::number(pRecord));
    }
    LetEventsRun();
    return true;
}

void frmWaitNoStop::Finished()
{
    m_displayMode = NormalDisplay;
    ApplyBar();
}

void frmWaitNoStop::Reset()
{
    m_value = m_min;
    m_displayMode = NormalDisplay;
    ApplyBar();
}

void frmWaitNoStop::SetMaxValue(long pMaxValue)
{
    m_max = pMaxValue;
    if (m_value > m_max)
        m_value = m_max;
    ApplyBar();
}

void frmWaitNoStop::SetLabel(const QString& text)
{
    m_lblValue->setText(text);
    m_lblValue->repaint();
}

void frmWaitNoStop::ApplyBar()
{
    if (m_displayMode == FinishingDisplay) {
        m_xpBar->setRange(0, 0);
        return;
    }
    m_xpBar->setRange(static_cast<int>(m_min), static_cast<int>(std::max(m_min, m_max)));
    m_xpBar->setValue(static_cast<int>(m_value));
}

} // namespace foundation
