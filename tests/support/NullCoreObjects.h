/*
 * Getters here answer false, zero or an empty value, setters drop their argument, and methods that
 * hand out an object return a null pointer. The classes add no fields, so one call has no effect
 * on the next and no order of calls is needed. They are not wired to each other: the run does not
 * hand out the null history, function set or data set, so a double that needs one overrides the
 * accessor and supplies the object. The unused-parameter warning is switched off between a push
 * and a pop, so files that include this header keep their own setting.
 */
#pragma once
// Do-nothing implementations of the core interfaces: test doubles derive
// from them and override only what a test needs.
#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"

#include <QStringList>
#include <map>
#include <memory>
#include <vector>

// Parameters are named as in the interfaces, for reading; none is used.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

class NullRun : public IRun {
public:
    QString Name() const override { return {}; }
    QString Path() const override { return {}; }
    // Nothing is stored, here or in the other setters: after SetPath("a") Path() is still empty. A
    // double whose test reads a value back has to override the getter and the setter together and
    // add the field itself.
    void SetPath(const QString& path) override {}
    QString OriginalPath() const override { return {}; }
    void SetOriginalPath(const QString& path) override {}
    QString HashCode() const override { return {}; }
    void SetHashCode(const QString& hashCode) override {}
    QString Version() const override { return {}; }
    // Stays false even after SetChanged(true), so a test that checks whether code marked the run
    // as changed must override SetChanged to record the call.
    bool Changed() const override { return false; }
    void SetChanged(bool changed) override {}
    bool Converted() const override { return false; }
    void SetConverted(bool converted) override {}
    QString Author() const override { return {}; }
    void SetAuthor(const QString& author) override {}
    QString Comments() const override { return {}; }
    void SetComments(const QString& comments) override {}
    bool IsBusy() const override { return false; }
    void SetIsBusy(bool busy) override {}
    // The empty braces make a null pointer here, not an empty parameter object. Code under test
    // that dereferences the result needs a double that overrides this.
    IRunParameters* Parameters() override { return {}; }
    long ProblemCategory() const override { return 0; }
    long EngineKind() const override { return 0; }
    long FitnessFunction() const override { return 0; }
    void SetFitnessFunction(long id) override {}
    long ThresholdType() const override { return 0; }
    long GeneSize() const override { return 0; }
    // Zero for any data set, so code that divides by it gets no usable ratio: 0.0 / 0.0 is NaN in
    // IEEE arithmetic. Override it where a test looks at relative fitness.
    double MaxFitness(int dataSet) const override { return 0; }
    bool AppendToHistory() const override { return false; }
    void SetAppendToHistory(bool value) override {}
    bool AppendOptimizations() const override { return false; }
    void SetAppendOptimizations(bool value) override {}
    void SetLogisticSetting(long value) override {}
    void SetClassificationSetting(long value) override {}
    bool UsesCostGainMatrix(long fitnessId) const override { return false; }
    bool UsesBounds(long fitnessId) const override { return false; }
    bool UsesIncrement(long fitnessId) const override { return false; }
    bool UsesRelativeSimpleModel(long fitnessId) const override { return false; }
    bool UsesReward(long fitnessId) const override { return false; }
    // Reports failure and leaves reason as the caller passed it. A test that has to get past
    // validation must override this to return true.
    bool ValidateSettings(QString& reason) const override { return false; }
    IFunctionSet* FunctionSet() override { return {}; }
    bool UsesUdfs() const override { return false; }
    bool UsesDdfs() const override { return false; }
    // Null, in step with HasModels() below. The two are independent, so a double that supplies a
    // history should override both, or callers that ask HasModels() first will not reach it.
    IModelHistory* Models() override { return {}; }
    bool HasModels() const override { return false; }
    // Null for any code, matching HasDataSet(), HasTestingSet() and the zero record counts. None
    // of these is worked out from another: a double that returns a data set here still reports
    // RecordCount() 0 until that is overridden too.
    std::shared_ptr<IDataSet> GetDataset(int code) override { return {}; }
    bool HasDataSet(int code) const override { return false; }
    bool HasTestingSet() const override { return false; }
    long RecordCount() const override { return 0; }
    long OriginalDataSetCount() const override { return 0; }
    long OriginalTrainingRecords() const override { return 0; }
    long OriginalTestingRecords() const override { return 0; }
    void SaveDataSets() override {}
    bool SaveStatistics() override { return false; }
    void ReloadDataSets() override {}
    void NotifyDataSetsChanged() override {}
    // Neither callback is invoked, so a test that waits for progress or counts the questions to
    // goOn sees none.
    void DeleteValidationSet(const ProgressCallback& progress, const ContinueCallback& goOn) override {}
    // Returns 0 whatever the list holds: three ids passed in still give 0, and the callbacks are
    // not called.
    long DeleteRecords(const std::vector<long>& recordIds, const ProgressCallback& progress,
                       const ContinueCallback& goOn) override
    {
        return 0;
    }
    // The three edit calls keep no open or closed state, so an unmatched begin or a commit without
    // a begin goes unnoticed. A test of the pairing has to count the calls in its double.
    void BeginDataEdit() override {}
    void CommitDataEdit() override {}
    void CancelDataEdit() override {}
    void Reload() override {}
    void ReloadModel(long modelId) override {}
    void AfterSave() override {}
    void OpenFile(const QString& path) override {}
};

// A model with no genes, no values and no results, which also reports itself as neither loaded nor
// valid. Its answers are fixed one by one, not derived from each other: overriding Genes() and
// HeadSize() leaves GeneSize() and ProgramSize() at 0, so a double must keep related values
// consistent itself.
class NullModel : public IModel {
public:
    void Init(IRun& run) override {}
    // The same id for any instance. A test that puts several models in one history and looks them
    // up by id must override this, or they cannot be told apart.
    long ModelId() const override { return 0; }
    long Index() const override { return 0; }
    void SetIndex(long index) override {}
    long Generation() const override { return 0; }
    void SetGeneration(long generation) override {}
    long RunIndex() const override { return 0; }
    void SetRunIndex(long runIndex) override {}
    bool Selected() const override { return false; }
    void SetSelected(bool selected) override {}
    bool Tested() const override { return false; }
    void SetTested(bool tested) override {}
    bool IsImported() const override { return false; }
    void SetIsImported(bool imported) override {}
    bool IsLoaded() const override { return false; }
    bool IsValid() const override { return false; }
    bool IsConstant() const override { return false; }
    long Genes() const override { return 0; }
    long HeadSize() const override { return 0; }
    long TailSize() const override { return 0; }
    long GeneSize() const override { return 0; }
    long EngineKind() const override { return 0; }
    long LinkingFunction() const override { return 0; }
    long ProgramSize() const override { return 0; }
    long NoLiterals() const override { return 0; }
    std::vector<long> SubProgLengths() const override { return {}; }
    bool HasConstants() const override { return false; }
    long ConstantsPerGene() const override { return 0; }
    std::vector<int> Chromosome() const override { return {}; }
    // Rejects any chromosome, even a well-formed one, and leaves error untouched, so the caller
    // sees a failure without a text unless it had put one there.
    bool SetChromosome(long genes, long headSize, const std::vector<int>& chromosome, QString& error) override
    {
        return false;
    }
    std::vector<double> Constants() const override { return {}; }
    void SetConstants(const std::vector<double>& constants) override {}
    std::vector<double> GeneConstants(long gene) const override { return {}; }
    // Gives 0 for any gene and code, with no range check, and a preceding SetConstant does not
    // change that.
    double Constant(long gene, long code) const override { return 0; }
    void SetConstant(long gene, long code, double value) override {}
    QString CodeText(long) const override { return {}; }
    QString Expression() const override { return {}; }
    QString ExpressionHtml() const override { return {}; }
    QString ChromosomeText() const override { return {}; }
    bool SetChromosomeText(const QString& text, QString& error) override { return false; }
    // Besides the false result, fitness and programSize keep the values the caller gave them. A
    // caller that reads them without checking the result sees its own initial values, so they
    // should be initialised before the call.
    bool ApplyChromosome(const QString& text, QString& error, double& fitness, long& programSize) override
    {
        return false;
    }
    bool ApplyChromosomeRand(const QString& text, QString& error, double& fitness, long& programSize) override
    {
        return false;
    }
    // The output vectors are neither filled nor cleared: a vector that comes in with five entries
    // goes out with the same five. GetFitnessData and GetUsedVariables treat their outputs the
    // same way.
    void GetExpressionTree(std::vector<int>& chromosome, std::vector<double>& constants) const override {}
    void GetFitnessData(long& first, long& second) const override {}
    QString ConstantsText() const override { return {}; }
    bool SetConstantsText(const QString& text, QString& error) override { return false; }
    void AddNeutralGene() override {}
    bool UsesFunction(long functionIndex) const override { return false; }
    void GetUsedVariables(QStringList& functions, QStringList& variables) const override {}
    QStringList VariableList() const override { return {}; }
    std::map<int, double> VariableImportances() const override { return {}; }
    // This and the statistics that follow are constants. A test that compares or sorts models by
    // one of them sees ties at 0 until its double overrides that getter.
    double TrainingFitness() const override { return 0; }
    void SetTrainingFitness(double v) override {}
    double TestingFitness() const override { return 0; }
    void SetTestingFitness(double v) override {}
    double TrainingRSquare() const override { return 0; }
    void SetTrainingRSquare(double v) override {}
    double TestingRSquare() const override { return 0; }
    void SetTestingRSquare(double v) override {}
    double TrainingMaxFitness() const override { return 0; }
    void SetTrainingMaxFitness(double v) override {}
    double TestingMaxFitness() const override { return 0; }
    void SetTestingMaxFitness(double v) override {}
    double TrainingAccuracy() const override { return 0; }
    void SetTrainingAccuracy(double v) override {}
    double TestingAccuracy() const override { return 0; }
    void SetTestingAccuracy(double v) override {}
    long TrainingHits() const override { return 0; }
    long TestingHits() const override { return 0; }
    double TrainingCorrelationCoefficient() const override { return 0; }
    void SetTrainingCorrelationCoefficient(double v) override {}
    double TestingCorrelationCoefficient() const override { return 0; }
    void SetTestingCorrelationCoefficient(double v) override {}
    double TrainingWorkStats() const override { return 0; }
    void SetTrainingWorkStats(double v) override {}
    double TestingWorkStats() const override { return 0; }
    void SetTestingWorkStats(double v) override {}
    long TrainingCalcError() const override { return 0; }
    void SetTrainingCalcError(long v) override {}
    long TestingCalcError() const override { return 0; }
    void SetTestingCalcError(long v) override {}
    ConfusionMatrix TrainingConfusionMatrix() const override { return {}; }
    ConfusionMatrix TestingConfusionMatrix() const override { return {}; }
    // The four counts are dropped, so both confusion matrix getters go on returning a default one.
    void SetConfusionMatrix(int dataSet, long tp, long tn, long fp, long fn) override {}
    double RoundingThreshold() const override { return 0; }
    void SetRoundingThreshold(double v) override {}
    double Slope() const override { return 0; }
    void SetSlope(double v) override {}
    double Intercept() const override { return 0; }
    void SetIntercept(double v) override {}
    double TrainAverage() const override { return 0; }
    void SetTrainAverage(double v) override {}
    double TrainStdev() const override { return 0; }
    void SetTrainStdev(double v) override {}
    double TrainMin() const override { return 0; }
    void SetTrainMin(double v) override {}
    double TrainMax() const override { return 0; }
    void SetTrainMax(double v) override {}
    void ResetStatistics() override {}
    // False together with an empty ResultValues() and a ResultCount() of 0. A double that supplies
    // values should override all three, since the count is not taken from the vector.
    bool HasModelValues() const override { return false; }
    void SetModelValues(const std::vector<double>& values) override {}
    std::vector<double> ResultValues() const override { return {}; }
    long ResultCount() const override { return 0; }
    void SetModelValues2(const std::vector<double>& targets) override {}
    std::vector<double> ResultTargets() const override { return {}; }
    void SetRecordIndices(const std::vector<long>& records) override {}
    std::vector<long> ResultFlag() const override { return {}; }
    bool ImportFrom(const IModel& source) override { return false; }
    // The pattern is not dereferenced, so a null pointer is harmless here. An override that uses
    // it has to decide for itself what null means.
    bool InitSimpleModel(long variable, const IModel* pattern, long sourceFlag) override { return false; }
};

// An empty history that stays empty: models passed to it are not kept, so no shared ownership is
// taken and their lifetime remains with the caller.
class NullModelHistory : public IModelHistory {
public:
    long Count() const override { return 0; }
    // Null for any position instead of an exception. Loops bounded by Count() or run over Items()
    // do not execute at all, but a direct Item(0) must be checked.
    std::shared_ptr<IModel> Item(long position) const override { return {}; }
    std::shared_ptr<IModel> ItemById(long modelId) const override { return {}; }
    std::vector<std::shared_ptr<IModel>> Items() const override { return {}; }
    bool HasCurrentModel() const override { return false; }
    std::shared_ptr<IModel> CurrentModel() const override { return {}; }
    // Zero does not mean that a first model exists, since Count() is 0 as well. HasCurrentModel()
    // is the answer that tells the two cases apart.
    long CurrentIndex() const override { return 0; }
    void SetCurrentIndex(long position) override {}
    void SetCurrentModel(const std::shared_ptr<IModel>& model) override {}
    void GotoIndex(long position) override {}
    void GotoModelId(long modelId) override {}
    long LastModelNumber() const override { return 0; }
    // Creates nothing and leaves the run alone. Code that fills in the new model straight away
    // needs a double that returns a real object here.
    std::shared_ptr<IModel> NewModel(IRun& run) override { return {}; }
    void LoadModel(const std::shared_ptr<IModel>& model) override {}
    bool ReplaceModel(const std::shared_ptr<IModel>& oldModel, const std::shared_ptr<IModel>& newModel,
                      long flag) override
    {
        return false;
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
    long AddFromFile(IRun& run, const QString& resultFile) override { return 0; }
};

// A function set with nothing in it, which ignores additions: after AddFunction the list is still
// empty and FunctionCount() is still 0. The counts are not computed from GetFunctions(), so a
// double that returns two functions there must also override FunctionCount() to return 2.
class NullFunctionSet : public IFunctionSet {
public:
    std::vector<FunctionItem> GetFunctions() const override { return {}; }
    int FunctionCount() const override { return 0; }
    int SelectedCount() const override { return 0; }
    long MaxArity() const override { return 0; }
    long ArityMode() const override { return 0; }
    int UdfCount() const override { return 0; }
    bool HasDdfs() const override { return false; }
    // A lookup here cannot fail visibly: it returns a default FunctionItem for any index, and
    // GetFunctionByName does so for any name.
    FunctionItem GetFunction(long index) const override { return {}; }
    FunctionItem GetFunctionByName(const QString& name) const override { return {}; }
    // The return value is false, and found is not written. The caller's variable keeps its earlier
    // value, so one that starts as true stays true.
    bool Contains(long index, bool& found) const override { return false; }
    bool ContainsName(const QString& name) const override { return false; }
    QString Symbol(long index) const override { return {}; }
    void AddFunction(const FunctionItem& item, long flag) override {}
    void SelectFunction(const FunctionItem& item) override {}
    void RemoveFunction(long index) override {}
    void UpdateFunction(const FunctionItem& item, long kind) override {}
    void SetFunctionAt(int position, const FunctionItem& item) override {}
    void Clear() override {}
    // Empty even after SetFunctionsXml, so a save and load round trip through this object loses
    // the text. The same holds for the UDF pair below.
    QString FunctionsXml() const override { return {}; }
    void SetFunctionsXml(const QString& xml) override {}
    QString UdfsXml() const override { return {}; }
    void SetUdfsXml(const QString& xml) override {}
    QString LinkingFunctionName(long code) const override { return {}; }
    QString LinkingFunctionLabel(long code) const override { return {}; }
};

// A table of no rows and no columns. Indexes are not checked against that size: GetItem(3, 7)
// returns 0 just as any other cell does, so a wrong index in the code under test does not show up
// here.
class NullDataSet : public IDataSet {
public:
    int DataSetType() const override { return 0; }
    bool HasLabels() const override { return false; }
    int Rows() const override { return 0; }
    int Columns() const override { return 0; }
    int TerminalCount() const override { return 0; }
    double GetItem(int column, int row) const override { return 0; }
    QString GetItemString(int column, int row) const override { return {}; }
    QString GetLabel(int column) const override { return {}; }
    // Maximum and minimum are both 0 for any row range, so the spread of a column is 0 and scaling
    // by max - min divides by zero.
    double GetMax(int column, int startRow, int endRow) const override { return 0; }
    double GetMin(int column, int startRow, int endRow) const override { return 0; }
    long GetTargetMinorityClassCount() const override { return 0; }
    QString GetLongLabel(int column) const override { return {}; }
    double GetGlobalCentroid(int column) const override { return 0; }
    double GetGlobalMedoid(int column) const override { return 0; }
    // Neither classValue nor centroid is written, and there is no result to tell the caller so.
    // GetClassMedoid behaves alike.
    void GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const override {}
    void GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const override {}
    bool HasClassRecordStatistics() const override { return false; }
    bool HasGlobalRecordStatistics() const override { return false; }
    // The feedback pointer is not used, so null may be passed. Nothing is computed, and the two
    // statistics queries above still answer false afterwards.
    void CalculateStatistics(IFeedback* feedback) override {}
    // Not an identity mapping: row 7 gives 0, as does any other row. A test that follows records
    // back to their origin must override it, and likewise GetColumnIndex for columns.
    long GetRowOriginalIndex(int row) const override { return 0; }
    long GetTargetClassCount(int classIndex) const override { return 0; }
    double GetStandardDeviation(int column) const override { return 0; }
    double GetTargetMajorityClass() const override { return 0; }
    long GetColumnIndex(int column) const override { return 0; }
};

#pragma GCC diagnostic pop
