#pragma once
#include <QString>
#include <memory>
#include <vector>

class IModel;
class IRun;
namespace runfile {
struct StoredModel;
} // namespace runfile

// The run's model list, positions 1 .. Count() in list order. Exactly one
// model is current when the list is not empty.
class IModelHistory {
public:
    virtual ~IModelHistory() = default;

    virtual long Count() const = 0;
    // Position 1 .. Count(); raises 9 "Subscript out of range" otherwise.
    virtual std::shared_ptr<IModel> Item(long position) const = 0;
    virtual std::shared_ptr<IModel> ItemById(long modelId) const = 0;
    virtual std::vector<std::shared_ptr<IModel>> Items() const = 0;
    virtual bool HasCurrentModel() const = 0;
    // Null when the list is empty.
    virtual std::shared_ptr<IModel> CurrentModel() const = 0;
    // Position of the current model, 0 when none.
    virtual long CurrentIndex() const = 0;
    virtual void SetCurrentIndex(long position) = 0;
    virtual void SetCurrentModel(const std::shared_ptr<IModel>& model) = 0;
    virtual void GotoIndex(long position) = 0;
    virtual void GotoModelId(long modelId) = 0;
    // Highest model number (IModel::Index) in the list, 0 when empty.
    virtual long LastModelNumber() const = 0;

    // A new model appended at the end, bound to the run, not yet current.
    virtual std::shared_ptr<IModel> NewModel(IRun& run) = 0;
    virtual void LoadModel(const std::shared_ptr<IModel>& model) = 0;
    virtual bool ReplaceModel(const std::shared_ptr<IModel>& oldModel, const std::shared_ptr<IModel>& newModel,
                              long flag) = 0;
    // Adds one neutral gene to the model (after the run parameter set_gen#Genes was raised).
    virtual void RefreshModel(const std::shared_ptr<IModel>& model) = 0;
    virtual void RefreshModels() = 0;
    virtual void RemoveModels(const std::vector<std::shared_ptr<IModel>>& models) = 0;
    virtual void DeleteModel(const std::shared_ptr<IModel>& model) = 0;
    virtual void KeepOnly(const std::shared_ptr<IModel>& model) = 0;
    // Settles the current model after removals: the current one when it is
    // still listed, else the last model.
    virtual void CommitChanges() = 0;
    // Renumbers the models in list order from 1.
    virtual void RenameAllModels() = 0;
    // Puts the listed models first, in the order given; models not listed
    // follow in their order. The current model stays current.
    virtual void SetOrder(const std::vector<std::shared_ptr<IModel>>& order) = 0;
    // Discards every model (the list is read again on the next save/load).
    virtual void Reload() = 0;
    // Appends the models of an engine result file (runfile/ResultFile.h);
    // the last model read becomes current. They are the models of one
    // evolution: they share a new run number, one above the highest the
    // history holds. Returns the number added.
    virtual long AddFromFile(IRun& run, const QString& resultFile) = 0;
    // The same for the models of a run that the engine handed over.
    virtual long AddModels(IRun& run, std::vector<runfile::StoredModel> models) = 0;
};
