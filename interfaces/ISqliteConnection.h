#pragma once
#include "interfaces/ISqliteReader.h"
#include "interfaces/ISqliteRecordset.h"
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// A connection to one SQLite database file. Every value that a statement
// carries is passed in `params` and bound to the "?" placeholders in order;
// never paste outside text into a statement. Failures raise MrvnError with
// SQLite's message.
class ISqliteConnection {
public:
    using Params = std::vector<QVariant>;

    virtual ~ISqliteConnection() = default;
    // False when the file cannot be opened as a database.
    virtual bool Open(const QString& path) = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    virtual void Execute(const QString& statement, const Params& params = {}) = 0;
    virtual std::unique_ptr<ISqliteReader> ExecuteQuery(const QString& statement, const Params& params = {}) = 0;
    virtual std::unique_ptr<ISqliteRecordset> ExecuteQueryEx(const QString& statement, const Params& params = {}) = 0;
    virtual bool TableExists(const QString& name) = 0;
    virtual void BeginTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
};
