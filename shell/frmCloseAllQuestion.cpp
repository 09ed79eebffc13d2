/*
 * Builds a fixed-size modal question in code and keeps the index of the button pressed. That index
 * is both the place in the button arrays and the Answer value, so captions, positions and enum
 * must stay in the same order. Clicks and Escape both end in Press, which stores the answer before
 * it closes the dialog.
 */
#include "shell/frmCloseAllQuestion.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace shell {
namespace {

// Twips to pixels at 96 dpi.
int Px(int twips) { return twips / 15; }

} // namespace

// The window flags ask for a title bar without a close button, which leaves the five buttons and
// Escape as the ways to answer.
frmCloseAllQuestion::frmCloseAllQuestion(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_picIcon(new QLabel(this))
    , m_lblMessage(new QLabel(QStringLiteral("There are unsaved runs. Do you want to save them?"), this))
{
    setObjectName(QStringLiteral("frmCloseAllQuestion"));
    setWindowTitle(QStringLiteral("Morvane 5.0"));
    setModal(true);
    // Sizes are given in twips: 7110 by 1620 becomes 474 by 108 pixels.
    setFixedSize(Px(7110), Px(1620));

    m_picIcon->setObjectName(QStringLiteral("picIcon"));
    m_picIcon->setGeometry(Px(375), Px(165), Px(840), Px(600));
    m_picIcon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));

    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblMessage->setGeometry(Px(60), Px(390), Px(7005), Px(300));
    m_lblMessage->setAlignment(Qt::AlignCenter);
    m_lblMessage->setWordWrap(true);

    const char* captions[5] = {"&Yes", "&No", "Yes To All", "No To All", "&Cancel"};
    const int lefts[5] = {360, 1650, 2940, 4245, 5535};
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
        m_buttons[i]->setObjectName(QStringLiteral("btButton%1").arg(i));
        m_buttons[i]->setGeometry(Px(lefts[i]), Px(1020), Px(1215), Px(375));
        m_buttons[i]->setFont(font);
        // An auto-default button takes over the Enter key when it gets the focus; with this off,
        // Enter stays with Yes, the default set below.
        m_buttons[i]->setAutoDefault(false);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { Press(i); });
    }
    m_buttons[Yes]->setDefault(true);
}

void frmCloseAllQuestion::SetQuestion(const QString& text) { m_lblMessage->setText(text); }

QString frmCloseAllQuestion::Question() const { return m_lblMessage->text(); }

// Null for an index outside 0 to 4.
QPushButton* frmCloseAllQuestion::Button(int index) const
{
    return (index >= 0 && index < 5) ? m_buttons[index] : nullptr;
}

// The index is also the dialog's result code, where Yes (0) equals QDialog::Rejected and No (1)
// equals QDialog::Accepted; callers must compare with Answer, not with those two.
void frmCloseAllQuestion::Press(int index)
{
    m_result = index;
    hide();
    done(index);
}

void frmCloseAllQuestion::reject()
{
    // Escape is the Cancel button.
    Press(Cancel);
}

} // namespace shell
