#include "library/results/LogisticRegressionViews.h"

#include "library/settings/AnalysisHelper.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/SqliteConnection.h"

#include <QFileInfo>

#include <exception>
#include <vector>

namespace results {

LogisticRegressionViews::LogisticRegressionViews(QObject* parent) : QObject(parent) {}

bool LogisticRegressionViews::RemoveAnalysis(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    core::SqliteConnection db;
    if (!db.Open(path))
        return false;
    // Only the tables that hold rows are emptied. A run with nothing stored
    // (the usual case) is not written at all: a write here is a commit with
    // its sync on the caller's thread, which on a large run flushes what the
    // run's own saves left to the disk, and it makes the run's next save
    // rewrite the whole file, as it no longer knows what the file holds.
    std::vector<QString> filled;
    try {
        // Fixed table names: nothing of the caller's reaches the statements.
        for (const char* table : {"ModelDecileTable", "ModelDecileValues"}) {
            const QString name = QLatin1String(table);
            if (!db.TableExists(name))
                continue;
            auto rows = db.ExecuteQuery(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + name + QLatin1Char(')'));
            if (!rows || !rows->ReadNext() || rows->GetLong(0) != 0)
                filled.push_back(name);
        }
    } catch (const std::exception&) {
        return false;
    }
    if (filled.empty())
        return true;
    try {
        db.BeginTransaction();
    } catch (const std::exception&) {
        return false; // locked or read-only: the analysis stays
    }
    try {
        for (const QString& table : filled)
            db.Execute(QStringLiteral("DELETE FROM ") + table);
        db.Commit();
    } catch (const std::exception&) {
        db.Rollback();
        return false;
    }
    return true;
}

namespace {
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QString::fromLatin1(settings::AnalysisHelper::LogisticRegressionClass),
        [](QObject* parent) -> QObject* { return new LogisticRegressionViews(parent); });
    return true;
}();
} // namespace

} // namespace results
