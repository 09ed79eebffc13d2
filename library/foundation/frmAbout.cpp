/*
 * Shows the About box and makes it available to the shell by class name. A static initialiser
 * registers AppAbout; its Show registers a window at the hub, builds a frmAbout and runs it
 * modally or leaves it open. The form lays itself out in fixed twip positions and fills its two
 * labels from the resources while it is constructed. Standard exceptions on these paths are logged
 * rather than passed to the caller, so a missing text or hub problem does not keep the box from
 * showing.
 */
#include "library/foundation/frmAbout.h"

#include "interfaces/IResources.h"
#include "library/foundation/AutoDisposer.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UserPromptLib.h"
#include "platform/automation/ClassRegistry.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QSysInfo>
#include <QThread>

#include <exception>

namespace foundation {

namespace {
// Fifteen twips to the pixel, with any remainder cut off: 7560 by 4500 twips gives a box of 504 by
// 300 pixels.
constexpr int Px(int twips) { return twips / 15; }
} // namespace

frmAbout::frmAbout(QWidget* owner, const IResources* resources)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_image1(new QLabel(this))
    , m_lblTitle(new QLabel(this))
    , m_lblDisclaimer(new QLabel(this))
    , m_cmdOK(new QPushButton(tr("&OK"), this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About %1").arg(UserPromptLib::GetAppTitle()));
    setFixedSize(Px(7560), Px(4500));

    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    m_image1->setGeometry(Px(240), Px(240), Px(960), Px(960));
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    m_lblTitle->setGeometry(Px(1440), Px(240), Px(5880), Px(480));
    QFont titleFont = m_lblTitle->font();
    // Scaled from the label's own font, so the title follows the user's font size instead of a
    // fixed one.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    m_lblTitle->setFont(titleFont);
    m_lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    m_lblDisclaimer->setGeometry(Px(1440), Px(840), Px(5880), Px(2160));
    m_lblDisclaimer->setWordWrap(true);
    m_lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The etched separator: a grey line with a white one 15 twips below.
    auto* grey = new QFrame(this);
    grey->setFrameShape(QFrame::HLine);
    grey->setStyleSheet(QStringLiteral("color: #808080"));
    grey->setGeometry(Px(120), Px(3120), Px(7260), 1);
    auto* white = new QFrame(this);
    white->setFrameShape(QFrame::HLine);
    white->setStyleSheet(QStringLiteral("color: #FFFFFF"));
    white->setGeometry(Px(120), Px(3120) + 1, Px(7260), 1);

    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    m_cmdOK->setGeometry(Px(6000), Px(3360), Px(1260), Px(375));
    // OK is the box's one button, its default and its cancel button (Esc).
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // Show passes no resources, so its boxes take this path. If the library has none either, both
    // labels stay empty.
    if (!resources)
        resources = LibraryServices::Resources();
    if (resources) {
        try {
            m_lblTitle->setText(
                resources->Format(QStringLiteral("ABOUT_APP_NAME_VERSION"), {MajorVersion, MinorVersion, Revision}));
        } catch (const std::exception& error) {
            Logger::Log(QStringLiteral("frmAbout"), QString::fromStdString(error.what()));
        }
        try {
            m_lblDisclaimer->setText(resources->Text(QStringLiteral("ABOUT_COPYRIGHT")));
        } catch (const std::exception& error) {
            Logger::Log(QStringLiteral("frmAbout"), QString::fromStdString(error.what()));
        }
    }
}

QString frmAbout::TitleText() const { return m_lblTitle->text(); }

QString frmAbout::DisclaimerText() const { return m_lblDisclaimer->text(); }

QString frmAbout::SystemInfoText()
{
    // The four-argument arg() fills %1 to %4 in one pass, so a percent sign inside one of those
    // names is not taken for a place marker by the others. The later calls fill the lowest marker
    // left, %5 and then %6, so their order matters.
    return QStringLiteral("Operating system: %1\r\nKernel: %2 %3\r\nProcessor: %4 (%5 threads)\r\nQt: %6")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::currentCpuArchitecture())
        .arg(QThread::idealThreadCount())
        .arg(QString::fromLatin1(qVersion()));
}

void frmAbout::StartSysInfo()
{
    try {
        UserPromptLib::PromptInfo(SystemInfoText());
    } catch (const std::exception& error) {
        Logger::Log(QStringLiteral("frmAbout::StartSysInfo"), QString::fromStdString(error.what()));
    }
}

AppAbout::AppAbout(QObject* parent) : QObject(parent) {}

void AppAbout::Show(int modal, QObject* owner)
{
    // Declared outside the try blocks so that it lives until Show returns, which covers the whole
    // modal run. For a modeless box it goes while the box is still open.
    AutoDisposer guard;
    try {
        guard.WindowRegistration(LibraryServices::Hub());
    } catch (const std::exception& error) {
        Logger::Log(QStringLiteral("AppAbout::Show"), QString::fromStdString(error.what()));
    }
    try {
        // An owner that is null or no widget casts to null, and the box then has no parent. The
        // pointer is a QPointer because the dialog deletes itself.
        QPointer<frmAbout> form = new frmAbout(qobject_cast<QWidget*>(owner));
        form->setAttribute(Qt::WA_DeleteOnClose);
        // A modal box is gone when Show returns, so LastForm is then null; a modeless one stays
        // reachable until it is closed.
        m_lastForm = form;
        if (modal != 0) {
            form->exec();
            // exec() deletes a dialog marked WA_DeleteOnClose before it returns, so the pointer
            // must be tested before any use.
            if (form)
                form->close();
        } else {
            form->show();
        }
    } catch (const std::exception& error) {
        Logger::Log(QStringLiteral("AppAbout::Show"), QString::fromStdString(error.what()));
    }
}

namespace {
// The value itself does not matter: initialising it runs the registration during static
// initialisation, before the shell asks for the class by name.
const bool registered = [] {
    automation::ClassRegistry::Instance().Register(QStringLiteral("MRVN5Control.AppAbout"),
                                                   [](QObject* parent) { return new AppAbout(parent); });
    return true;
}();
} // namespace

} // namespace foundation
