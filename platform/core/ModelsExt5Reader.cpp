/*
 * Copies values from the ModelsExt5 table back into models in memory. The two readers of all
 * models hand ReadRows a query and a function that applies one row; the reader of a single model
 * runs its own query and needs no lookup in the history. Rows come in Id order, so a later row for
 * a model overwrites an earlier one.
 */
#include "platform/core/ModelsExt5Reader.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "platform/core/runfile/SqliteDb.h"

namespace core {

namespace {

// The query must put ModelId in column 4, counted from 0, since the lookup reads it there. Only
// MrvnError is caught; other exceptions reach the caller.
template <typename Apply>
void ReadRows(IRun& run, const char* sql, Apply apply)
{
    try {
        runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadOnly);
        if (!db.TableExists("ModelsExt5"))
            return;
        auto s = db.Prepare(sql);
        while (s.Step()) {
            auto model = run.Models()->ItemById(static_cast<long>(s.GetInt64(4)));
            if (!model)
                return;
            apply(*model, s);
        }
    } catch (const MrvnError&) {
        // The readers are best effort by contract: values read so far stay.
    }
}

} // namespace

void ModelsExt5Reader::ReadThresholdStats(IRun& run)
{
    // The constant 0 fills column 3 so that ModelId lands in column 4, where ReadRows looks.
    ReadRows(run, "SELECT Slope, Intercept, RoundingThreshold, 0, ModelId FROM ModelsExt5 ORDER BY Id",
             [](IModel& m, const runfile::SqliteStatement& s) {
                 m.SetSlope(s.GetDouble(0));
                 m.SetIntercept(s.GetDouble(1));
                 m.SetRoundingThreshold(s.GetDouble(2));
             });
}

void ModelsExt5Reader::ReadModelThresholdStats(IRun& run, IModel& model)
{
    try {
        runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadOnly);
        if (!db.TableExists("ModelsExt5"))
            return;
        auto s = db.Prepare("SELECT Slope, Intercept, RoundingThreshold FROM ModelsExt5 WHERE ModelId = ? ORDER BY Id");
        // Parameters count from 1, result columns from 0.
        s.Bind(1, model.ModelId());
        while (s.Step()) {
            model.SetSlope(s.GetDouble(0));
            model.SetIntercept(s.GetDouble(1));
            model.SetRoundingThreshold(s.GetDouble(2));
        }
    } catch (const MrvnError&) {
        // Best effort, as the other readers.
    }
}

void ModelsExt5Reader::ReadTargetStats(IRun& run)
{
    // Four values fill columns 0 to 3, so ModelId needs no filler before it.
    ReadRows(run, "SELECT TrainAverage, TrainStdev, TrainMin, TrainMax, ModelId FROM ModelsExt5 ORDER BY Id",
             [](IModel& m, const runfile::SqliteStatement& s) {
                 m.SetTrainAverage(s.GetDouble(0));
                 m.SetTrainStdev(s.GetDouble(1));
                 m.SetTrainMin(s.GetDouble(2));
                 m.SetTrainMax(s.GetDouble(3));
             });
}

} // namespace core
