/*
 * Keeps a run's models in order, with m_current as the slot of the current one or -1 for none.
 * Callers of the history count positions from 1, while the list is indexed from 0. Models are
 * found by address, and those that are new, added or loaded pass through Append, which settles
 * their id and binds them. For a save, ToStored copies the rows out and AdoptIds brings the ids
 * back by position, so the list must keep its order in between.
 */
#include "platform/core/ModelHistory.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/ResultFile.h"

#include <algorithm>

namespace core {

namespace {
constexpr const char* kSource = "ModelHistory";
} // namespace

std::shared_ptr<Model> ModelHistory::ModelAt(long position) const
{
    if (position < 1 || position > Count())
        throw MrvnError(9, kSource, "Subscript out of range");
    return m_models[position - 1];
}

std::shared_ptr<IModel> ModelHistory::Item(long position) const { return ModelAt(position); }

std::shared_ptr<IModel> ModelHistory::ItemById(long modelId) const
{
    for (const auto& m : m_models) {
        if (m->ModelId() == modelId)
            return m;
    }
    return nullptr;
}

std::vector<std::shared_ptr<IModel>> ModelHistory::Items() const { return {m_models.begin(), m_models.end()}; }

// No upper bound is checked here: whatever shortens or reorders m_models must set m_current again.
std::shared_ptr<IModel> ModelHistory::CurrentModel() const { return m_current >= 0 ? m_models[m_current] : nullptr; }

int ModelHistory::Find(const IModel* model) const
{
    for (std::size_t i = 0; i < m_models.size(); ++i) {
        if (m_models[i].get() == model)
            return static_cast<int>(i);
    }
    return -1;
}

void ModelHistory::SetCurrentModel(const std::shared_ptr<IModel>& model)
{
    const int i = Find(model.get());
    if (i < 0)
        throw MrvnError(5, kSource, "The model is not in the history.");
    m_current = i;
    m_changed = true;
}

void ModelHistory::GotoIndex(long position)
{
    ModelAt(position);
    m_current = static_cast<int>(position - 1);
    m_changed = true;
}

void ModelHistory::GotoModelId(long modelId)
{
    const auto model = ItemById(modelId);
    if (!model)
        throw MrvnError(5, kSource, "No model with id " + std::to_string(modelId) + ".");
    SetCurrentModel(model);
}

long ModelHistory::LastModelNumber() const
{
    long last = 0;
    for (const auto& m : m_models)
        last = std::max(last, m->Index());
    return last;
}

// Temporary ids count down from -1, so models not yet saved stay distinct for ItemById. Only an id
// of 0 is replaced, which lets Load keep the ids of the file.
void ModelHistory::Append(std::shared_ptr<Model> model)
{
    // Models not yet stored get negative ids until the file assigns theirs.
    if (model->ModelId() == 0)
        model->SetModelId(m_nextTemporaryId--);
    if (m_binder)
        m_binder(*model);
    m_models.push_back(std::move(model));
    m_changed = true;
}

std::shared_ptr<IModel> ModelHistory::NewModel(IRun& run)
{
    auto model = std::make_shared<Model>();
    model->Init(run);
    // Worked out before the model joins the list: with numbers 3 and 7 held, it gets 8.
    model->SetIndex(LastModelNumber() + 1);
    Append(model);
    if (m_current < 0)
        m_current = static_cast<int>(m_models.size()) - 1;
    return model;
}

// Puts a fresh copy of newModel in the old one's slot, so m_current needs no change. Whoever still
// holds oldModel has an object that Find no longer knows.
bool ModelHistory::ReplaceModel(const std::shared_ptr<IModel>& oldModel, const std::shared_ptr<IModel>& newModel, long)
{
    const int i = Find(oldModel.get());
    if (i < 0 || !newModel)
        return false;
    auto replacement = std::make_shared<Model>();
    replacement->ImportFrom(*newModel);
    replacement->SetIsImported(false);
    replacement->SetModelId(oldModel->ModelId());
    replacement->SetIndex(oldModel->Index());
    if (m_binder)
        m_binder(*replacement);
    m_models[i] = std::move(replacement);
    m_changed = true;
    return true;
}

// Appends a neutral gene to the model rather than reading it again. The history counts as changed
// even for a null model.
void ModelHistory::RefreshModel(const std::shared_ptr<IModel>& model)
{
    if (model)
        model->AddNeutralGene();
    m_changed = true;
}

void ModelHistory::RefreshModels()
{
    for (const auto& m : m_models) {
        if (m_binder)
            m_binder(*m);
    }
}

void ModelHistory::PutBack(std::vector<std::shared_ptr<Model>> models, int current)
{
    m_models = std::move(models);
    m_current = current >= 0 && current < static_cast<int>(m_models.size()) ? current : -1;
    m_changed = true;
}

void ModelHistory::RemoveModels(const std::vector<std::shared_ptr<IModel>>& models)
{
    // Held as a pointer because slots shift: with the current model in slot 3 and slots 0 and 1
    // removed, it is found again in slot 1. If it was itself removed, m_current becomes -1.
    const auto current = CurrentModel();
    std::erase_if(m_models, [&](const std::shared_ptr<Model>& m) {
        return std::any_of(models.begin(), models.end(), [&](const auto& r) { return r.get() == m.get(); });
    });
    m_current = current ? Find(current.get()) : -1;
    m_changed = true;
}

void ModelHistory::DeleteModel(const std::shared_ptr<IModel>& model) { RemoveModels({model}); }

void ModelHistory::KeepOnly(const std::shared_ptr<IModel>& model)
{
    std::vector<std::shared_ptr<IModel>> others;
    for (const auto& m : m_models) {
        if (m.get() != model.get())
            others.push_back(m);
    }
    RemoveModels(others);
    // Makes the kept model current when the removal took the current one away.
    CommitChanges();
}

void ModelHistory::CommitChanges()
{
    if (m_models.empty())
        m_current = -1;
    else if (m_current < 0 || m_current >= static_cast<int>(m_models.size()))
        m_current = static_cast<int>(m_models.size()) - 1;
    m_changed = true;
}

void ModelHistory::RenameAllModels()
{
    long number = 1;
    for (const auto& m : m_models)
        m->SetIndex(number++);
    m_changed = true;
}

// An incomplete order loses no model: list A B C D with order C A C gives C A B D. Repeats and
// models not in the history are skipped, and the rest follow in their old sequence.
void ModelHistory::SetOrder(const std::vector<std::shared_ptr<IModel>>& order)
{
    const auto current = CurrentModel();
    std::vector<std::shared_ptr<Model>> ordered;
    ordered.reserve(m_models.size());
    for (const auto& wanted : order) {
        const int at = Find(wanted.get());
        if (at >= 0
            && std::find(ordered.begin(), ordered.end(), m_models[static_cast<std::size_t>(at)]) == ordered.end())
            ordered.push_back(m_models[static_cast<std::size_t>(at)]);
    }
    for (const auto& m : m_models)
        if (std::find(ordered.begin(), ordered.end(), m) == ordered.end())
            ordered.push_back(m);
    m_models = std::move(ordered);
    m_current = current ? Find(current.get()) : -1;
    m_changed = true;
}

void ModelHistory::Reload()
{
    // Only empties the list; nothing is read here. m_nextTemporaryId runs on, so temporary ids
    // handed out earlier do not come back.
    m_models.clear();
    m_current = -1;
    m_changed = true;
}

long ModelHistory::AddFromFile(IRun& run, const QString& resultFile)
{
    // Read everything first: a damaged file adds nothing.
    return AddModels(run, runfile::ReadResultFile(resultFile.toStdString()));
}

long ModelHistory::AddModels(IRun& run, std::vector<runfile::StoredModel> stored)
{
    long number = LastModelNumber();
    // The models of one evolution form one run of the history, numbered
    // after the highest run the history holds.
    long runNumber = 0;
    for (const auto& m : m_models)
        runNumber = std::max(runNumber, m->RunIndex());
    ++runNumber;
    for (auto& s : stored) {
        // Incoming ids could clash with those held here; 0 makes Append hand out a temporary one.
        s.Id = 0;
        s.Selected = false;
        s.RunIndex = runNumber;
        // Numbers must rise: after a last number of 5, incoming 3, 9, 9 become 6, 9, 10.
        if (s.Index <= number)
            s.Index = number + 1;
        number = s.Index;
        auto model = std::make_shared<Model>(std::move(s));
        model->Init(run);
        Append(std::move(model));
    }
    if (!stored.empty())
        m_current = static_cast<int>(m_models.size()) - 1;
    return static_cast<long>(stored.size());
}

void ModelHistory::Load(std::vector<runfile::StoredModel> models)
{
    m_models.clear();
    m_current = -1;
    for (auto& s : models) {
        const bool selected = s.Selected;
        Append(std::make_shared<Model>(std::move(s)));
        if (selected)
            m_current = static_cast<int>(m_models.size()) - 1;
    }
    if (m_current < 0 && !m_models.empty())
        m_current = static_cast<int>(m_models.size()) - 1;
    // Cleared last, because each Append above sets it.
    m_changed = false;
}

std::vector<runfile::StoredModel> ModelHistory::ToStored(bool outputs) const
{
    std::vector<runfile::StoredModel> stored;
    stored.reserve(m_models.size());
    for (std::size_t i = 0; i < m_models.size(); ++i) {
        const runfile::StoredModel& data = m_models[i]->Data();
        runfile::StoredModel s;
        // Copies the plain fields through their base type, so that Results, which can be huge, do
        // not come along.
        static_cast<runfile::StoredModelFields&>(s) = data;
        s.Importances = data.Importances;
        if (outputs)
            s.Results = data.Results;
        s.Selected = static_cast<int>(i) == m_current;
        // Temporary ids stay out of the file: 0 stands for a model that gets its id in the write.
        if (s.Id < 0)
            s.Id = 0;
        stored.push_back(std::move(s));
    }
    return stored;
}

// Counts from 0, unlike ModelAt, and a bad position raises std::out_of_range. The reference holds
// only while the model lives and its outputs are not replaced.
const std::vector<double>& ModelHistory::OutputsAt(std::size_t position) const
{
    return m_models.at(position)->Data().Results;
}

// Pairs by position alone, so the list must still hold the same models in the same order, as
// Run::FinishSave checks before it calls.
void ModelHistory::AdoptIds(const std::vector<runfile::StoredModel>& stored)
{
    for (std::size_t i = 0; i < stored.size() && i < m_models.size(); ++i)
        m_models[i]->SetModelId(static_cast<long>(stored[i].Id));
}

} // namespace core
