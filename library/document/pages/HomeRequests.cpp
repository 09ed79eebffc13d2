/*
 * Turns clicks on the home page into events sent through the hub, and turns incoming hub events
 * into a reaction the page carries out itself. Requests for a new run, an open, a path or the last
 * session all go through one guarded send, which refuses while another is under way or the
 * followed lock is set. The event handler maintains that lock flag, so what the hub delivers
 * decides whether later clicks pass. Removing a recent run and opening a link do not use the hub.
 */
#include "library/document/pages/HomeRequests.h"
#include "platform/shellbase/LockHolds.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IErrorHandler.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IHub.h"
#include "interfaces/IMRUList.h"
#include "interfaces/IStateManager.h"
#include "library/document/pages/WebBrowserHelper.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/StateHelper.h"
#include "platform/automation/LateBinding.h"

#include <QUrl>

namespace document {
namespace {

// The log is the fallback for both cases: no handler registered, or a handler that itself throws.
void Report(const std::exception& error, const QString& source)
{
    if (IErrorHandler* handler = foundation::LibraryServices::ErrorHandler()) {
        bool keep = false;
        try {
            handler->HandleError(error, source, 0, keep);
            return;
        } catch (const std::exception&) {
            // Fall through to the log: a report must never end the click.
        }
    }
    foundation::Logger::Log(source, QString::fromUtf8(error.what()));
}

// Clears the busy flag however the send ends.
class BusyScope {
public:
    // Does not nest: the destructor writes false instead of the earlier value, so a scope may only
    // be opened while the flag is clear. The check at the top of Send ensures that.
    explicit BusyScope(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
};

} // namespace

bool HomeRequests::Send(long id, const QString& name, const QString& valueType, const QVariant& value,
                        const QString& source)
{
    // Sending can run nested event loops, so a second click may arrive before the first send
    // returns; it is dropped here, not queued.
    if (m_busy || (m_followsLock && m_locked) || !m_hub)
        return false;
    BusyScope busy(m_busy);
    try {
        auto args = m_hub->CreateArgs(id, name, valueType, value);
        m_hub->SendEvent(m_sender, *args);
        // True means that SendEvent returned without throwing, not that a run was opened.
        return true;
    } catch (const std::exception& e) {
        // A failed reopening of the last session goes to the log alone and never reaches the error
        // handler.
        if (id == HomeEvent::OpenLastSession)
            foundation::Logger::Log(source, QString::fromUtf8(e.what()));
        else
            Report(e, source);
    }
    return false;
}

bool HomeRequests::NewRun(const QString& source)
{
    // QVariant has no constructor for long, so fromValue is needed to wrap the command number.
    return Send(HomeEvent::RequestNew, QStringLiteral("Child_Request_New"), QStringLiteral("Menu_Id"),
                QVariant::fromValue(HomeEvent::CommandNew), source);
}

bool HomeRequests::OpenRun(const QString& source)
{
    return Send(HomeEvent::RequestOpen, QStringLiteral("Child_Request_Open"), QStringLiteral("Menu_Id"),
                QVariant::fromValue(HomeEvent::CommandOpen), source);
}

bool HomeRequests::OpenPath(const QString& path, const QString& source)
{
    if (path.isEmpty())
        return false;
    return Send(HomeEvent::RequestOpenPath, QStringLiteral("Child_Req_Open_MRU"), QStringLiteral("Path"), path, source);
}

bool HomeRequests::OpenLastSession(const QString& source)
{
    return Send(HomeEvent::OpenLastSession, QStringLiteral("OpenLastSession"), QString(), QVariant(), source);
}

void HomeRequests::DeleteRecent(IMRUList* list, const QString& path)
{
    if (!list)
        return;
    try {
        list->Remove(path);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Varnholt_HomePage_DeleteMru"), QString::fromUtf8(e.what()));
    }
}

bool HomeRequests::OpenLink(const QString& linkBase, const QString& tag)
{
    // With an empty base the tag alone would form the whole address, so nothing is opened. The
    // busy flag is not consulted.
    if ((m_followsLock && m_locked) || linkBase.isEmpty())
        return false;
    const QUrl address(linkBase + tag);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    WebBrowserHelper::ShellOpen(address.toString());
    return true;
}

HomeRequests::Reaction HomeRequests::Handle(long eventId, const QVariant& value, long ownWindow)
{
    switch (eventId) {
    case HomeEvent::ShowHome: {
        // Sent directly, not through Send, so View > Home also works while busy or locked. An
        // exception here passes to the caller.
        IHub* hub = foundation::LibraryServices::Hub() ? foundation::LibraryServices::Hub() : m_hub;
        if (hub) {
            auto args = hub->CreateArgs(HomeEvent::ChangeFocus, QStringLiteral("Change_Focus"),
                                        QStringLiteral("CAPTION"), QStringLiteral("Home"));
            hub->SendEvent(m_sender, *args);
        }
        return Reaction::None;
    }
    case HomeEvent::LockAll: m_locked = true; return Reaction::None;
    case HomeEvent::Unlock: {
        // The end of a step inside a run leaves the run's lock in force.
        m_locked = shellbase::LockHolds::Program().Held();
        return Reaction::None;
    }
    case HomeEvent::CommandNew:
    case HomeEvent::CommandOpen:
    case HomeEvent::DocumentNotFound:
    case HomeEvent::MruChanged: return Reaction::Rebuild;
    case HomeEvent::ChildActivated: {
        bool ok = false;
        const long handle = value.toLongLong(&ok);
        // A value that is not a number counts as another window: "abc" leaves ok false and gives
        // Behind, even when ownWindow is 0.
        return ok && handle == ownWindow ? Reaction::ApplyDefault : Reaction::Behind;
    }
    default: return Reaction::None;
    }
}

} // namespace document

namespace document {

void ApplyHomeDefaultState()
{
    if (IStateManager* states = foundation::LibraryServices::StateManager())
        states->ApplyState(QStringLiteral("Default"));
    foundation::StateHelper::GetRunSummaryText(nullptr, 0);
}

long HomeWindowHandle(QObject* page)
{
    // Only the direct parent is asked, by property name, so the page needs no knowledge of the
    // window's class.
    QObject* parent = page ? page->parent() : nullptr;
    if (!parent || !automation::HasProperty(parent, QStringLiteral("hWnd")))
        return 0;
    return automation::Get(parent, QStringLiteral("hWnd")).toLongLong();
}

QString HomeSetting(const QString& key)
{
    const IConfiguration* configuration = foundation::LibraryServices::Configuration();
    return configuration ? configuration->AppSettings().Value(key) : QString();
}

} // namespace document
