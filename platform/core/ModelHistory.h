#pragma once
#include "interfaces/IModelHistory.h"
#include "platform/core/Model.h"

#include <functional>
#include <memory>
#include <vector>

namespace core {

// The run's model list in list order with one current model. Removed models
// stay readable by whoever still holds them; the run writes the list to its
// file when it is saved.
class ModelHistory final : public IModelHistory {
public:
    // Called for every model that joins the list, so the run can bind it.
    using Binder = std::function<void(Model&)>;

    explicit ModelHistory(Binder binder = {}) : m_binder(std::move(binder)) {}

    long Count() const override { return static_cast<long>(m_models.size()); }
    std::shared_ptr<IModel> Item(long position) const override;
    std::shared_ptr<IModel> ItemById(long modelId) const override;
    std::vector<std::shared_ptr<IModel>> Items() const override;
    bool HasCurrentModel() const override { return m_current >= 0; }
    std::shared_ptr<IModel> CurrentModel() const override;
    long CurrentIndex() const override { return m_current + 1; }
    void SetCurrentIndex(long position) override { GotoIndex(position); }
    void SetCurrentModel(const std::shared_ptr<IModel>& model) override;
    void GotoIndex(long position) override;
    void GotoModelId(long modelId) override;
    long LastModelNumber() const override;
    std::shared_ptr<IModel> NewModel(IRun& run) override;
    void LoadModel(const std::shared_ptr<IModel>&) override {}
    bool ReplaceModel(const std::shared_ptr<IModel>& oldModel, const std::shared_ptr<IModel>& newModel,
                      long flag) override;
    void RefreshModel(const std::shared_ptr<IModel>& model) override;
    void RefreshModels() override;
    void RemoveModels(const std::vector<std::shared_ptr<IModel>>& models) override;
    void DeleteModel(const std::shared_ptr<IModel>& model) override;
    void KeepOnly(const std::shared_ptr<IModel>& model) override;
    void CommitChanges() override;
    void RenameAllModels() override;
    void SetOrder(const std::vector<std::shared_ptr<IModel>>& order) override;
    void Reload() override;
    long AddFromFile(IRun& run, const QString& resultFile) override;
    long AddModels(IRun& run, std::vector<runfile::StoredModel> models) override;

    // Replaces the list with stored models; the one marked Selected (else the
    // last) becomes current.
    void Load(std::vector<runfile::StoredModel> models);
    // The list as stored models, Selected marking the current one; without
    // `outputs` their Results are left empty (a million values a model on
    // a large run: a write copies only those it writes).
    std::vector<runfile::StoredModel> ToStored(bool outputs = true) const;
    // The outputs of the model at `position` as it holds them.
    const std::vector<double>& OutputsAt(std::size_t position) const;
    // Takes back the ids the file gave to new models.
    void AdoptIds(const std::vector<runfile::StoredModel>& stored);
    std::shared_ptr<Model> ModelAt(long position) const;
    bool Changed() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    // The list's models in order and the position of the current one (-1
    // for none), and the same put back: a change undone gives back the very
    // models the panels hold.
    std::vector<std::shared_ptr<Model>> Models() const { return m_models; }
    int CurrentPosition() const { return m_current; }
    void PutBack(std::vector<std::shared_ptr<Model>> models, int current);

private:
    int Find(const IModel* model) const;
    void Append(std::shared_ptr<Model> model);

    std::vector<std::shared_ptr<Model>> m_models;
    int m_current = -1;
    long m_nextTemporaryId = -1;
    Binder m_binder;
    bool m_changed = false;
};

} // namespace core
