/*
 * Supplies an in-memory run, with its parameters, models, functions and data sets, whose answers a
 * test sets through public fields. FakeRun owns these objects and hands most of them out as raw
 * pointers, valid only while the run lives. Calls that would change or store something are mostly
 * recorded in counters and lists, which the test inspects afterwards. Failure switches make chosen
 * calls throw or return false.
 */
#pragma once
#include "support/NullCoreObjects.h"

#include "interfaces/IRunParameters.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"

#include <algorithm>
#include <functional>

#include <map>
#include <memory>
#include <vector>

// An in-memory parameter store. Item() answers the last successful lookup, as
// the run's own store does, so a reader that relies on it can be caught.
class MemoryRunParameters : public IRunParameters {
public:
    struct UpdateCall {
        QString Key;
        long Type;
        QVariant Value;
    };

    // Replaces an existing entry without complaint and leaves AddCount and Updates alone, so a
    // test can seed values without disturbing what it later counts.
    void Put(const QString& key, const QVariant& value, long type) { m_entries[key] = {key, value, type}; }
    // Leaves the last lookup unchanged, so a test can inspect entries without affecting Item().
    // The pointer stays good until that entry is removed.
    const RunParameter* Find(const QString& key) const
    {
        auto it = m_entries.find(key);
        return it == m_entries.end() ? nullptr : &it->second;
    }

    bool Exists(const QString& key) override
    {
        const bool found = m_entries.count(key) > 0;
        // A failed lookup keeps the earlier key: after finding "a" and missing "b", Item() still
        // answers "a".
        if (found)
            m_last = key;
        return found;
    }
    // Section and name are joined with "#", the form in which Add stores them, so section "s" and
    // name "n" are found under "s#n".
    bool ContainsKey(const RunParameterKey& key) override { return Exists(key.Section + "#" + key.Name); }
    // Throws std::out_of_range if the entry last found has since been removed.
    RunParameter Item() const override { return m_entries.at(m_last); }
    RunParameter ItemByKey(const QString& key) const override { return m_entries.at(key); }
    void Add(const RunParameterKey& key, const RunParameterValue& value) override
    {
        ++AddCount;
        Put(key.Section + "#" + key.Name, value.Value, value.Type);
    }
    // Goes through Add, so it raises AddCount and creates a missing entry; only Update fills
    // Updates.
    void UpdateRecord(const RunParameterKey& key, const RunParameterValue& value) override { Add(key, value); }
    void Update(const QString& key, long type, const QVariant& value) override
    {
        // Recorded before at() can throw for an unknown key, so a failed update still leaves its
        // trace.
        Updates.push_back({key, type, value});
        m_entries.at(key) = {key, value, type};
    }
    bool Remove(const QString& key) override { return m_entries.erase(key) > 0; }
    RunParameterKey MakeKey(const QString& section, const QString& name) const override { return {section, name}; }
    long GetParamLong(const QString&) const override { return kMissingLong; }
    int Count() const override { return static_cast<int>(m_entries.size()); }
    // Keys come in the sorted order of the map, not in the order of insertion.
    QStringList Keys() const override
    {
        QStringList keys;
        for (const auto& entry : m_entries)
            keys << entry.first;
        return keys;
    }
    bool Changed() const override { return false; }
    void SetChanged(bool) override {}

    std::vector<UpdateCall> Updates;
    int AddCount = 0;

private:
    std::map<QString, RunParameter> m_entries;
    QString m_last;
};

class FakeModel : public NullModel {
public:
    long Genes() const override { return GenesValue; }
    long HeadSize() const override { return Head; }
    bool IsValid() const override { return Valid; }
    long ProgramSize() const override { return Size; }
    long NoLiterals() const override { return Literals; }
    ConfusionMatrix TrainingConfusionMatrix() const override { return Training; }
    ConfusionMatrix TestingConfusionMatrix() const override { return Testing; }
    // Only the second list is filled; the first is left as the caller passed it.
    void GetUsedVariables(QStringList&, QStringList& variables) const override { variables = Variables; }

    long GenesValue = 3;
    long Head = 7;
    bool Valid = true;
    long Size = 20;
    long Literals = 4;
    ConfusionMatrix Training;
    ConfusionMatrix Testing;
    QStringList Variables;
};

class FakeModelHistory : public NullModelHistory {
public:
    long Count() const override { return static_cast<long>(Models.size()); }
    std::shared_ptr<IModel> Item(long position) const override
    {
        // Positions start at 1, so position 1 is Models[0]. Position 0 wraps to a huge index and
        // at() throws.
        return Models.at(static_cast<std::size_t>(position - 1));
    }
    bool HasCurrentModel() const override { return Current > 0; }
    std::shared_ptr<IModel> CurrentModel() const override { return Current > 0 ? Item(Current) : nullptr; }
    long CurrentIndex() const override { return Current; }
    // The store's gene count at the moment of each refresh tells whether the
    // caller set it first.
    void RefreshModel(const std::shared_ptr<IModel>& model) override
    {
        // Stored before the callback runs, so OnRefresh already sees this model as the last entry.
        Refreshed.push_back(model);
        if (OnRefresh)
            OnRefresh(model);
    }

    // The cast is unchecked, so Models must hold nothing but FakeModel objects, as AddModel
    // ensures; anything else put in directly would be undefined behaviour.
    std::vector<std::shared_ptr<FakeModel>> FakeModels() const
    {
        std::vector<std::shared_ptr<FakeModel>> models;
        for (const auto& m : Models)
            models.push_back(std::static_pointer_cast<FakeModel>(m));
        return models;
    }

    std::vector<std::shared_ptr<IModel>> Models;
    // Position counted from 1; 0 means that no model is current.
    long Current = 0;
    std::vector<std::shared_ptr<IModel>> Refreshed;
    std::function<void(const std::shared_ptr<IModel>&)> OnRefresh;
};

class FakeFunctionSet : public NullFunctionSet {
public:
    std::vector<FunctionItem> GetFunctions() const override
    {
        if (Fail)
            throw MrvnError(31000, "FunctionSet", "Function not found.");
        return Items;
    }
    long MaxArity() const override { return Arity; }

    std::vector<FunctionItem> Items;
    long Arity = 2;
    bool Fail = false;
};

// Columns of values; the response is the column after TerminalCount inputs.
class FakeDataSet : public NullDataSet {
public:
    // The first column decides the row count, so the columns should be equally long.
    int Rows() const override { return Columns.empty() ? 0 : static_cast<int>(Columns.front().size()); }
    int TerminalCount() const override { return Terminals; }
    double GetItem(int column, int row) const override { return Columns.at(column).at(row); }
    double GetMax(int column, int, int) const override
    {
        // The two other arguments are ignored and the whole column is searched. An empty column
        // must not be asked for, as the end iterator would be dereferenced; the same holds for
        // GetMin.
        return *std::max_element(Columns.at(column).begin(), Columns.at(column).end());
    }
    double GetMin(int column, int, int) const override
    {
        return *std::min_element(Columns.at(column).begin(), Columns.at(column).end());
    }
    QString SetProperty(const QString& value, const QString& key) override
    {
        // The call takes the value first, but the pair is stored key first.
        Properties.push_back({key, value});
        return {};
    }
    bool FormatDataAs(int kind) override
    {
        FormattedAs = kind;
        return FormatResult;
    }

    std::vector<std::vector<double>> Columns;
    int Terminals = 0;
    std::vector<std::pair<QString, QString>> Properties;
    // Stays -1 until FormatDataAs is called, and is then set even when FormatResult makes the call
    // return false.
    int FormattedAs = -1;
    bool FormatResult = true;
};

class FakeRun : public NullRun, public IRunPersist {
public:
    FakeRun() { History = std::make_shared<FakeModelHistory>(); }

    QString Name() const override { return RunName; }
    QString Path() const override { return WorkingPath; }
    QString Version() const override { return VersionText; }
    IRunParameters* Parameters() override { return &Params; }
    long ProblemCategory() const override { return Category; }
    long EngineKind() const override { return Kind; }
    long FitnessFunction() const override { return Fitness; }
    long ThresholdType() const override { return Threshold; }
    bool UsesRelativeSimpleModel(long) const override { return RelativeSimpleModel; }
    bool ValidateSettings(QString& reason) const override
    {
        // The caller's text is overwritten on success too, where it becomes empty.
        reason = InvalidReason;
        return InvalidReason.isEmpty();
    }
    IFunctionSet* FunctionSet() override { return &Functions; }
    IModelHistory* Models() override { return History.get(); }
    bool HasModels() const override { return History->Count() > 0; }
    std::shared_ptr<IDataSet> GetDataset(int code) override
    {
        // Using find keeps a query from inserting an empty entry, which HasDataSet would then
        // count as present.
        auto it = DataSets.find(code);
        return it == DataSets.end() ? nullptr : it->second;
    }
    bool HasDataSet(int code) const override { return DataSets.count(code) > 0; }
    bool HasTestingSet() const override { return HasDataSet(2); }
    void SaveDataSets() override
    {
        // Counted before the throw, so the number includes failed attempts.
        ++DataSetSaves;
        if (FailDataSetSave)
            throw MrvnError(5, "FakeRun", "data sets not written");
    }
    // The three edit calls share one list, so a test can check their order, such as "begin"
    // followed by "commit" or "cancel".
    void BeginDataEdit() override { Edits.push_back("begin"); }
    void CommitDataEdit() override { Edits.push_back("commit"); }
    void CancelDataEdit() override { Edits.push_back("cancel"); }
    void Reload() override { ++Reloads; }

    bool Save(const QString& path, long kind) override
    {
        // The request is kept whatever SaveResult says, and no file is written.
        Saves.push_back({path, kind});
        return SaveResult;
    }
    void Load(const QString&, bool, bool& success) override { success = true; }

    std::shared_ptr<FakeModel> AddModel(long genes, long head)
    {
        auto model = std::make_shared<FakeModel>();
        model->GenesValue = genes;
        model->Head = head;
        History->Models.push_back(model);
        // Set after the push, so the count is the new model's own position: the second model gives
        // Current = 2, which Item reads as Models[1].
        History->Current = History->Count();
        return model;
    }

    MemoryRunParameters Params;
    FakeFunctionSet Functions;
    std::shared_ptr<FakeModelHistory> History;
    // Keyed by data set code; HasTestingSet looks for code 2, so a test adds an entry there to
    // give the run a testing set.
    std::map<int, std::shared_ptr<IDataSet>> DataSets;
    QString RunName = "iris";
    QString WorkingPath = "/tmp/iris.gep";
    QString VersionText = "5.0";
    QString InvalidReason;
    long Category = 1;
    long Kind = 0;
    long Fitness = 15;
    long Threshold = 1;
    bool RelativeSimpleModel = false;
    bool SaveResult = true;
    bool FailDataSetSave = false;
    int DataSetSaves = 0;
    int Reloads = 0;
    std::vector<QString> Edits;
    std::vector<std::pair<QString, long>> Saves;
};
