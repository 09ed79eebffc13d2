/*
 * Lets the user edit an author name and comments, with help at hand. The constructor creates the
 * widgets without positions; LayOut places them, and runs from each resize event. It works in
 * twips, converting the window's pixel size with Tw and each result back with Px. The caller sets
 * the texts, runs the dialog and reads them back together with the OK flag that Answer stores.
 */
#include "library/foundation/frmID.h"

#include "library/foundation/HelpControl.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>

namespace foundation {

namespace {
// The layout is given in twips; 15 twips make one pixel at 96 dpi.
int Px(double twips) { return int(std::lround(twips / 15.0)); }
// Exact, unlike Px, which rounds: 865 pixels are 12975 twips.
double Tw(int pixels) { return pixels * 15.0; }
// In twips; on screen a button is 77 by 25 pixels, as 1150 / 15 = 76.67 rounds up.
constexpr double kButtonWidth = 1150;
constexpr double kButtonHeight = 375;
} // namespace

frmID::frmID(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
    , m_frame1(new QFrame(this))
    , m_picture1(new QWidget(m_frame1))
    , m_lblAuthor(new QLabel(tr("Author:"), m_picture1))
    , m_txtName(new QLineEdit(m_picture1))
    , m_lblComments(new QLabel(tr("Comments:"), m_picture1))
    , m_txtComments(new QPlainTextEdit(m_picture1))
    , m_help(new HelpControl(this))
    , m_cmdOK(new QPushButton(tr("&OK"), this))
    , m_cmdCancel(new QPushButton(tr("&Cancel"), this))
{
    setObjectName(QStringLiteral("frmID"));
    setWindowTitle(tr("Notes"));
    setSizeGripEnabled(true);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_txtName->setObjectName(QStringLiteral("txtName"));
    m_txtComments->setObjectName(QStringLiteral("txtComments"));
    m_txtComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont boxFont(QStringLiteral("Tahoma"));
    boxFont.setPointSizeF(9.75);
    m_txtName->setFont(boxFont);
    m_txtComments->setFont(boxFont);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Otherwise Enter in the name line could press one of these buttons and end the dialog.
    m_cmdOK->setAutoDefault(false);
    m_cmdCancel->setAutoDefault(false);

    connect(m_cmdOK, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { Answer(false); });
    // The help control asks for its context through this signal, and the answer is written back
    // into it.
    connect(m_help, &HelpControl::SetContext, this,
            [this] { m_help->SetContextText(QStringLiteral("location=notes")); });
    // Opens at 865 by 515 pixels. Qt holds the resize event of a hidden window until it is shown,
    // so the first LayOut comes then.
    resize(Px(12975), Px(7725));
}

QString frmID::Author() const { return m_txtName->text(); }
void frmID::SetAuthor(const QString& author) { m_txtName->setText(author); }
QString frmID::Comments() const { return m_txtComments->toPlainText(); }
void frmID::SetComments(const QString& comments) { m_txtComments->setPlainText(comments); }

void frmID::Answer(bool ok)
{
    // The flag goes first, because accept() and reject() end the modal loop the caller waits in.
    m_okPressed = ok;
    ok ? accept() : reject();
}

void frmID::resizeEvent(QResizeEvent* event)
{
    // The base class puts the size grip in its corner here.
    QDialog::resizeEvent(event);
    LayOut();
}

void frmID::LayOut()
{
    const double w = Tw(width());
    const double h = Tw(height());
    // A window made too small leaves the parts where they were.
    if (w - 550 <= 0 || h - 1800 <= 0)
        return;
    m_frame1->setGeometry(Px(120), Px(180), Px(w - 340), Px(h - 1500));
    // Relative to the frame, as the labels and boxes below are relative to this panel.
    m_picture1->setGeometry(Px(120), Px(180), Px(w - 550), Px(h - 1800));
    const double frameW = w - 340;
    const double frameH = h - 1500;
    m_lblAuthor->setGeometry(0, 0, Px(2000), Px(255));
    m_txtName->setGeometry(0, Px(270), Px(frameW - 320), Px(330));
    m_lblComments->setGeometry(0, Px(720), Px(2000), Px(255));
    // Needs a window over 200 pixels high (3000 twips); below that the comments box keeps its last
    // geometry.
    if (frameH - 1500 > 0)
        m_txtComments->setGeometry(0, Px(990), Px(frameW - 320), Px(frameH - 1500));
    // The button row stays 1120 twips above the bottom edge. At the opening size top is 180 + 6225
    // + 200 = 6605 twips, or pixel 440.
    const double top = 180 + frameH + 200;
    // Placed from the right edge leftwards, so both buttons follow the width: at 12975 twips
    // Cancel starts at 11375 and OK at 10075.
    const double cancelLeft = w - kButtonWidth - 450;
    const double okLeft = cancelLeft - kButtonWidth - 150;
    m_help->setGeometry(Px(120), Px(top), Px(kButtonWidth), Px(kButtonHeight));
    m_cmdCancel->setGeometry(Px(cancelLeft), Px(top), Px(kButtonWidth), Px(kButtonHeight));
    m_cmdOK->setGeometry(Px(okLeft), Px(top), Px(kButtonWidth), Px(kButtonHeight));
}

} // namespace foundation
