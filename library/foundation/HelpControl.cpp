/*
 * Fills a widget with one push button and turns a click into a help page. The button has no
 * layout, so the constructor and resizeEvent keep it at the widget's full size.
 */
#include "library/foundation/HelpControl.h"

#include "library/foundation/HelpAddress.h"

#include <QPushButton>
#include <QResizeEvent>

namespace foundation {

namespace {
// Smallest size that still shows the button's caption: 800 by 300 twips.
constexpr int kMinWidth = 800 / 15;
constexpr int kMinHeight = 300 / 15;
} // namespace

HelpControl::HelpControl(QWidget* parent) : QWidget(parent), m_button(new QPushButton(tr("&Help"), this))
{
    setObjectName(QStringLiteral("HelpControl"));
    m_button->setObjectName(QStringLiteral("cmdHelp"));
    m_button->setAutoDefault(false);
    connect(m_button, &QPushButton::clicked, this, &HelpControl::OnClicked);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(1150 / 15, 375 / 15);
    m_button->setGeometry(rect());
}

void HelpControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_button->setGeometry(rect());
}

void HelpControl::OnClicked()
{
    emit SetContext();
    // Open builds the address again for itself; this copy is kept for LastAddress and is empty
    // when no usable address was found.
    const QUrl url = HelpAddress::Build(HelpAddress::ConfiguredBase(), m_context);
    m_lastAddress = url.toString(QUrl::FullyEncoded);
    HelpAddress::Open(m_context);
}

} // namespace foundation
