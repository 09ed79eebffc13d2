/*
 * Gives base classes for fakes of a run, its models, its model history and its function set:
 * setters and actions do nothing, and queries answer a value such as 0, false, an empty string or
 * a null pointer. Nothing is stored, so a value that is set cannot be read back, and no method
 * calls another, so a fake that overrides one query must also override the related ones. The run
 * answers null for its function set and history, so a fake joins the classes by overriding those
 * getters. The diagnostic push and pop keep the silenced warning from leaking into files that
 * include this header.
 */
#pragma once
// Interfaces of the run, its models and function set with every member
// answering an empty value, so that test fakes override only what a test
// reads. Generated from the interface headers.
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "platform/core/runfile/RunFileData.h"
#include "interfaces/IRun.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// Each method is marked override, so a signature changed in IModel stops the build here instead of
// leaving an unrelated method behind. A pure virtual method added to IModel needs a line here too,
// or this class and the fakes over it become abstract and cannot be created.
class StubIModel : public IModel {
public:
    void Init(IRun& run) override {}
    // Id and position are 0 for each stub, whatever SetIndex was given, so two stubs cannot be
    // told apart by id. Code that looks models up needs a fake with distinct ids.
    long ModelId() const override { return {}; }
    long Index() const override { return {}; }
    void SetIndex(long index) override {}
    long Generation() const override { return {}; }
    void SetGeneration(long generation) override {}
    long RunIndex() const override { return {}; }
    void SetRunIndex(long runIndex) override {}
    // SetSelected(true) followed by Selected() still gives false. A fake that has to show the
    // change needs a field and both overrides.
    bool Selected() const override { return {}; }
    void SetSelected(bool selected) override {}
    bool Tested() const override { return {}; }
    void SetTested(bool tested) override {}
    bool IsImported() const override { return {}; }
    void SetIsImported(bool imported) override {}
    // Not loaded and not valid, and nothing in this class changes that. Code that loads a model
    // and then checks the flag again needs a fake that keeps it.
    bool IsLoaded() const override { return {}; }
    bool IsValid() const override { return {}; }
    bool IsConstant() const override { return {}; }
    // The sizes are 0 and Chromosome() is empty, so they agree. A fake that returns real codes
    // must also override the sizes the tested code walks by, or a loop bounded by Genes() runs
    // zero times.
    long Genes() const override { return {}; }
    long HeadSize() const override { return {}; }
    long TailSize() const override { return {}; }
    long GeneSize() const override { return {}; }
    long EngineKind() const override { return {}; }
    long LinkingFunction() const override { return {}; }
    long ProgramSize() const override { return {}; }
    long NoLiterals() const override { return {}; }
    std::vector<long> SubProgLengths() const override { return {}; }
    bool HasConstants() const override { return {}; }
    long ConstantsPerGene() const override { return {}; }
    std::vector<int> Chromosome() const override { return {}; }
    // Answers false, a refusal, but leaves `error` as the caller passed it. A message shown after
    // this call is whatever the string held before; the text and apply variants below behave the
    // same way.
    bool SetChromosome(long genes, long headSize, const std::vector<int>& chromosome, QString& error) override
    {
        return {};
    }
    std::vector<double> Constants() const override { return {}; }
    void SetConstants(const std::vector<double>& constants) override {}
    std::vector<double> GeneConstants(long gene) const override { return {}; }
    // No range check: a gene or code outside the model gives 0, just like one inside it, so a
    // wrong index goes unnoticed with this stub.
    double Constant(long gene, long code) const override { return {}; }
    void SetConstant(long gene, long code, double value) override {}
    QString CodeText(long) const override { return {}; }
    QString Expression() const override { return {}; }
    QString ExpressionHtml() const override { return {}; }
    QString ChromosomeText() const override { return {}; }
    bool SetChromosomeText(const QString& text, QString& error) override { return {}; }
    // `fitness` and `programSize` are results by reference and are not written here. The caller
    // must initialise them, since an uninitialised variable is still indeterminate after the call.
    bool ApplyChromosome(const QString& text, QString& error, double& fitness, long& programSize) override
    {
        return {};
    }
    bool ApplyChromosomeRand(const QString& text, QString& error, double& fitness, long& programSize) override
    {
        return {};
    }
    // Neither fills nor clears the vectors: one that held three codes before the call still holds
    // those three after it.
    void GetExpressionTree(std::vector<int>& chromosome, std::vector<double>& constants) const override {}
    // Both numbers keep the caller's values, unlike the queries that return by value and give 0.
    void GetFitnessData(long& first, long& second) const override {}
    QString ConstantsText() const override { return {}; }
    bool SetConstantsText(const QString& text, QString& error) override { return {}; }
    void AddNeutralGene() override {}
    bool UsesFunction(long functionIndex) const override { return {}; }
    void GetUsedVariables(QStringList& functions, QStringList& variables) const override {}
    QStringList VariableList() const override { return {}; }
    std::map<int, double> VariableImportances() const override { return {}; }
    // The maximum fitness below is 0 as well, so a ratio of the two is 0.0 / 0.0, which is NaN in
    // IEEE arithmetic. A test that shows fitness as a share of the maximum needs a fake with a
    // non-zero maximum.
    double TrainingFitness() const override { return {}; }
    void SetTrainingFitness(double v) override {}
    double TestingFitness() const override { return {}; }
    void SetTestingFitness(double v) override {}
    double TrainingRSquare() const override { return {}; }
    void SetTrainingRSquare(double v) override {}
    double TestingRSquare() const override { return {}; }
    void SetTestingRSquare(double v) override {}
    double TrainingMaxFitness() const override { return {}; }
    void SetTrainingMaxFitness(double v) override {}
    double TestingMaxFitness() const override { return {}; }
    void SetTestingMaxFitness(double v) override {}
    double TrainingAccuracy() const override { return {}; }
    void SetTrainingAccuracy(double v) override {}
    double TestingAccuracy() const override { return {}; }
    void SetTestingAccuracy(double v) override {}
    long TrainingHits() const override { return {}; }
    long TestingHits() const override { return {}; }
    double TrainingCorrelationCoefficient() const override { return {}; }
    void SetTrainingCorrelationCoefficient(double v) override {}
    double TestingCorrelationCoefficient() const override { return {}; }
    void SetTestingCorrelationCoefficient(double v) override {}
    double TrainingWorkStats() const override { return {}; }
    void SetTrainingWorkStats(double v) override {}
    double TestingWorkStats() const override { return {}; }
    void SetTestingWorkStats(double v) override {}
    long TrainingCalcError() const override { return {}; }
    void SetTrainingCalcError(long v) override {}
    long TestingCalcError() const override { return {}; }
    void SetTestingCalcError(long v) override {}
    // Not tied to SetConfusionMatrix: counts of 5, 4, 1 and 0 passed there are dropped, and this
    // still returns a default matrix.
    ConfusionMatrix TrainingConfusionMatrix() const override { return {}; }
    ConfusionMatrix TestingConfusionMatrix() const override { return {}; }
    void SetConfusionMatrix(int dataSet, long tp, long tn, long fp, long fn) override {}
    double RoundingThreshold() const override { return {}; }
    void SetRoundingThreshold(double v) override {}
    // A slope of 0 is not neutral: slope * x + intercept gives 0 for any finite x. A fake that
    // should pass outputs through unchanged must answer slope 1 and intercept 0.
    double Slope() const override { return {}; }
    void SetSlope(double v) override {}
    double Intercept() const override { return {}; }
    void SetIntercept(double v) override {}
    double TrainAverage() const override { return {}; }
    void SetTrainAverage(double v) override {}
    // A deviation of 0 cannot be used as a divisor, so code that standardises values needs a fake
    // with a non-zero one, such as 1.
    double TrainStdev() const override { return {}; }
    void SetTrainStdev(double v) override {}
    double TrainMin() const override { return {}; }
    void SetTrainMin(double v) override {}
    double TrainMax() const override { return {}; }
    void SetTrainMax(double v) override {}
    void ResetStatistics() override {}
    // Stays false after SetModelValues, in step with the empty ResultValues() and the
    // ResultCount() of 0.
    bool HasModelValues() const override { return {}; }
    void SetModelValues(const std::vector<double>& values) override {}
    std::vector<double> ResultValues() const override { return {}; }
    long ResultCount() const override { return {}; }
    void SetModelValues2(const std::vector<double>& targets) override {}
    std::vector<double> ResultTargets() const override { return {}; }
    void SetRecordIndices(const std::vector<long>& records) override {}
    std::vector<long> ResultFlag() const override { return {}; }
    bool ImportFrom(const IModel& source) override { return {}; }
    // Answers false without reading `pattern`, so a null pointer passes here and proves nothing
    // about other implementations.
    bool InitSimpleModel(long variable, const IModel* pattern, long sourceFlag) override { return {}; }
};

// An empty history whose answers agree only because each is a constant. A fake that holds models
// must override Count, Item, Items and the current-model queries together: with Item alone,
// Count() stays 0 and a loop over the positions never reaches a model.
class StubIModelHistory : public IModelHistory {
public:
    long Count() const override { return {}; }
    // A position that does not exist gives a null pointer, not an exception. A test of the error
    // path needs a fake that throws.
    std::shared_ptr<IModel> Item(long position) const override { return {}; }
    std::shared_ptr<IModel> ItemById(long modelId) const override { return {}; }
    std::vector<std::shared_ptr<IModel>> Items() const override { return {}; }
    bool HasCurrentModel() const override { return {}; }
    std::shared_ptr<IModel> CurrentModel() const override { return {}; }
    long CurrentIndex() const override { return {}; }
    void SetCurrentIndex(long position) override {}
    void SetCurrentModel(const std::shared_ptr<IModel>& model) override {}
    void GotoIndex(long position) override {}
    void GotoModelId(long modelId) override {}
    long LastModelNumber() const override { return {}; }
    // Creates nothing and returns null, so code that makes a model and uses it at once needs this
    // overridden.
    std::shared_ptr<IModel> NewModel(IRun& run) override { return {}; }
    void LoadModel(const std::shared_ptr<IModel>& model) override {}
    bool ReplaceModel(const std::shared_ptr<IModel>& oldModel, const std::shared_ptr<IModel>& newModel,
                      long flag) override
    {
        return {};
    }
    void RefreshModel(const std::shared_ptr<IModel>& model) override {}
    void RefreshModels() override {}
    void RemoveModels(const std::vector<std::shared_ptr<IModel>>& models) override {}
    void DeleteModel(const std::shared_ptr<IModel>& model) override {}
    void KeepOnly(const std::shared_ptr<IModel>& model) override {}
    void CommitChanges() override {}
    void RenameAllModels() override {}
    void SetOrder(const std::vector<std::shared_ptr<IModel>>&) override {}
    void Reload() override {}
    long AddFromFile(IRun& run, const QString& resultFile) override { return {}; }
    // The models are taken by value, so those moved in are destroyed with the parameter, and 0
    // reports that none were added.
    long AddModels(IRun&, std::vector<runfile::StoredModel>) override { return {}; }
};

// An empty set of functions. As with the history, the counts, the list and the lookups are
// independent constants, so a fake overrides those its test reads as a group.
class StubIFunctionSet : public IFunctionSet {
public:
    std::vector<FunctionItem> GetFunctions() const override { return {}; }
    int FunctionCount() const override { return {}; }
    int SelectedCount() const override { return {}; }
    long MaxArity() const override { return {}; }
    long ArityMode() const override { return {}; }
    int UdfCount() const override { return {}; }
    bool HasDdfs() const override { return {}; }
    // An unknown index gives a default item, not an error, so a missing function looks like a
    // blank one.
    FunctionItem GetFunction(long index) const override { return {}; }
    FunctionItem GetFunctionByName(const QString& name) const override { return {}; }
    // Has two results: the returned false, and `found`, which is left as the caller set it and so
    // must be initialised beforehand.
    bool Contains(long index, bool& found) const override { return {}; }
    bool ContainsName(const QString& name) const override { return {}; }
    QString Symbol(long index) const override { return {}; }
    void AddFunction(const FunctionItem& item, long flag) override {}
    void SelectFunction(const FunctionItem& item) override {}
    void RemoveFunction(long index) override {}
    void UpdateFunction(const FunctionItem& item, long kind) override {}
    void SetFunctionAt(int position, const FunctionItem& item) override {}
    void Clear() override {}
    QString FunctionsXml() const override { return {}; }
    void SetFunctionsXml(const QString& xml) override {}
    QString UdfsXml() const override { return {}; }
    void SetUdfsXml(const QString& xml) override {}
    QString LinkingFunctionName(long code) const override { return {}; }
    QString LinkingFunctionLabel(long code) const override { return {}; }
};

// FunctionSet(), Models() and Parameters() return null pointers, so code that follows one of them
// needs a fake that returns a living object. HasModels() and HasDataSet() answer false, which fits
// the null history and data sets.
class StubIRun : public IRun {
public:
    QString Name() const override { return {}; }
    QString Path() const override { return {}; }
    void SetPath(const QString& path) override {}
    QString OriginalPath() const override { return {}; }
    void SetOriginalPath(const QString& path) override {}
    QString HashCode() const override { return {}; }
    void SetHashCode(const QString& hashCode) override {}
    QString Version() const override { return {}; }
    bool Changed() const override { return {}; }
    void SetChanged(bool changed) override {}
    bool Converted() const override { return {}; }
    void SetConverted(bool converted) override {}
    QString Author() const override { return {}; }
    void SetAuthor(const QString& author) override {}
    QString Comments() const override { return {}; }
    void SetComments(const QString& comments) override {}
    bool IsBusy() const override { return {}; }
    void SetIsBusy(bool busy) override {}
    IRunParameters* Parameters() override { return {}; }
    long ProblemCategory() const override { return {}; }
    long EngineKind() const override { return {}; }
    long FitnessFunction() const override { return {}; }
    void SetFitnessFunction(long id) override {}
    long ThresholdType() const override { return {}; }
    long GeneSize() const override { return {}; }
    double MaxFitness(int dataSet) const override { return {}; }
    bool AppendToHistory() const override { return {}; }
    void SetAppendToHistory(bool value) override {}
    bool AppendOptimizations() const override { return {}; }
    void SetAppendOptimizations(bool value) override {}
    void SetLogisticSetting(long value) override {}
    void SetClassificationSetting(long value) override {}
    bool UsesCostGainMatrix(long fitnessId) const override { return {}; }
    bool UsesBounds(long fitnessId) const override { return {}; }
    bool UsesIncrement(long fitnessId) const override { return {}; }
    bool UsesRelativeSimpleModel(long fitnessId) const override { return {}; }
    bool UsesReward(long fitnessId) const override { return {}; }
    // Settings count as invalid and `reason` stays unfilled. A test that has to get past
    // validation must override this to answer true.
    bool ValidateSettings(QString& reason) const override { return {}; }
    IFunctionSet* FunctionSet() override { return {}; }
    bool UsesUdfs() const override { return {}; }
    bool UsesDdfs() const override { return {}; }
    IModelHistory* Models() override { return {}; }
    bool HasModels() const override { return {}; }
    std::shared_ptr<IDataSet> GetDataset(int code) override { return {}; }
    bool HasDataSet(int code) const override { return {}; }
    bool HasTestingSet() const override { return {}; }
    long RecordCount() const override { return {}; }
    long OriginalDataSetCount() const override { return {}; }
    long OriginalTrainingRecords() const override { return {}; }
    long OriginalTestingRecords() const override { return {}; }
    void SaveDataSets() override {}
    bool SaveStatistics() override { return {}; }
    void ReloadDataSets() override {}
    void NotifyDataSetsChanged() override {}
    // Returns at once without calling `progress` or `goOn`, so neither progress display nor
    // cancelling can be tested through this stub; DeleteRecords below does the same and reports 0
    // records.
    void DeleteValidationSet(const ProgressCallback& progress, const ContinueCallback& goOn) override {}
    long DeleteRecords(const std::vector<long>& recordIds, const ProgressCallback& progress,
                       const ContinueCallback& goOn) override
    {
        return {};
    }
    // No edit state is kept, so a commit or cancel without a begin passes unnoticed.
    void BeginDataEdit() override {}
    void CommitDataEdit() override {}
    void CancelDataEdit() override {}
    void Reload() override {}
    void ReloadModel(long modelId) override {}
    void AfterSave() override {}
    void OpenFile(const QString& path) override {}
};

#pragma GCC diagnostic pop
