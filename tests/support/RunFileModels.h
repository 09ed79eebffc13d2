#pragma once
// What a run file holds of its models, read through a connection of its own.
#include "platform/core/runfile/SqliteDb.h"

#include <QString>

#include <vector>

namespace testsupport {

// The ids of the models the run file holds, in ascending order.
inline std::vector<long> ModelIdsOnDisk(const QString& path)
{
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto s = db.Prepare("SELECT Id FROM Models ORDER BY Id");
    std::vector<long> ids;
    while (s.Step())
        ids.push_back(static_cast<long>(s.GetInt64(0)));
    return ids;
}

// A model's outputs as the run file holds them, in their rows' order.
inline std::vector<double> OutputsOnDisk(const QString& path, long modelId)
{
    runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto s = db.Prepare("SELECT Value FROM ModelResults WHERE ModelId = ? ORDER BY rowid");
    s.Bind(1, modelId);
    std::vector<double> values;
    while (s.Step())
        values.push_back(s.GetDouble(0));
    return values;
}

} // namespace testsupport
