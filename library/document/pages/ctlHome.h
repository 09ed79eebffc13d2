#pragma once
#include "interfaces/IEventSink.h"
#include "interfaces/IMRUConsumer.h"
#include "interfaces/IPanel.h"
#include "library/document/pages/HomeRequests.h"

#include <QUrl>
#include <QWidget>
#include <cstdint>

class QTextBrowser;

namespace document {

// The start page of the workbench as HTML: "Startup.htm" of the home folder
// filled with the recent runs and the sample runs of each problem category.
// Its links ask the shell, through the hub, for a new run, the open dialog
// or a run file; it creates and opens nothing itself. The browser goes only
// to the page's own link markers and to the pages shipped in the home
// folder; web addresses go to the desktop's browser, anything else nowhere.
// The template is read once, when the page is first shown; the page is made
// again from it whenever the recent list changes.
class ctlHome final : public QWidget, public IPanel, public IMRUConsumer, public IEventSink {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
public:
    explicit ctlHome(QWidget* parent = nullptr);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    QTextBrowser* Browser() const { return m_browser; }
    // The page last written into the browser.
    QString PageHtml() const { return m_pageHtml; }
    Q_INVOKABLE void ShowHome();
    Q_INVOKABLE void LockAll() {}
    Q_INVOKABLE void UnlockAll() {}
    // A click on an address of the page; public so that the page's links can
    // be followed without a mouse.
    void BeforeNavigate(const QUrl& address);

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Rebuilds the page from the template; raises when it cannot be read.
    void RefreshPage(bool applyDefault);
    void RefreshQuietly(bool applyDefault);

    QTextBrowser* m_browser;
    HomeRequests m_requests;
    IMRUList* m_list = nullptr;
    QString m_key;
    QString m_pageHtml;
    // Startup.htm of the home folder as read the first time; null until then.
    QString m_template;
    QString m_templateFolder;
    bool m_enabled = true;
};

} // namespace document
