#pragma once
#include "interfaces/ISqliteConnection.h"
#include "platform/core/runfile/SqliteDb.h"

#include <QObject>
#include <memory>

namespace core {

// ISqliteConnection over the Qt-free SQLite wrapper. Created by class name
// "MRVN5Core.SqliteConnection". Values travel as bound parameters only.
class SqliteConnection final : public QObject, public ISqliteConnection {
    Q_OBJECT
public:
    explicit SqliteConnection(QObject* parent = nullptr);
    ~SqliteConnection() override;

    bool Open(const QString& path) override;
    bool IsOpen() const override;
    void Close() override;
    void Execute(const QString& statement, const Params& params = {}) override;
    std::unique_ptr<ISqliteReader> ExecuteQuery(const QString& statement, const Params& params = {}) override;
    std::unique_ptr<ISqliteRecordset> ExecuteQueryEx(const QString& statement, const Params& params = {}) override;
    bool TableExists(const QString& name) override;
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;

    // The wrapped database, for the core's own readers and writers.
    runfile::SqliteDb& Db() { return *m_db; }
    // Binds one value by its type: null, bool and whole numbers as integers,
    // floating numbers as doubles, everything else as text.
    static void BindValue(runfile::SqliteStatement& statement, int index, const QVariant& value);

private:
    std::shared_ptr<runfile::SqliteDb> m_db;
};

} // namespace core
