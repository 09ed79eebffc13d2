/*
 * Ties the interfaces a host uses to one FunctionsPresenter and the widgets that show it. Calls
 * from the host mostly pass straight to the presenter, which answers through the private
 * IFunctionsView overrides. The presenter is held by value, so it lives as long as the panel.
 */
#pragma once
#include "interfaces/IClipboard.h"
#include "interfaces/IConstructor.h"
#include "interfaces/IContextHelp.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"
#include "library/functions/FunctionsPresenter.h"

#include <QWidget>

class QCheckBox;
class QTabWidget;

namespace functions {

class ctlFunctionList;

// The Functions panel of a run window: the tab "Functions" with the built-in
// functions and the dynamic UDFs, and the tab "Static UDFs". The rules live
// in FunctionsPresenter; this widget shows them and raises the panel's events
// to its host.
class ctlFunctions final : public QWidget,
                           public IPanel,
                           public IConstructor,
                           public IClipboard,
                           public IContextHelp,
                           public IDisposable,
                           public IFunctionsView {
    Q_OBJECT
public:
    explicit ctlFunctions(QWidget* parent = nullptr);
    // Must detach the views and delete the tabs itself, before the members are destroyed.
    ~ctlFunctions() override;

    FunctionsPresenter& Presenter() { return m_presenter; }
    QTabWidget* Tabs() const { return m_tabs; }
    ctlFunctionList* MathFuncs() const { return m_mathFuncs; }
    ctlFunctionList* UdfFuncs() const { return m_udfFuncs; }
    QCheckBox* UseUdfsBox() const { return m_useUdfs; }

    // IPanel
    QString Status() const override { return m_presenter.Status(); }
    QString FeatureName() const override { return QStringLiteral("Functions"); }
    bool SuspendEvents() const override { return m_presenter.AreEventsSuspended(); }
    void SetSuspendEvents(bool value) override { m_presenter.SetEventsSuspended(value); }
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // IConstructor
    bool Init(QVariantList& arguments) override;
    // IClipboard
    void Cut() override {}
    // Copying is the one clipboard command with an effect here; Cut and Paste are empty, and
    // Supports answers true for no other operation.
    void Copy() override;
    void Paste() override {}
    bool Supports(long operation) override;
    QString GetCaption(long) override { return QString(); }
    // IContextHelp
    QString Context() const override { return m_presenter.HelpContext(); }
    // IDisposable
    void Dispose(bool isDisposing) override;

    // Invokable, so that these three can be called by name through the meta-object; the two lock
    // calls are found there but do nothing.
    Q_INVOKABLE void HistoryChanged();
    Q_INVOKABLE void LockAll() {}
    Q_INVOKABLE void UnlockAll() {}

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // Copies state from the presenter to the widgets, never back.
    void Render();
    // IFunctionsView
    void Raise(int event, QVariantList& arguments) override;
    void CopyStatusChanged() override;
    void Refreshed() override { Render(); }
    bool AskYesNo(const QString& text) override;
    void Inform(const QString& text) override;
    // True means that item now holds the saved function; on false it has not been assigned.
    bool EditScript(long mode, FunctionItem& item, bool isNew) override;
    QString ChooseImportFile(const QString& title) override;
    bool HistoryProtection() override;

    // Keep this ahead of the list pointers: members are built in the order of declaration, and the
    // constructor passes the presenter's lists to both faces.
    FunctionsPresenter m_presenter;
    // The widgets from here on belong to Qt's parent tree, not to these pointers; they are gone
    // once the destructor has deleted m_tabs.
    QTabWidget* m_tabs;
    ctlFunctionList* m_mathFuncs;
    ctlFunctionList* m_udfFuncs;
    QCheckBox* m_useMath;
    QCheckBox* m_useUdfs;
    // True only while Render sets the widgets, so that the tab change it causes is not taken for
    // the user's.
    bool m_rendering = false;
};

} // namespace functions
