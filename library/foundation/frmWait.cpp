/*
 * Drives a progress window from a long loop that runs on the same thread. Counts go through
 * m_progress, which owns the value, the range and the display mode over the label and the bar; the
 * counting calls then let pending events run. Stop wishes travel the other way: a click or Esc
 * handled during such an event run sets m_stopSel, and the loop learns of it from Continue or by
 * polling. Nothing here sets m_stopSel back, Reset included, so a stopped dialog stays stopped.
 */
#include "library/foundation/frmWait.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace foundation {

namespace {
// 15 twips make one pixel at 96 dpi.
constexpr int TwipsToPixels(int twips) { return twips / 15; }

void LetEventsRun() { QCoreApplication::processEvents(); }
} // namespace

// Members are initialised in the order of their declaration, so m_progress, declared last,
// receives a label and a bar that already exist.
frmWait::frmWait(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_lblValue(new QLabel(this))
    , m_xpBar(new QProgressBar(this))
    , m_cmdStop(new QPushButton(tr("&Cancel"), this))
    , m_progress(m_lblValue, m_xpBar)
{
    setObjectName(QStringLiteral("frmWait"));
    setWindowTitle(QStringLiteral(" "));
    setModal(false);
    // 5655 / 15 by 1425 / 15 gives 377 by 95 pixels.
    setFixedSize(TwipsToPixels(5655), TwipsToPixels(1425));

    m_lblValue->setObjectName(QStringLiteral("lblValue"));
    m_lblValue->setAlignment(Qt::AlignCenter);
    m_xpBar->setObjectName(QStringLiteral("xpBar"));
    m_xpBar->setTextVisible(false);
    m_cmdStop->setObjectName(QStringLiteral("cmdStop"));
    // A push button in a QDialog is auto-default otherwise, and Enter would then press Cancel.
    m_cmdStop->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblValue);
    layout->addWidget(m_xpBar);
    layout->addWidget(m_cmdStop, 0, Qt::AlignHCenter);

    connect(m_cmdStop, &QPushButton::clicked, this, &frmWait::OnStopClicked);
    m_cmdStop->installEventFilter(this);
}

void frmWait::MinValue(long value) { m_progress.SetMin(value); }

void frmWait::MaxValue(long value)
{
    if (value == 0)
        value = 1;
    // With a maximum of 5000 the step is 100, so IncrementModed renews the label at 100, 200, 300
    // and so on.
    if (value < 100)
        m_modeValue = 1;
    else if (value < 1000)
        m_modeValue = 10;
    else
        m_modeValue = 100;
    m_progress.SetMax(value);
}

void frmWait::SetCanCancel(bool canCancel)
{
    m_cmdStop->setEnabled(canCancel);
    // Paints at once, without waiting for the next event run.
    m_cmdStop->repaint();
}

bool frmWait::CanCancel() const { return m_cmdStop->isEnabled(); }

void frmWait::SetFormCaption(const QString& caption) { setWindowTitle(caption); }

void frmWait::Init() { m_progress.TrySetValue(1); }

void frmWait::Increment()
{
    // At the maximum the count stands still, but events still run so that Cancel keeps working.
    if (m_progress.Value() >= m_progress.Max()) {
        LetEventsRun();
        return;
    }
    m_progress.TrySetValue(m_progress.Value() + 1);
    m_progress.SetLabel(QString::number(m_progress.Value()) + m_captionText);
    LetEventsRun();
}

void frmWait::IncrementModed()
{
    if (m_progress.Value() >= m_progress.Max()) {
        LetEventsRun();
        return;
    }
    m_progress.TrySetValue(m_progress.Value() + 1);
    if (m_modeValue == 0)
        m_modeValue = 1;
    // Repainting and letting events run on every step would cost more than
    // the work itself in loops over thousands of records.
    if (m_progress.Value() % m_modeValue != 0)
        return;
    m_progress.SetLabel(QString::number(m_progress.Value()) + m_captionText);
    LetEventsRun();
}

void frmWait::SetCounter(long value)
{
    // Once the bar has reached the maximum this moves it no more, not even back; MoveBar has no
    // such test.
    if (m_progress.Value() < m_progress.Max())
        m_progress.TrySetValue(value);
    LetEventsRun();
}

void frmWait::MoveBar(long value) { m_progress.TrySetValue(value); }

void frmWait::UpdateCounter(long value)
{
    if (m_progress.Value() < m_progress.Max()) {
        m_progress.TrySetValue(value);
        m_progress.SetLabel(QString::number(value) + m_captionText);
    }
    LetEventsRun();
}

void frmWait::SetMessage(const QString& text) { m_progress.SetLabel(text); }

bool frmWait::Continue(long pRecord, const QString& pMessage) { return ContinueAt(pRecord, pRecord, pMessage); }

bool frmWait::ContinueAt(long value, long shown, const QString& prefix)
{
    if (value > m_progress.Max()) {
        m_progress.ShowFinishing();
        LetEventsRun();
    } else {
        m_progress.TrySetValue(value);
        // The text stands before the number here and after it in Increment: "Record " with 12
        // reads "Record 12".
        m_progress.SetLabel((prefix.isEmpty() ? m_captionText : prefix) + QString::number(shown));
    }
    // Read before the events below run, so a click handled there is reported by the next call.
    const bool goOn = !m_stopSel;
    LetEventsRun();
    return goOn;
}

void frmWait::Finished() { m_progress.Finished(); }

void frmWait::Reset() { m_progress.Reset(); }

void frmWait::SetMaxValue(long pMaxValue) { m_progress.SetMax(pMaxValue); }

void frmWait::reject()
{
    // Esc acts on the Cancel button, as the dialog's cancel button; the
    // dialog itself stays until its owner hides it.
    if (m_cmdStop->isEnabled())
        m_cmdStop->click();
}

// Esc on the focused button sets the stop flag at the key press itself; the event then goes on to
// its usual handling.
bool frmWait::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cmdStop && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        m_stopSel = true;
    return QDialog::eventFilter(watched, event);
}

void frmWait::OnStopClicked()
{
    m_stopSel = true;
    m_continue = 0;
    // The click is answered at once, however long the work takes to reach
    // its next stopping point.
    m_cmdStop->setText(tr("Stopping..."));
    // Disabling the button also keeps a second click or Esc from emitting StopRequested again,
    // unless SetCanCancel enables it.
    m_cmdStop->setEnabled(false);
    emit StopRequested();
}

} // namespace foundation
