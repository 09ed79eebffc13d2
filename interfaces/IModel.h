#pragma once
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

class IRun;

// Confusion-matrix counts in the order the model keeps them.
struct ConfusionMatrix {
    long TP = 0;
    long TN = 0;
    long FP = 0;
    long FN = 0;
    bool operator==(const ConfusionMatrix&) const = default;
};

// One model of a run's history. The chromosome is an array of symbol codes
// (see runfile/ModelCodes.h): function index >= 0, input variable i as
// -(i + 1), the numerical-constant terminal "?" and, in the Dc domain of
// engine kinds 2 and 3, constant k of the gene as -50000 - k.
//
// Statistics are plain stored values; sentinels such as -200, -1, 40000 and
// -10 (undefined) or 123454321, -11111 and -2 (not computed) pass through.
class IModel {
public:
    static constexpr double kThresholdRecalculate = -999999;

    virtual ~IModel() = default;

    // Structure --------------------------------------------------------
    // Binds an empty model to a run and takes that run's structure settings.
    virtual void Init(IRun& run) = 0;
    virtual long ModelId() const = 0;
    virtual long Index() const = 0;
    virtual void SetIndex(long index) = 0;
    virtual long Generation() const = 0;
    virtual void SetGeneration(long generation) = 0;
    virtual long RunIndex() const = 0;
    virtual void SetRunIndex(long runIndex) = 0;
    virtual bool Selected() const = 0;
    virtual void SetSelected(bool selected) = 0;
    virtual bool Tested() const = 0;
    virtual void SetTested(bool tested) = 0;
    virtual bool IsImported() const = 0;
    virtual void SetIsImported(bool imported) = 0;
    virtual bool IsLoaded() const = 0;
    // The model holds a usable program.
    virtual bool IsValid() const = 0;
    virtual bool IsConstant() const = 0;
    virtual long Genes() const = 0;
    virtual long HeadSize() const = 0;
    virtual long TailSize() const = 0;
    virtual long GeneSize() const = 0;
    virtual long EngineKind() const = 0;
    virtual long LinkingFunction() const = 0;
    virtual long ProgramSize() const = 0;
    virtual long NoLiterals() const = 0;
    // Length of each gene's expressed program.
    virtual std::vector<long> SubProgLengths() const = 0;
    virtual bool HasConstants() const = 0;
    virtual long ConstantsPerGene() const = 0;

    virtual std::vector<int> Chromosome() const = 0;
    // Sets genes, head size and chromosome together; false (with a reason)
    // when the chromosome's length does not fit the structure.
    virtual bool SetChromosome(long genes, long headSize, const std::vector<int>& chromosome, QString& error) = 0;
    // All constants, gene after gene (ConstantsPerGene per gene).
    virtual std::vector<double> Constants() const = 0;
    virtual void SetConstants(const std::vector<double>& constants) = 0;
    virtual std::vector<double> GeneConstants(long gene) const = 0;
    // code is -50000 - k for constant k of the gene.
    virtual double Constant(long gene, long code) const = 0;
    virtual void SetConstant(long gene, long code, double value) = 0;
    virtual QString ChromosomeText() const = 0;
    // The model in Karva notation, one line per gene, symbols joined by ".":
    // functions by their symbol, inputs as d0, d1, ..., the constant terminal
    // as "?". Genes of models with numerical constants add a "Dc:" line and a
    // "Numerical Constants:" line.
    //   CodeText(1): the whole genes (head, tail and Dc) as plain text;
    //   CodeText(3): the K-expressions, the expressed part of each gene, each
    //   "?" named by the constant it takes (c0, c1, ...), as plain text.
    virtual QString CodeText(long form) const = 0;
    // CodeText(1) and CodeText(3) as HTML (escaped, lines joined by <br>).
    virtual QString Expression() const = 0;
    virtual QString ExpressionHtml() const = 0;
    virtual bool SetChromosomeText(const QString& text, QString& error) = 0;
    // The seed editors' test: reads the text (the form ChromosomeText gives),
    // computes the program's fitness on the training records and, when both
    // succeed, makes it the model's program. False, with the reason in
    // `error`, leaves the model as it was. ApplyChromosomeRand is the same for
    // models with random numerical constants and keeps their constants.
    virtual bool ApplyChromosome(const QString& text, QString& error, double& fitness, long& programSize) = 0;
    virtual bool ApplyChromosomeRand(const QString& text, QString& error, double& fitness, long& programSize) = 0;
    // The kind of model: its engine kind (0 and 1 plain, 2 and 3 with random
    // numerical constants), plus 4 for a Boolean model, one whose functions
    // are all logic gates: such a model can be written in any gate grammar.
    virtual long ModelKind() const { return EngineKind(); }
    // Texts of the nodes of an expression tree: input variable `index` ("d0"),
    // a function or terminal code as the Karva text writes it, and constant
    // k of a gene with its value ("c3 = 1.5").
    virtual QString VariableName(long index) const { return QStringLiteral("d") + QString::number(index); }
    virtual QString NodeLabel(long code) const { return QString::number(code); }
    virtual QString ConstantLabel(long gene, long k) const
    {
        (void)gene;
        return QStringLiteral("c") + QString::number(k);
    }
    // The program as the tree layout takes it: the chromosome and, for models
    // with random numerical constants, the constants.
    virtual void GetExpressionTree(std::vector<int>& chromosome, std::vector<double>& constants) const = 0;
    // Two figures of the model that the fitness calculation passes to the
    // engine unchanged: the number of genes and the head size.
    virtual void GetFitnessData(long& first, long& second) const = 0;
    virtual QString ConstantsText() const = 0;
    virtual bool SetConstantsText(const QString& text, QString& error) = 0;
    // Appends a gene that does not change the model's output.
    virtual void AddNeutralGene() = 0;
    // Why AddNeutralGene would leave the model as it is: no gene keeps the
    // output under the model's linking function with the run's functions.
    // Empty when a neutral gene can be added.
    virtual QString NeutralGeneRefusal() const { return {}; }
    virtual bool UsesFunction(long functionIndex) const = 0;
    // Functions by symbol ("UDF1", "Add"...) and variables "d" + index, one
    // entry per use.
    virtual void GetUsedVariables(QStringList& functions, QStringList& variables) const = 0;
    virtual QStringList VariableList() const = 0;
    virtual std::map<int, double> VariableImportances() const = 0;

    // Statistics -------------------------------------------------------
    virtual double TrainingFitness() const = 0;
    virtual void SetTrainingFitness(double v) = 0;
    virtual double TestingFitness() const = 0;
    virtual void SetTestingFitness(double v) = 0;
    virtual double TrainingRSquare() const = 0;
    virtual void SetTrainingRSquare(double v) = 0;
    virtual double TestingRSquare() const = 0;
    virtual void SetTestingRSquare(double v) = 0;
    virtual double TrainingMaxFitness() const = 0;
    virtual void SetTrainingMaxFitness(double v) = 0;
    virtual double TestingMaxFitness() const = 0;
    virtual void SetTestingMaxFitness(double v) = 0;
    // Percent.
    virtual double TrainingAccuracy() const = 0;
    virtual void SetTrainingAccuracy(double v) = 0;
    virtual double TestingAccuracy() const = 0;
    virtual void SetTestingAccuracy(double v) = 0;
    // Correctly classified records: TP + TN of the data set's confusion matrix.
    virtual long TrainingHits() const = 0;
    virtual long TestingHits() const = 0;
    virtual double TrainingCorrelationCoefficient() const = 0;
    virtual void SetTrainingCorrelationCoefficient(double v) = 0;
    virtual double TestingCorrelationCoefficient() const = 0;
    virtual void SetTestingCorrelationCoefficient(double v) = 0;
    virtual double TrainingWorkStats() const = 0;
    virtual void SetTrainingWorkStats(double v) = 0;
    virtual double TestingWorkStats() const = 0;
    virtual void SetTestingWorkStats(double v) = 0;
    virtual long TrainingCalcError() const = 0;
    virtual void SetTrainingCalcError(long v) = 0;
    virtual long TestingCalcError() const = 0;
    virtual void SetTestingCalcError(long v) = 0;
    virtual ConfusionMatrix TrainingConfusionMatrix() const = 0;
    virtual ConfusionMatrix TestingConfusionMatrix() const = 0;
    // dataSet 1 training, 2 testing.
    virtual void SetConfusionMatrix(int dataSet, long tp, long tn, long fp, long fn) = 0;
    // -999999 asks for recalculation.
    virtual double RoundingThreshold() const = 0;
    virtual void SetRoundingThreshold(double v) = 0;
    virtual double Slope() const = 0;
    virtual void SetSlope(double v) = 0;
    virtual double Intercept() const = 0;
    virtual void SetIntercept(double v) = 0;
    virtual double TrainAverage() const = 0;
    virtual void SetTrainAverage(double v) = 0;
    virtual double TrainStdev() const = 0;
    virtual void SetTrainStdev(double v) = 0;
    virtual double TrainMin() const = 0;
    virtual void SetTrainMin(double v) = 0;
    virtual double TrainMax() const = 0;
    virtual void SetTrainMax(double v) = 0;
    virtual void ResetStatistics() = 0;

    // Model outputs on the training records (at most 1002 kept).
    virtual bool HasModelValues() const = 0;
    virtual void SetModelValues(const std::vector<double>& values) = 0;
    virtual std::vector<double> ResultValues() const = 0;
    virtual long ResultCount() const = 0;
    // The targets and record numbers that belong to the model values, element
    // for element (a sample of the training records, see SetModelValues).
    virtual void SetModelValues2(const std::vector<double>& targets) = 0;
    virtual std::vector<double> ResultTargets() const = 0;
    virtual void SetRecordIndices(const std::vector<long>& records) = 0;
    virtual std::vector<long> ResultFlag() const = 0;

    // Copies structure, program, constants and statistics of another model
    // (possibly of another run); false when the structures cannot match.
    virtual bool ImportFrom(const IModel& source) = 0;
    // A one-variable model: variable -(i + 1) for input i (sourceFlag 1) or a
    // static UDF's function index (sourceFlag 0); `pattern` gives the
    // structure (may be null: the run's settings are used).
    virtual bool InitSimpleModel(long variable, const IModel* pattern, long sourceFlag) = 0;

    // Data panel: what the model's outputs and variables are worth ---------
    // False when the model's probabilities of class 1 cannot be computed (no
    // spread of training outputs, or a logistic fit that is not a number).
    virtual bool ProbabilitiesDefined() const { return true; }
    // How often each input column (0-based) occurs in the expressed program.
    virtual std::map<int, long> VariableUsages() const { return {}; }
    // Importance of each user-defined function the model uses, by function index.
    virtual std::map<int, double> UdfImportances() const { return {}; }
};
