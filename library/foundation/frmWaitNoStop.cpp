/*
 * Shows the progress of work that cannot be broken off: Continue returns true whatever happens,
 * and the dialog ignores reject. m_progress keeps the range and drives the number label and the
 * bar, while the message label above them is set apart through SetMessage. The wait pointer is
 * tied to the object's lifetime, so the dialog must be destroyed, not just hidden, to get the
 * normal pointer back.
 */
#include "library/foundation/frmWaitNoStop.h"

#include "library/foundation/UserPromptLib.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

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
    , m_progress(m_lblValue, m_xpBar)
{
    setObjectName(QStringLiteral("frmWaitNoStop"));
    setModal(false);
    // 275 by 103 pixels, from 4125 / 15 and 1545 / 15.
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

    // Qt keeps override cursors on a stack; the destructor takes this one off again, so the two
    // calls must stay paired.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(UserPromptLib::GetAppTitle());
    LetEventsRun();
}

frmWaitNoStop::~frmWaitNoStop() { QGuiApplication::restoreOverrideCursor(); }

void frmWaitNoStop::SetMessage(const QString& text)
{
    m_lblMessage->setText(text);
    m_lblMessage->repaint();
}

QString frmWaitNoStop::MessageText() const { return m_lblMessage->text(); }

void frmWaitNoStop::SetMinValue(long value) { m_progress.SetMin(value); }

bool frmWaitNoStop::Continue(long pRecord, const QString& pMessage)
{
    // For a range of 1 to 100 and the message "Record ": 101 shows the finishing display, 0 shows
    // the message without a number and leaves the bar, and 40 moves the bar and reads "Record 40".
    // An empty message clears the label.
    if (pRecord > m_progress.Max()) {
        m_progress.ShowFinishing();
        LetEventsRun();
    } else if (pRecord < m_progress.Min()) {
        m_progress.SetLabel(pMessage);
    } else {
        m_progress.TrySetValue(pRecord);
        m_progress.SetLabel(pMessage.isEmpty() ? QString() : pMessage + QString::number(pRecord));
    }
    LetEventsRun();
    return true;
}

void frmWaitNoStop::Finished() { m_progress.Finished(); }

void frmWaitNoStop::Reset() { m_progress.Reset(); }

void frmWaitNoStop::SetMaxValue(long pMaxValue) { m_progress.SetMax(pMaxValue); }

} // namespace foundation
