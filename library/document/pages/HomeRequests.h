#pragma once
#include <QString>
#include <QVariant>

class IHub;
class IMRUList;
class QObject;

namespace document {

// Hub events of the home pages.
namespace HomeEvent {
constexpr long ChildActivated = -13;    // "BM_CHILD_ACTIVATED": a run window came to the front
constexpr long MruChanged = -17;        // "MRU": the recent-runs list changed
constexpr long ChangeFocus = -1000;     // "Change_Focus": bring a window to the front
constexpr long RequestNew = -1001;      // "Child_Request_New"
constexpr long RequestOpen = -1002;     // "Child_Request_Open"
constexpr long RequestOpenPath = -1003; // "Child_Req_Open_MRU"
constexpr long DocumentNotFound = -1004;
constexpr long LockAll = -1006;
constexpr long Unlock = -1007;
constexpr long ShowHome = 1059;        // View > Home
constexpr long OpenLastSession = 1161; // "OpenLastSession"
constexpr long CommandNew = 57600;     // the new-run command; also the "Menu_Id" of RequestNew
constexpr long CommandOpen = 57601;    // the open command; also the "Menu_Id" of RequestOpen
} // namespace HomeEvent

// What both home pages do with a click and with a hub event, without any
// widget: the requests they send to the shell through the hub, the busy flag
// (one request at a time) and the locked flag (the shell's lock between
// LockAll and Unlock). The widgets show the page and call in here.
class HomeRequests final {
public:
    // What a hub event asks of the page.
    enum class Reaction {
        None,         // ignored
        Rebuild,      // rebuild the page, keeping the shell's state
        ApplyDefault, // the home window came to the front: default state, no rebuild
        Behind,       // another window came to the front, over the home window
    };

    explicit HomeRequests(QObject* sender) : m_sender(sender) {}

    void SetHub(IHub* hub) { m_hub = hub; }
    IHub* Hub() const { return m_hub; }
    bool Busy() const { return m_busy; }
    bool Locked() const { return m_locked; }
    // The locked flag only counts where the page follows the shell's lock.
    void SetFollowsLock(bool value) { m_followsLock = value; }

    // Each sends its request unless a request is being sent or the shell is
    // locked; True when it was sent. A failing send is reported through the
    // library's error handler under source and leaves the flags clear.
    bool NewRun(const QString& source);
    bool OpenRun(const QString& source);
    // An empty path sends nothing.
    bool OpenPath(const QString& path, const QString& source);
    bool OpenLastSession(const QString& source);
    // Removes the entry from the list (errors ignored); allowed while locked.
    static void DeleteRecent(IMRUList* list, const QString& path);
    // Opens the configured web address linkBase + tag with the desktop's
    // handler; nothing while locked or when the result is no http(s) address.
    bool OpenLink(const QString& linkBase, const QString& tag);

    // The page's answer to a hub event; ownWindow is the handle of the home
    // window (the page's parent). Sends -1000 for View > Home.
    Reaction Handle(long eventId, const QVariant& value, long ownWindow);

private:
    bool Send(long id, const QString& name, const QString& valueType, const QVariant& value, const QString& source);

    QObject* m_sender;
    IHub* m_hub = nullptr;
    bool m_busy = false;
    bool m_locked = false;
    bool m_followsLock = true;
};

} // namespace document

namespace document {

// The state of the shell while the home window is in front: command state
// "Default" and both status-bar panes at their default text.
void ApplyHomeDefaultState();
// The window handle of the home window that hosts the page (its parent's
// "hWnd"); 0 when it has none.
long HomeWindowHandle(QObject* page);
// The configured setting, or empty when there is no configuration or key.
QString HomeSetting(const QString& key);

} // namespace document
