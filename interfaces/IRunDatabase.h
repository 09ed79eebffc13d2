#pragma once
#include <QString>

class ISqliteConnection;

// The run's hold on its working file.
class IRunDatabase {
public:
    virtual ~IRunDatabase() = default;
    // Attaches the run to a database file again (an existing connection may
    // be handed in, else the run opens its own).
    virtual void Open(ISqliteConnection* connection, const QString& path) = 0;
    // Lets go of the file so that it can be copied or the run dropped.
    virtual void Close(long flags = 0) = 0;
    virtual bool IsOpen() const = 0;
    // The run's own connection (null while closed).
    virtual ISqliteConnection* Connection() = 0;
};

// The same interface as some callers name it.
using IRunConnection = IRunDatabase;
