#pragma once
#include <QObject>
#include <QVariantList>

// How a panel raises its events to the document control that hosts it. A
// panel's events are numbered by their position in the panel's event list,
// from 1; the arguments come in declaration order and the host may change
// those the panel passes by reference (a cancel flag, an answer).
class IPanelHost {
public:
    virtual ~IPanelHost() = default;

    virtual void PanelEvent(QObject* panel, int eventNumber, QVariantList& arguments) = 0;
};

// Finds the host of a panel among its parents; nullptr when it has none.
inline IPanelHost* FindPanelHost(QObject* panel)
{
    for (QObject* o = panel ? panel->parent() : nullptr; o; o = o->parent())
        if (auto* host = dynamic_cast<IPanelHost*>(o))
            return host;
    return nullptr;
}
