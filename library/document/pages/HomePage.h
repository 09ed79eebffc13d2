#pragma once
#include "interfaces/IEventSink.h"
#include "interfaces/IMRUConsumer.h"
#include "interfaces/IPanel.h"
#include "library/document/pages/HomeRequests.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

class QLabel;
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
class HomePage final : public QWidget, public IPanel, public IMRUConsumer, public IEventSink {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Busy READ Busy)
    Q_PROPERTY(bool Locked READ Locked)
    // True when the runs of the last session can be reopened.
    Q_PROPERTY(bool HasLastSession READ HasLastSession NOTIFY ScreenChanged)
public:
    explicit HomePage(QWidget* parent = nullptr);
    ~HomePage() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool Busy() const { return m_requests.Busy(); }
    bool Locked() const { return m_requests.Locked(); }
    bool HasLastSession() const;
    // The markup last set on the screen ("Caption" of the markup label).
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Rebuilds the screen from the templates; raises when a template exists
    // but cannot be read.
    void RefreshScreen(bool applyDefault);
    void RefreshQuietly(bool applyDefault);
    void RegisterOnce();
    void SetCaption(const QString& markup);
    bool HasRecentRuns() const;

    QQuickWidget* m_view;
    QLabel* m_message;
    HomeRequests m_requests;
    QPointer<QQuickItem> m_page;
    std::unique_ptr<QQmlComponent> m_component;
    IMRUList* m_list = nullptr;
    QString m_key;
    QString m_caption;
    QString m_errors;
    bool m_enabled = true;
    bool m_registered = false;
    // The rebuilds that the shell's events ask for (a run opened, the recent
    // list changed, another window activated) come in bursts while a run
    // opens: they are made once, on the next turn of the event loop, so the
    // screen's compilation never adds to the work of the event that asked.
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
    struct ScreenCall {
        explicit ScreenCall(HomePage& page);
        ~ScreenCall();
        HomePage& Page;
    };
};

} // namespace document
