#include "library/results/LogisticRegressionViews.h"

#include "library/settings/AnalysisHelper.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/core/SqliteConnection.h"

#include <QFileInfo>

#include <exception>

namespace results {

LogisticRegressionViews::LogisticRegressionViews(QObject* parent) : QObject(parent) {}

bool LogisticRegressionViews::RemoveAnalysis(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    core::SqliteConnection db;
    if (!db.Open(path))
        return false;
    try {
        db.BeginTransaction();
    } catch (const std::exception&) {
        return false; // locked or read-only: the analysis stays
    }
    try {
        // Fixed table names: nothing of the caller's reaches the statements.
        for (const char* table : {"ModelDecileTable", "ModelDecileValues"})
            if (db.TableExists(QLatin1String(table)))
                db.Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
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
