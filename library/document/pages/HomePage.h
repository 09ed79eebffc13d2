#pragma once
#include "interfaces/IEventSink.h"
#include "interfaces/IMRUConsumer.h"
#include "interfaces/IPanel.h"
#include "library/document/pages/HomeRequests.h"
#include "library/document/pages/HomeTemplates.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariantList>
#include <QWidget>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMdiSubWindow;
class QQmlComponent;
class QQuickWidget;

namespace document {

// The start screen of the workbench as Qt Quick markup: the templates of the
// home folder filled with the recent runs and the sample runs of each problem
// category, shown in a QQuickWidget. Elements of the markup call the public
// methods below by name with themselves as sender ("home.OnNewRun(this)");
// the screen turns them into requests to the shell sent through the hub.
// One request at a time (busy flag) and none while the shell is locked
// (hub events -1006 and -1007), except removing a recent run.
//
// The templates are read once, on a thread of their own, and each of the two
// screens (with recent runs and without) is compiled and made once: the
// recent runs reach the screen as data (RecentRuns, repeated with the item
// template), so a run closing or opening only changes the list shown. An item
// template that a delegate cannot be (several elements) puts the runs in as
// markup, the screen then made again for each new list.
class HomePage final : public QWidget, public IPanel, public IMRUConsumer, public IEventSink {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Busy READ Busy)
    Q_PROPERTY(bool Locked READ Locked)
    // True when the runs of the last session can be reopened.
    Q_PROPERTY(bool HasLastSession READ HasLastSession NOTIFY ScreenChanged)
    // The recent runs shown, newest first (HomeTemplates::RecentRunsData).
    Q_PROPERTY(QVariantList RecentRuns READ RecentRuns NOTIFY RecentRunsChanged)
public:
    explicit HomePage(QWidget* parent = nullptr);
    ~HomePage() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool Busy() const { return m_requests.Busy(); }
    bool Locked() const { return m_requests.Locked(); }
    bool HasLastSession() const;
    QVariantList RecentRuns() const { return m_recentRuns; }
    // The markup of the screen shown ("Caption" of the markup label).
    QString Caption() const { return m_caption; }
    // The screen's root element; null before the first rebuild or when the
    // markup could not be shown.
    QQuickItem* Screen() const { return m_page; }
    QQuickWidget* View() const { return m_view; }
    // What went wrong when the markup was last shown; empty when it showed.
    QString ScreenErrors() const { return m_errors; }
    // True once the images and the method target are registered.
    bool Registered() const { return m_registered; }
    Q_INVOKABLE void ShowHome();

    // Called from the markup by name, each with the sending element.
    Q_INVOKABLE void OnNewRun(QObject* sender = nullptr);
    Q_INVOKABLE void OnOpenRun(QObject* sender = nullptr);
    // Any mouse button released over a recent run opens it.
    Q_INVOKABLE void OnRecentRunMouseUp(QObject* sender);
    Q_INVOKABLE void OpenRunFromPathInTag(QObject* sender);
    Q_INVOKABLE void OnOpenLastSession(QObject* sender = nullptr);
    Q_INVOKABLE void DeleteMru(QObject* sender);
    Q_INVOKABLE void OpenLink(QObject* sender);
    Q_INVOKABLE void OnMouseEnter(QObject* sender);
    Q_INVOKABLE void OnMouseLeave(QObject* sender);

    // IPanel
    QString FeatureName() const override { return QStringLiteral("Home"); }
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender, long, QString&) override {}
    // IMRUConsumer
    void Init(IMRUList* list) override;
    void Update() override;
    // IEventSink
    void SetHub(IHub* hub) override { m_requests.SetHub(hub); }
    void Handle(QObject* sender, IEventArgs& args) override;
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }

signals:
    void ScreenChanged();
    void RecentRunsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The four templates as read from the home folder.
    struct Templates {
        QString Folder;
        QString Page;
        QString PageNoRecent;
        QString Item;
        QString Samples;
    };
    static std::shared_ptr<const Templates> ReadTemplates(const QString& folder);
    // One of the two screens as made from its markup; Item is null when the
    // markup is empty or could not be shown (Errors).
    struct MadeScreen {
        QString Markup;
        QPointer<QQuickItem> Item;
        std::unique_ptr<QQmlComponent> Component;
        QString Errors;
        bool Made = false;
    };
    enum ScreenKind {
        NoRecentRuns = 0,
        WithRecentRuns = 1
    };

    // Shows the screen for the recent list as it is now; raises when a
    // template exists but cannot be read.
    void RefreshScreen(bool applyDefault);
    void RefreshQuietly(bool applyDefault);
    void RegisterOnce();
    const Templates& TemplatesOnce();
    QString ScreenMarkup(ScreenKind kind, const std::vector<HomeTemplates::RecentRun>& runs) const;
    // Makes the screen from the markup unless it was made from this very
    // markup; the screen made stays hidden.
    void MakeScreen(ScreenKind kind, const QString& markup);
    void ShowScreen(ScreenKind kind);
    void SetRecentRuns(const QVariantList& runs);
    // The document window this page shows in; null when it has none.
    QMdiSubWindow* OwnWindow() const;
    // A maximized window lies over this page's window.
    bool Covered() const;
    void FitView();
    void FitViewLater();

    QQuickWidget* m_view;
    QLabel* m_message;
    HomeRequests m_requests;
    QPointer<QQuickItem> m_page;
    MadeScreen m_screens[2];
    // The templates: being read from the construction on, then kept.
    std::future<std::shared_ptr<const Templates>> m_reading;
    std::shared_ptr<const Templates> m_templates;
    // The recent runs' place of the screen fed with data; none when the item
    // template cannot be a delegate.
    std::optional<QString> m_runsPlace;
    QVariantList m_recentRuns;
    IMRUList* m_list = nullptr;
    QString m_key;
    QString m_caption;
    QString m_errors;
    bool m_enabled = true;
    bool m_registered = false;
    // The rebuilds that the shell's events ask for (a run opened, the recent
    // list changed, another window activated) come in bursts while a run
    // opens: they are made once, on the next turn of the event loop, so the
    // screen's work never adds to the work of the event that asked.
    QTimer m_rebuild;
    // Calls from the screen's own elements under way (an open from the
    // screen runs nested event loops): the screen is rebuilt only after the
    // last has returned, never under the element that called.
    int m_screenCalls = 0;
    bool m_rebuildAfterCalls = false;
    // Another window is in front of the home window (the hub's last
    // activation was another's), and a rebuild was asked for meanwhile.
    bool m_behind = false;
    bool m_stale = false;
    bool m_fitQueued = false;
    struct ScreenCall {
        explicit ScreenCall(HomePage& page);
        ~ScreenCall();
        HomePage& Page;
    };
};

} // namespace document
