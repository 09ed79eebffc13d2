/*
 * Keeps, for each data set, a run parameter with the ids of the models whose figures are out of
 * date, written as numbers separated by spaces. Questions go through Marks, a copy read once from
 * that parameter; changes read the list, alter it and write it back whole. MarkAll adds the run's
 * models and saves the run, whereas MarkCurrent only takes one id out of the parameter and does
 * not save.
 */
#include "library/foundation/StaleStats.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/RunParameter.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/core/runfile/keys/Status.h"

#include <QStringList>

namespace foundation {
namespace {

namespace keys = runfile::keys;

// Any value but kTesting selects the training list, kBoth included, so code that covers both sets
// expands it with DataSets first.
QString KeyOf(int dataSet)
{
    return QLatin1String(dataSet == StaleStats::kTesting ? keys::kStaleTestingStats : keys::kStaleTrainingStats);
}

std::set<long> Read(IRun* run, int dataSet)
{
    std::set<long> ids;
    // A run without parameters (a model shown before its run is wired) has no
    // marks.
    if (!run || !run->Parameters())
        return ids;
    const QString text = RunHelper::GetParam(KeyOf(dataSet), run, QString()).toString();
    // Parts that are not numbers are skipped: "3 x 7" gives 3 and 7.
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const long id = part.toLong(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

void Write(IRun* run, int dataSet, const std::set<long>& ids)
{
    const QString key = KeyOf(dataSet);
    // A run that never had a stale figure keeps its parameters as they are.
    if (ids.empty() && !RunHelper::HasParam(key, run))
        return;
    // The set is sorted and holds no duplicates, so 7, 3 and 7 are stored as "3 7".
    QStringList parts;
    for (long id : ids)
        parts << QString::number(id);
    RunHelper::StoreParam(key, parts.join(QLatin1Char(' ')), kParamString, run);
}

std::vector<int> DataSets(int dataSet)
{
    if (dataSet == StaleStats::kBoth)
        return {StaleStats::kTraining, StaleStats::kTesting};
    return {dataSet};
}

} // namespace

QString StaleStats::Text() { return QStringLiteral("stale: refresh"); }

QString StaleStats::ToolTip()
{
    return QStringLiteral("Computed on data that have changed since. Refresh or test the model in the History panel "
                          "for figures of the present data.");
}

// Later changes to the run's parameters do not reach a Marks object already built; build a new one
// after marking.
StaleStats::Marks::Marks(IRun* run, int dataSet) : m_ids(Read(run, dataSet)) {}

bool StaleStats::Marks::Contains(const IModel& model) const { return m_ids.count(model.ModelId()) > 0; }

bool StaleStats::IsStale(IRun* run, const IModel& model, int dataSet)
{
    return Marks(run, dataSet).Contains(model);
}

bool StaleStats::AnyStale(IRun* run, int dataSet)
{
    if (!run || !run->Models())
        return false;
    // Marks are checked against the models present, so a leftover id of a deleted model does not
    // make the run stale.
    for (int set : DataSets(dataSet)) {
        const Marks marks(run, set);
        if (marks.Empty())
            continue;
        for (const auto& model : run->Models()->Items())
            if (marks.Contains(*model))
                return true;
    }
    return false;
}

void StaleStats::MarkAll(IRun* run, int dataSet)
{
    if (!run || !run->HasModels() || !run->Models())
        return;
    auto* persist = dynamic_cast<IRunPersist*>(run);
    // Models not written yet have no lasting id: the write gives them one.
    bool unsaved = false;
    for (const auto& model : run->Models()->Items())
        unsaved = unsaved || model->ModelId() <= 0;
    // The saves write off the window's thread; the second one, right after
    // the first, writes the marks only (the models' outputs stay in the file).
    if (unsaved && persist)
        WaitHelpers::SaveRunOffWindow(persist, run->Path(), 0);
    // The model ids are read only after the first save, since that save may have given new ones.
    // They join the ids already marked.
    for (int set : DataSets(dataSet)) {
        std::set<long> ids = Read(run, set);
        for (const auto& model : run->Models()->Items())
            ids.insert(model->ModelId());
        Write(run, set, ids);
    }
    if (persist)
        WaitHelpers::SaveRunOffWindow(persist, run->Path(), 0);
    run->SetChanged(true);
}

void StaleStats::MarkCurrent(IRun* run, const IModel& model, int dataSet)
{
    if (!run)
        return;
    for (int set : DataSets(dataSet)) {
        std::set<long> ids = Read(run, set);
        // Writing only when an id was removed leaves the parameter untouched for a model that had
        // no mark.
        if (ids.erase(model.ModelId()) > 0)
            Write(run, set, ids);
    }
}

QString StaleStats::Figure(const Marks& marks, const IModel& model, const QString& text)
{
    return marks.Contains(model) ? Text() : text;
}

} // namespace foundation
