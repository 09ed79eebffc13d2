#pragma once
#include "interfaces/IModel.h"
#include "interfaces/IModelStats.h"
#include "platform/core/runfile/RunFileData.h"

#include <functional>
#include <memory>

namespace core {

// A model of a run's history: the stored record plus what is derived from
// the program (expressed lengths, used variables). The arity of function
// codes comes from the run's function set, set by Init/BindArity.
class Model final : public IModel, public IModelStats {
public:
    using ArityLookup = std::function<long(long functionIndex)>;
    using SymbolLookup = std::function<QString(long functionIndex)>;
    // Computes a program's fitness on the training records of the run whose
    // working file is `runPath`: the engine's, set by the library that holds
    // the engine. False with a reason when it cannot.
    using SeedEvaluator =
        std::function<bool(const QString& runPath, const IModel& model, double& fitness, QString& error)>;
    static void SetSeedEvaluator(SeedEvaluator evaluator);
    // The same, asking `goOn` (may be empty) while the engine works: a no
    // ends the computation with false.
    using StoppableSeedEvaluator = std::function<bool(const QString& runPath, const IModel& model,
                                                      const std::function<bool()>& goOn, double& fitness,
                                                      QString& error)>;
    static void SetStoppableSeedEvaluator(StoppableSeedEvaluator evaluator);

    Model() = default;
    explicit Model(runfile::StoredModel data) : m_data(std::move(data)) {}

    const runfile::StoredModel& Data() const { return m_data; }
    runfile::StoredModel& Data() { return m_data; }
    void SetModelId(long id) { m_data.Id = id; }
    void BindArity(ArityLookup arity) { m_arity = std::move(arity); }
    // Where the run that holds the model keeps its working file.
    void BindRunPath(std::function<QString()> path) { m_runPath = std::move(path); }
    // Function symbols for the Karva text; without them a function shows as
    // "F" and its index.
    void BindSymbols(SymbolLookup symbol) { m_symbol = std::move(symbol); }
    // Structure defaults when the run's settings are not at hand.
    void SetStructure(long genes, long head, long maxArity, long engineKind, long linking, long constantsPerGene);

    // IModel: structure
    void Init(IRun& run) override;
    long ModelId() const override { return static_cast<long>(m_data.Id); }
    long Index() const override { return m_data.Index; }
    void SetIndex(long index) override { m_data.Index = index; }
    long Generation() const override { return m_data.Generation; }
    void SetGeneration(long generation) override { m_data.Generation = generation; }
    long RunIndex() const override { return m_data.RunIndex; }
    void SetRunIndex(long runIndex) override { m_data.RunIndex = runIndex; }
    bool Selected() const override { return m_data.Selected; }
    void SetSelected(bool selected) override { m_data.Selected = selected; }
    bool Tested() const override { return m_data.Tested; }
    void SetTested(bool tested) override { m_data.Tested = tested; }
    bool IsImported() const override { return m_imported; }
    void SetIsImported(bool imported) override { m_imported = imported; }
    bool IsLoaded() const override { return true; }
    bool IsValid() const override;
    bool IsConstant() const override;
    long Genes() const override { return m_data.Genes; }
    long HeadSize() const override { return m_data.Head; }
    long TailSize() const override;
    long GeneSize() const override { return m_data.GeneLength; }
    long EngineKind() const override { return m_data.EngineKind; }
    long LinkingFunction() const override { return m_data.LinkingFunction; }
    long ProgramSize() const override;
    long NoLiterals() const override;
    std::vector<long> SubProgLengths() const override;
    bool HasConstants() const override { return m_data.EngineKind >= 2 && m_data.ConstantsPerGene > 0; }
    long ConstantsPerGene() const override { return m_data.ConstantsPerGene; }
    std::vector<int> Chromosome() const override { return m_data.Chromosome; }
    bool SetChromosome(long genes, long headSize, const std::vector<int>& chromosome, QString& error) override;
    std::vector<double> Constants() const override { return m_data.Constants; }
    void SetConstants(const std::vector<double>& constants) override { m_data.Constants = constants; }
    std::vector<double> GeneConstants(long gene) const override;
    double Constant(long gene, long code) const override;
    void SetConstant(long gene, long code, double value) override;
    QString ChromosomeText() const override;
    QString CodeText(long form) const override;
    QString Expression() const override;
    QString ExpressionHtml() const override;
    bool SetChromosomeText(const QString& text, QString& error) override;
    bool ApplyChromosome(const QString& text, QString& error, double& fitness, long& programSize) override;
    bool ApplyChromosomeRand(const QString& text, QString& error, double& fitness, long& programSize) override;
    // The seed editors' test in two halves, so that the long one can run off
    // the model's thread. TrySeed reads the text and computes the program's
    // fitness on a copy of the model, asking `goOn` (may be empty) while the
    // engine works: null with the reason in `error` when the text does not
    // read, the engine cannot score it or goOn said no. It only reads the
    // model (nothing may change it meanwhile). TakeSeed makes the tried copy
    // the model, as ApplyChromosome does when it succeeds.
    std::unique_ptr<Model> TrySeed(const QString& text, bool withConstants, const std::function<bool()>& goOn,
                                   QString& error) const;
    void TakeSeed(Model&& trial);
    void GetExpressionTree(std::vector<int>& chromosome, std::vector<double>& constants) const override;
    long ModelKind() const override;
    QString NodeLabel(long code) const override { return KarvaSymbol(static_cast<int>(code)); }
    QString ConstantLabel(long gene, long k) const override;
    void GetFitnessData(long& first, long& second) const override;
    QString ConstantsText() const override;
    bool SetConstantsText(const QString& text, QString& error) override;
    // Appends a gene that leaves the model's output as it is under its
    // linking function, made of the run's selected functions; where none can
    // be made (NeutralGeneRefusal says why) the model stays as it is.
    void AddNeutralGene() override;
    QString NeutralGeneRefusal() const override;
    bool UsesFunction(long functionIndex) const override;
    void GetUsedVariables(QStringList& functions, QStringList& variables) const override;
    QStringList VariableList() const override;
    std::map<int, double> VariableImportances() const override;

    // IModel: statistics
    double TrainingFitness() const override { return m_data.TrainFitness; }
    void SetTrainingFitness(double v) override { m_data.TrainFitness = v; }
    double TestingFitness() const override { return m_data.TestFitness; }
    void SetTestingFitness(double v) override { m_data.TestFitness = v; }
    double TrainingRSquare() const override { return m_data.TrainRSquare; }
    void SetTrainingRSquare(double v) override { m_data.TrainRSquare = v; }
    double TestingRSquare() const override { return m_data.TestRSquare; }
    void SetTestingRSquare(double v) override { m_data.TestRSquare = v; }
    double TrainingMaxFitness() const override { return m_data.TrainMaxFitness; }
    void SetTrainingMaxFitness(double v) override { m_data.TrainMaxFitness = v; }
    double TestingMaxFitness() const override { return m_data.TestMaxFitness; }
    void SetTestingMaxFitness(double v) override { m_data.TestMaxFitness = v; }
    double TrainingAccuracy() const override { return m_data.TrainAccuracy; }
    void SetTrainingAccuracy(double v) override { m_data.TrainAccuracy = v; }
    double TestingAccuracy() const override { return m_data.TestAccuracy; }
    void SetTestingAccuracy(double v) override { m_data.TestAccuracy = v; }
    long TrainingHits() const override { return m_data.TrainTP + m_data.TrainTN; }
    long TestingHits() const override { return m_data.TestTP + m_data.TestTN; }
    double TrainingCorrelationCoefficient() const override { return m_data.TrainCorreCoeff; }
    void SetTrainingCorrelationCoefficient(double v) override { m_data.TrainCorreCoeff = v; }
    double TestingCorrelationCoefficient() const override { return m_data.TestCorreCoeff; }
    void SetTestingCorrelationCoefficient(double v) override { m_data.TestCorreCoeff = v; }
    double TrainingWorkStats() const override { return m_data.TrainWorkStats; }
    void SetTrainingWorkStats(double v) override { m_data.TrainWorkStats = v; }
    double TestingWorkStats() const override { return m_data.TestWorkStats; }
    void SetTestingWorkStats(double v) override { m_data.TestWorkStats = v; }
    long TrainingCalcError() const override { return m_data.TrainCalcErrors; }
    void SetTrainingCalcError(long v) override { m_data.TrainCalcErrors = v; }
    long TestingCalcError() const override { return m_data.TestCalcErrors; }
    void SetTestingCalcError(long v) override { m_data.TestCalcErrors = v; }
    ConfusionMatrix TrainingConfusionMatrix() const override;
    ConfusionMatrix TestingConfusionMatrix() const override;
    void SetConfusionMatrix(int dataSet, long tp, long tn, long fp, long fn) override;
    double RoundingThreshold() const override { return m_data.RoundingThreshold; }
    void SetRoundingThreshold(double v) override { m_data.RoundingThreshold = v; }
    double Slope() const override { return m_data.Slope; }
    void SetSlope(double v) override { m_data.Slope = v; }
    double Intercept() const override { return m_data.Intercept; }
    void SetIntercept(double v) override { m_data.Intercept = v; }
    double TrainAverage() const override { return m_data.TrainAverage; }
    void SetTrainAverage(double v) override { m_data.TrainAverage = v; }
    double TrainStdev() const override { return m_data.TrainStdev; }
    void SetTrainStdev(double v) override { m_data.TrainStdev = v; }
    double TrainMin() const override { return m_data.TrainMin; }
    void SetTrainMin(double v) override { m_data.TrainMin = v; }
    double TrainMax() const override { return m_data.TrainMax; }
    void SetTrainMax(double v) override { m_data.TrainMax = v; }
    void ResetStatistics() override;

    bool HasModelValues() const override { return !m_data.Results.empty(); }
    void SetModelValues(const std::vector<double>& values) override;
    std::vector<double> ResultValues() const override { return m_data.Results; }
    long ResultCount() const override { return static_cast<long>(m_data.Results.size()); }
    void SetModelValues2(const std::vector<double>& targets) override;
    std::vector<double> ResultTargets() const override { return m_targets; }
    void SetRecordIndices(const std::vector<long>& records) override;
    std::vector<long> ResultFlag() const override { return m_records; }

    bool ImportFrom(const IModel& source) override;
    bool InitSimpleModel(long variable, const IModel* pattern, long sourceFlag) override;
    bool ProbabilitiesDefined() const override;
    std::map<int, long> VariableUsages() const override;
    std::map<int, double> UdfImportances() const override;

    // IModelStats
    bool HasValues(int dataSet) const override;
    void SetHasValues(int dataSet, bool value) override;
    bool StatsCalculated(int dataSet) const override;
    void SetStatsCalculated(int dataSet, bool value) override;
    void ResetStats() override;
    bool IsTested(int dataSet) const override { return StatsCalculated(dataSet); }
    void SetUnTested(int dataSet) override;
    void StatsNotSet(int dataSet) override;

    static constexpr std::size_t kMaxModelValues = 1002;

private:
    bool Apply(const QString& text, bool withConstants, QString& error, double& fitness, long& programSize);
    // Expressed length of each gene; 0 for a gene whose program is cut off.
    std::vector<long> ExpressedLengths(bool& complete) const;
    long Arity(int code) const;
    // Whether the run's function set offers the function (selected).
    bool FunctionAvailable(long index) const;
    // The gene AddNeutralGene appends and its constants; false with the
    // reason when no gene leaves the output as it is.
    bool NeutralGene(std::vector<int>& gene, std::vector<double>& constants, QString& why) const;
    void CheckGene(long gene) const;

    runfile::StoredModel m_data;
    // One symbol of a gene in Karva notation.
    QString KarvaSymbol(int code) const;
    ArityLookup m_arity;
    std::function<bool(long functionIndex)> m_available;
    SymbolLookup m_symbol;
    bool m_imported = false;
    // The working file of the run the model belongs to (Init, BindRunPath).
    std::function<QString()> m_runPath;
    std::vector<double> m_targets;
    std::vector<long> m_records;
    bool m_hasValues[2] = {false, false};
    bool m_statsCalculated[2] = {false, false};
};

} // namespace core
