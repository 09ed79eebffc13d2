#include "CalculationProgressForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace datasets {

CalculationProgressForm::CalculationProgressForm(const QString& caption, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(caption);
    setModal(true);

    lblValue = new QLabel(this);
    lblValue->setObjectName(QStringLiteral("lblValue"));
    lblValue->setAlignment(Qt::AlignCenter);
    xpBar = new QProgressBar(this);
    xpBar->setObjectName(QStringLiteral("xpBar"));
    xpBar->setTextVisible(false);
    cmdStop = new QPushButton(tr("&Cancel"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdStop->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdStop);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblValue);
    layout->addWidget(xpBar);
    layout->addLayout(buttons);
    setFixedSize(5400 / 15, 1800 / 15);

    connect(cmdStop, &QPushButton::clicked, this, [this] { OnCancelClicked(); });
    SetBarRange(1, 2);
    SetBarValue(1);
}

void CalculationProgressForm::ShowStatus(const QString& text)
{
    lblValue->setText(text);
    lblValue->repaint();
}

QString CalculationProgressForm::StatusText() const { return lblValue->text(); }

void CalculationProgressForm::SetBarRange(long minimum, long maximum)
{
    m_barMinimum = minimum;
    m_barMaximum = std::max(minimum, maximum);
    m_barValue = std::clamp(m_barValue, m_barMinimum, m_barMaximum);
    xpBar->setRange(static_cast<int>(m_barMinimum), static_cast<int>(m_barMaximum));
    xpBar->setValue(static_cast<int>(m_barValue));
}

void CalculationProgressForm::SetBarValue(long value)
{
    m_barValue = std::clamp(value, m_barMinimum, m_barMaximum);
    xpBar->setValue(static_cast<int>(m_barValue));
}

void CalculationProgressForm::LetEventsRun() { QCoreApplication::processEvents(); }

void CalculationProgressForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, [this] { StartFromActivation(); });
}

void CalculationProgressForm::StartFromActivation()
{
    if (m_running || !isVisible())
        return;
    m_running = true;
    m_runError.reset();
    try {
        Run();
    } catch (const MrvnError& error) {
        m_runError = error;
    } catch (const std::exception& error) {
        m_runError = MrvnError(5, "CalculationProgressForm::Run", error.what());
    }
    m_running = false;
    hide();
}

void CalculationProgressForm::reject() { cmdStop->click(); }

} // namespace datasets
