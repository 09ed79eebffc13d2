#pragma once
#include "interfaces/IClipboard.h"
#include "interfaces/IConstructor.h"
#include "interfaces/IContextHelp.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IMRUConsumer.h"
#include "interfaces/IPanel.h"
#include "interfaces/IPrintable.h"

#include <QStringList>
#include <QWidget>
#include <cstdint>

class QTextBrowser;

namespace document {

// The run report panel: an HTML summary of the run (data sets, settings, the
// current model's statistics, the function set and the model history) that
// the user can copy and print. It is rebuilt each time the panel is shown.
class WebBrowserEx final : public QWidget,
                           public IPanel,
                           public IConstructor,
                           public IClipboard,
                           public IPrintable,
                           public IMRUConsumer,
                           public IEventSink,
                           public IContextHelp {
    Q_OBJECT
    Q_PROPERTY(QString TypeName READ TypeName)
public:
    explicit WebBrowserEx(QWidget* parent = nullptr);

    QString TypeName() const { return QStringLiteral("WebBrowserEx"); }
    QString Path() const { return m_path; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    QTextBrowser* Browser() const { return m_browser; }
    // The page last written into the browser, whole (its model tables may
    // still be on their way into the browser).
    QString PageHtml() const { return m_pageHtml; }
    // Writes the report into the browser: the page at once, and the model
    // history's tables in later turns of the event loop, a few at a time, so
    // that a run with many models keeps its window answering.
    Q_INVOKABLE void ShowRunPage();
    // Every model table of the page is in the browser.
    bool PageComplete() const { return m_nextTable >= m_tables.size(); }
    // Puts the tables still to come into the browser now.
    void FinishPage();
    Q_INVOKABLE void UpdateMRU();
    Q_INVOKABLE void ShowZEBPage() {}
    // The per-user check of cmd::kRefreshReport (all models or the current one).
    static bool IsFullReportChecked();

    // IPanel
    QString FeatureName() const override { return QStringLiteral("RunReport"); }
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // IConstructor
    bool Init(QVariantList& arguments) override;
    // IClipboard
    void Cut() override {}
    void Copy() override;
    void Paste() override {}
    bool Supports(long operation) override;
    QString GetCaption(long operation) override;
    // IPrintable
    bool CanPrint() const override { return true; }
    QString PrintCaption() const override { return QStringLiteral("&Print Report"); }
    void PrintContents(QPrinter* printer) override;
    // IMRUConsumer
    void Init(IMRUList* list) override;
    void Update() override { ShowZEBPage(); }
    // IEventSink
    void SetHub(IHub*) override {}
    void Handle(QObject* sender, IEventArgs& args) override;
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }
    // IContextHelp
    QString Context() const override { return QString(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The page's width: the view's, less what Qt's tables may overrun.
    void FitPageToView();
    void AttachRun(std::shared_ptr<IRun> run);
    // Appends the next model tables to the browser's page: all of them, or as
    // many as fit in one turn, the rest in the next.
    void PutTables(bool all);
    void PutTablesLater();

    QTextBrowser* m_browser;
    std::shared_ptr<IRun> m_run;
    QString m_path;
    QString m_runPath;
    QString m_key;
    QString m_pageHtml;
    QStringList m_tables;
    qsizetype m_nextTable = 0;
    // Counts the pages written: a turn meant for an older page does nothing.
    quint64 m_pageNumber = 0;
    bool m_enabled = false;
};

} // namespace document
