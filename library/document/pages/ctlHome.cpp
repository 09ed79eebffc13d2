/*
 * Shows the start page and turns clicks on its links into requests to the shell. RefreshPage fills
 * the kept template with the recent and sample runs and raises on failure; RefreshQuietly wraps it
 * for callers that must not see an exception and shows the reason as the page. Clicks arrive in
 * BeforeNavigate, which classifies the address before acting on it, and hub events arrive in
 * Handle; both pass through m_requests.
 */
#include "library/document/pages/ctlHome.h"

#include "interfaces/IErrorHandler.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/MrvnError.h"
#include "library/document/pages/HomeTemplates.h"
#include "library/document/pages/WebBrowserHelper.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"

#include <QTextBrowser>

namespace document {
namespace {

const QString kLinkSource = QStringLiteral("Varnholt_ctlHome_wbBrowser_BeforeNavigate2");

} // namespace

ctlHome::ctlHome(QWidget* parent) : QWidget(parent), m_browser(new QTextBrowser(this)), m_requests(this)
{
    m_browser->setObjectName(QStringLiteral("wbBrowser"));
    // Every click comes to BeforeNavigate; the browser follows nothing alone.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->move(0, 0);
    m_requests.SetFollowsLock(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &ctlHome::BeforeNavigate);
}

void ctlHome::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The browser is in no layout, so it follows the panel's size here.
    m_browser->resize(width(), height());
}

void ctlHome::RefreshPage(bool applyDefault)
{
    if (applyDefault)
        ApplyHomeDefaultState();
    const QString folder = HomeTemplates::Folder();
    // The template is read once; a template that could not be read is
    // tried again at the next rebuild.
    if (m_template.isNull() || m_templateFolder != folder) {
        int error = 0;
        const QString page = foundation::FileHelpers::ReadBinaryFile(folder + QStringLiteral("Startup.htm"), error);
        // Raised before m_template and m_templateFolder are touched, so a failed read leaves them
        // as they were and the condition above holds again next time.
        if (error != 0)
            throw MrvnError(error, "ctlHome::RefreshPage",
                            "The home page template could not be read: "
                                + (folder + QStringLiteral("Startup.htm")).toStdString());
        // An empty file may come back as a null string; it is stored as empty but not null, since
        // null means "not read yet" and would cause a read at every rebuild.
        m_template = page.isNull() ? QStringLiteral("") : page;
        m_templateFolder = folder;
    }
    m_pageHtml = HomeTemplates::FillStartupPage(m_template, HomeTemplates::ReadRecentRuns(m_list), folder,
                                                HomeTemplates::SamplesFolder(), &HomeSetting);
    WebBrowserHelper::WriteHtml(m_pageHtml, m_browser);
}

void ctlHome::RefreshQuietly(bool applyDefault)
{
    try {
        RefreshPage(applyDefault);
    } catch (const std::exception& e) {
        // The window stays usable and says why the page is missing.
        foundation::Logger::Log(QStringLiteral("Varnholt_ctlHome_RefreshPage"), QString::fromUtf8(e.what()));
        // The message becomes the current page, so PageHtml agrees with what the browser shows.
        m_pageHtml = QStringLiteral("<p>The home page could not be shown: ")
                     + QString::fromUtf8(e.what()).toHtmlEscaped() + QStringLiteral("</p>");
        WebBrowserHelper::WriteHtml(m_pageHtml, m_browser);
    }
}

// Unlike Restore, Init and Update, this lets a failed rebuild reach its caller.
void ctlHome::ShowHome() { RefreshPage(true); }

void ctlHome::Restore(IRunParameters*, const std::shared_ptr<IRun>&, QString&)
{
    m_enabled = true;
    RefreshQuietly(true);
}

void ctlHome::Init(IMRUList* list)
{
    // Stored before the rebuild, which reads the recent runs from it. The pointer is not owned and
    // is used again at later rebuilds.
    m_list = list;
    RefreshQuietly(true);
}

void ctlHome::Update() { RefreshQuietly(true); }

void ctlHome::BeforeNavigate(const QUrl& address)
{
    if (!m_enabled)
        return;
    try {
        // The decision rests on the kind found here, and the cases below use the path in the
        // result rather than the raw address, except for web addresses.
        const HomeTemplates::Link link = HomeTemplates::ClassifyLink(address, HomeTemplates::Folder());
        switch (link.Kind) {
        case HomeTemplates::LinkKind::New: m_requests.NewRun(kLinkSource); break;
        case HomeTemplates::LinkKind::Open: m_requests.OpenRun(kLinkSource); break;
        // A failure here goes to the catch below, so the page shown stays and the error is
        // reported instead.
        case HomeTemplates::LinkKind::Start: RefreshPage(true); break;
        case HomeTemplates::LinkKind::Mru:
            m_requests.OpenPath(link.Path, kLinkSource);
            // Rebuilt after the request so that a changed recent list shows; false leaves the home
            // state as it is.
            RefreshPage(false);
            break;
        case HomeTemplates::LinkKind::WhatsNew: {
            const QString news = HomeTemplates::Folder() + QStringLiteral("WhatsNew.htm");
            // A missing page is passed over silently and the start page stays.
            if (foundation::FileHelpers::FileExists(news))
                m_browser->setSource(QUrl::fromLocalFile(news));
            break;
        }
        case HomeTemplates::LinkKind::LocalPage: m_browser->setSource(QUrl::fromLocalFile(link.Path)); break;
        case HomeTemplates::LinkKind::Web: WebBrowserHelper::ShellOpen(address.toString()); break;
        case HomeTemplates::LinkKind::Refused:
            foundation::Logger::Log(kLinkSource, QStringLiteral("Address refused: ") + address.toString());
            break;
        }
    } catch (const std::exception& e) {
        foundation::Logger::Log(kLinkSource, QString::fromUtf8(e.what()));
        // The log gets the error first, because there may be no handler to show it.
        if (IErrorHandler* handler = foundation::LibraryServices::ErrorHandler()) {
            bool keep = false;
            try {
                handler->HandleError(e, kLinkSource, 0, keep);
            } catch (const std::exception&) {
                // The handler can fail too; its exception is logged here because none may leave a
                // slot called by Qt.
                foundation::Logger::LogCurrentException(QStringLiteral("ctlHome::BeforeNavigate"));
            }
        }
    }
}

void ctlHome::Handle(QObject*, IEventArgs& args)
{
    try {
        switch (m_requests.Handle(args.EventId(), args.Value(), HomeWindowHandle(this))) {
        // The quiet rebuild puts a failure on the page; the catch below serves the other steps,
        // such as the request handling itself.
        case HomeRequests::Reaction::Rebuild: RefreshQuietly(false); break;
        case HomeRequests::Reaction::ApplyDefault: ApplyHomeDefaultState(); break;
        case HomeRequests::Reaction::Behind: // an HTML page: made again at once, it costs little
        case HomeRequests::Reaction::None: break;
        }
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Varnholt_ctlHome_Handle"), QString::fromUtf8(e.what()));
    }
}

} // namespace document
