/*
 * Builds the start-up window: two centred labels in a column, on a frameless window placed in the
 * middle of the primary screen.
 */
#include "platform/shellbase/frmSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace shellbase {

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_title(new QLabel(QStringLiteral("Morvane 5.0"), this))
    , m_subtitle(new QLabel(QStringLiteral("Gene expression programming workbench. Loading..."), this))
{
    setObjectName(QStringLiteral("frmSplash"));
    QFont font = m_title->font();
    font.setPointSize(font.pointSize() * 2);
    font.setBold(true);
    m_title->setFont(font);
    m_title->setAlignment(Qt::AlignCenter);
    m_subtitle->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    resize(420, 200);
    // Needs the final size, so it follows resize: at 420 by 200 rect().center() is (209, 99), and
    // a screen centre of (959, 539) puts the corner at (750, 440).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString frmSplash::TitleText() const { return m_title->text(); }

} // namespace shellbase
