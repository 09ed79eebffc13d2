#include "library/foundation/WorkLock.h"

#include "interfaces/HubEvents.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IHub.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"

#include <QObject>
#include <QString>

namespace foundation {

namespace {

// The locks held now, all together.
int& Depth()
{
    static int depth = 0;
    return depth;
}

// The sender of the lock's LockAll and Unlock: the hub counts holds by
// sender, so the work's holds are one of their own, apart from a run's.
QObject& Sender()
{
    static QObject* sender = [] {
        auto* object = new QObject;
        object->setObjectName(QStringLiteral("WorkLock"));
        return object;
    }();
    return *sender;
}

void Send(long id, const char* name)
{
    IHub* hub = LibraryServices::Hub();
    if (!hub)
        return;
    auto args = hub->CreateArgs(id, QLatin1String(name));
    if (args)
        hub->SendEvent(&Sender(), *args);
}

} // namespace

WorkLock::WorkLock()
{
    if (Depth()++ > 0)
        return;
    try {
        Send(hubevent::kLockAll, "LockAll");
    } catch (...) {
        // Counted all the same: the Unlock at the end undoes what was locked.
        Logger::LogCurrentException(QStringLiteral("WorkLock::LockAll"));
    }
}

WorkLock::~WorkLock()
{
    if (--Depth() > 0)
        return;
    Depth() = 0;
    try {
        Send(hubevent::kUnlock, "Unlock");
    } catch (...) {
        Logger::LogCurrentException(QStringLiteral("WorkLock::Unlock"));
    }
}

bool WorkLock::Held() { return Depth() > 0; }

} // namespace foundation
