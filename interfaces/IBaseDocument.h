#pragma once

class IEventArgs;

// Members of the run document control ("MRVN5Control.Base") that the run tree
// pane calls on the active run window's document. The shell reaches the same
// control only by class name, Init and the Enabled property; everything else
// travels through the hub. The data-preparation commands are the document's
// invokable members, called by name (Base::ShowDataSetPartition and the rest).
class IBaseDocument {
public:
    virtual ~IBaseDocument() = default;

    // Passes a hub record to every panel (the record is the sender); a panel
    // that consumes it sets Handled, e.g. for the menu-group query -20.
    virtual void SendEventToAllPanels(IEventArgs& record) = 0;
    virtual void ShowHistoryPanel() = 0;
    virtual void DeploySelectedModelToExcel() = 0;
    virtual void DeploySelectedEnsembleToExcel() = 0;
};
