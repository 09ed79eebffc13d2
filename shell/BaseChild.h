#pragma once
#include "interfaces/IDisposable.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IEventSuspend.h"
#include "interfaces/IMRUConsumer.h"
#include "interfaces/IStateConsumer.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <functional>
#include <memory>

class IDocumentCreator;
class QLabel;

namespace shell {

class DocumentType;
struct ShellContext;

// The run window: an MDI child that hosts one document control created by
// the class name its document type names, and stands between that control
// and the rest of the shell. Hub events reach the window first and are passed
// on to the control; the control's own events go into the hub.
//
// The window handle is a number unique in the process; the control library
// keys runs by it.
class BaseChild final : public QWidget,
                        public IEventSink,
                        public IMRUConsumer,
                        public IStateConsumer,
                        public IEventSuspend,
                        public IDisposable {
    Q_OBJECT
    Q_PROPERTY(bool Locked READ Locked WRITE SetLocked)
    Q_PROPERTY(QObject* DataSource READ DataSource)
    Q_PROPERTY(int hWnd READ hWndInt)
    Q_PROPERTY(QString Caption READ Caption)

public:
    // Close reasons of a close request.
    enum CloseReason {
        UserClose = 0,
        ProgramClose = 1,
        MainWindowClosing = 4
    };
    // Asked when the user closes the window from its own close box:
    // (handle as decimal text, child is calling, reason) → may it close.
    using CloseHandler = std::function<bool(const QString&, bool, int)>;

    explicit BaseChild(const ShellContext& context, QWidget* parent = nullptr);
    ~BaseChild() override;

    void Init(long parentWindow, std::shared_ptr<DocumentType> documentType, IDocumentCreator* creator);
    void OnReady();

    std::shared_ptr<DocumentType> DocType() const { return m_docType; }
    QObject* DataSource() const { return m_control; }
    QString ControlName() const { return m_controlName; }
    bool Locked() const { return m_locked; }
    void SetLocked(bool locked);
    QStringList CurrentStates() const;
    bool IsUnloading() const { return m_isUnloading; }
    long LastSequence() const { return m_lastSequence; }
    long hWnd() const { return m_hWnd; }
    int hWndInt() const { return static_cast<int>(m_hWnd); }
    // The title without the unsaved-changes mark "[*]".
    QString Caption() const
    {
        QString caption = windowTitle();
        return caption.remove(QStringLiteral("[*]"));
    }
    // Whether the window hosts a run (not the home page or another page).
    bool IsRunWindow() const;
    QLabel* LoadingLabel() const { return m_lblLoading; }

    void SetCloseHandler(CloseHandler handler) { m_closeHandler = std::move(handler); }
    void SetActivateNext(std::function<void(BaseChild*)> activateNext) { m_activateNext = std::move(activateNext); }
    // Closes the window as program code does (no question); false when the
    // close was refused (the window is locked).
    bool Unload(int reason = ProgramClose);
    // The window became the active one: tells the hub (-13).
    void OnActivated();
    // Gives the keyboard focus to the view the window shows (its control's
    // "FocusView" where it has one, else the control).
    void FocusView();

    // IEventSink
    void SetHub(IHub* hub) override;
    void Handle(QObject* sender, IEventArgs& args) override;
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }
    // IMRUConsumer
    void Init(IMRUList* list) override;
    void Update() override;
    // IStateConsumer
    void Init(IStateManager* stateManager) override;
    void StateChanged(long itemId, long previousState, long newState) override;
    // IEventSuspend
    bool SuspendEvents() const override;
    void SetSuspendEvents(bool value) override;
    // IDisposable
    void Dispose(bool isDisposing) override;

public slots:
    // A hosted control's generic event: exactly (sender, IEventArgs) goes to
    // the hub; any other parameter count is ignored.
    void OnControlEvent(const QVariantList& parameters);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The window is the main window's active run window.
    bool IsActiveChild() const;
    void FitControl();
    void ReleaseControl();

    const ShellContext& m_context;
    std::shared_ptr<DocumentType> m_docType;
    QPointer<QObject> m_control;
    QString m_controlName;
    QLabel* m_lblLoading;
    bool m_locked = false;
    // The view had the keyboard focus when the lock came.
    bool m_focusBeforeLock = false;
    bool m_isUnloading = false;
    long m_lastSequence = 0;
    QString m_key;
    long m_hWnd;
    int m_closeReason = UserClose;
    CloseHandler m_closeHandler;
    std::function<void(BaseChild*)> m_activateNext;
};

} // namespace shell
