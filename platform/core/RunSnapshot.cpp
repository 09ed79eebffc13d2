/*
 * Copies a run's settings, functions and models on construction and writes them back into a run on
 * request. Both directions first cast the run's three collections to the library's concrete
 * classes and do nothing unless all three casts succeed. Models are kept as shared pointers beside
 * their copied data, so the same objects are refilled rather than replaced.
 */
#include "platform/core/RunSnapshot.h"

#include "platform/core/FunctionSet.h"
#include "platform/core/Model.h"
#include "platform/core/ModelHistory.h"
#include "platform/core/RunParameters.h"

#include "interfaces/IRun.h"

#include <utility>

namespace core {

namespace {

struct Parts {
    RunParameters* Parameters = nullptr;
    FunctionSet* Functions = nullptr;
    ModelHistory* Models = nullptr;
    bool Complete() const { return Parameters && Functions && Models; }
};

Parts PartsOf(IRun& run)
{
    return {dynamic_cast<RunParameters*>(run.Parameters()), dynamic_cast<FunctionSet*>(run.FunctionSet()),
            dynamic_cast<ModelHistory*>(run.Models())};
}

// The model's data without its outputs, which may be millions of values:
// they are moved aside for the copy and back.
runfile::StoredModel WithoutOutputs(Model& model)
{
    std::vector<double> outputs = std::move(model.Data().Results);
    // A moved-from vector is valid but unspecified, so clear() makes sure the copy starts without
    // values.
    model.Data().Results.clear();
    runfile::StoredModel copy = model.Data();
    model.Data().Results = std::move(outputs);
    return copy;
}

} // namespace

RunSnapshot::RunSnapshot(IRun& run)
{
    const Parts parts = PartsOf(run);
    if (!parts.Complete())
        return;
    m_parameters = parts.Parameters->ToRows();
    m_functions = parts.Functions->ToRows();
    for (const auto& model : parts.Models->Models())
        m_models.push_back({model, WithoutOutputs(*model)});
    m_current = parts.Models->CurrentPosition();
    m_taken = true;
}

void RunSnapshot::PutBack(IRun& run) const
{
    const Parts parts = PartsOf(run);
    if (!m_taken || !parts.Complete())
        return;
    // Each changed flag is read before its reload and set again after it, so putting rows back
    // leaves the flag as it stood.
    const bool parametersChanged = parts.Parameters->Changed();
    parts.Parameters->LoadRows(m_parameters);
    parts.Parameters->SetChanged(parametersChanged);
    const bool functionsChanged = parts.Functions->Changed();
    parts.Functions->LoadRows(m_functions);
    parts.Functions->SetChanged(functionsChanged);
    std::vector<std::shared_ptr<Model>> models;
    models.reserve(m_models.size());
    for (const Kept& kept : m_models) {
        // The kept data has an empty Results, so assigning it alone would erase the outputs the
        // model holds now.
        std::vector<double> outputs = std::move(kept.Object->Data().Results);
        kept.Object->Data() = kept.Data;
        kept.Object->Data().Results = std::move(outputs);
        models.push_back(kept.Object);
    }
    parts.Models->PutBack(std::move(models), m_current);
}

} // namespace core
