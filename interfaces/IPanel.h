#pragma once
#include <QString>

#include <algorithm>
#include <memory>

class IEventArgs;
class IRun;
class IRunParameters;
class QObject;
class QWidget;

// Who passes a command to a panel: the host itself (a QObject) or, when the
// host forwards a hub event to all panels, the event's record, on which a
// panel that consumes the event sets Handled.
struct PanelSender {
    PanelSender(QObject* object) : Object(object) {}
    PanelSender(IEventArgs* record) : Record(record) {}

    QObject* Object = nullptr;
    IEventArgs* Record = nullptr;
};

// Ids the host passes to IPanel::ProcessCommand besides the command ids and
// the hub events it forwards (hubevent::kChildActivated, kClassChanged, ...).
namespace panelevent {
enum PanelEventId : long {
    kReloadBuckets = -22, // the settings panel re-reads the bucket count
    kShowStatus = -1015,  // the panel is shown; the value is its status
};
} // namespace panelevent

// What every panel of the run document offers its host. The host shows a
// panel by setting IsActive, passing panelevent::kShowStatus with the status
// to ProcessCommand, then calling Restore; it reads Status when it leaves it.
// A panel names its feature and handles Restore and ProcessCommand; the rest
// has defaults that most panels keep: the shown flag and the event
// suspension count are kept here, no model is required, the status is empty
// and Clear does nothing.
class IPanel {
public:
    virtual ~IPanel() = default;

    virtual bool IsActive() const { return m_active; }
    virtual void SetIsActive(bool value) { m_active = value; }
    // The host refuses to show the panel while the run has no usable model.
    virtual bool ModelRequired() const { return false; }
    // The panel's current sub-view; empty for panels without sub-views.
    virtual QString Status() const { return {}; }
    // The fixed key that starts every view name selecting the panel
    // ("Data", "Settings", "Run", "History", ...).
    virtual QString FeatureName() const = 0;
    // Nests: every True needs its False; a False with none pending is
    // ignored.
    virtual bool SuspendEvents() const { return m_suspend > 0; }
    virtual void SetSuspendEvents(bool value) { m_suspend = value ? m_suspend + 1 : std::max(0, m_suspend - 1); }
    virtual void Clear() {}
    // A closed run's window deletes its panels one a turn of the event loop.
    // Before that, a panel whose widgets take long to delete hands them over
    // a part a call, to be deleted as the panels are; null when none is left.
    virtual QWidget* ReleasePart() { return nullptr; }
    // Fills the panel from the run for the given sub-view. Reports no failure
    // to the host: what goes wrong stays inside the panel.
    virtual void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) = 0;
    // A command or notification addressed to the panel; unknown ids are
    // ignored.
    virtual void ProcessCommand(PanelSender sender, long id, QString& value) = 0;

private:
    bool m_active = false;
    int m_suspend = 0;
};
