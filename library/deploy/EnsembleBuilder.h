#pragma once
#include "library/deploy/DeploymentData.h"
#include "library/deploy/WorkbookBuilder.h"
#include "platform/excel/FormulaEvaluator.h"
#include "platform/excel/Workbook.h"

#include <functional>
#include <string>
#include <vector>

namespace deploy {

// One model of an ensemble: its number, the constants its output type uses,
// its raw outputs on the deployed records, its code module (already named
// after the ensemble's function name, see RenameModelCode) and an evaluator
// for rows computed anew.
struct EnsembleModel {
    long index = 0;
    double threshold = 0.5;
    double trainAverage = 0.0;
    double trainStdev = 1.0;
    double slope = 1.0;
    double intercept = 0.0;
    std::vector<double> trainingOutputs; // raw; NaN: undefined
    std::vector<double> testingOutputs;
    std::string code;
    std::function<double(const std::vector<double>&)> evaluate;
};

// The run-independent input of an ensemble workbook: the shared data (records,
// headers, constants, category, output type, embedding, data sets, and the
// base function name P) and the models in deployment order.
struct EnsembleData {
    DeploymentData base;
    std::vector<EnsembleModel> models;

    int Count() const { return static_cast<int>(models.size()); }
};

// The statistics layout of the ensemble's data sheets (and of its summary).
enum class EnsembleLayout {
    None,
    Regression,
    RawOutput,
    Probability,
    MajorityVote
};

namespace ensemble {

EnsembleLayout ChooseLayout(long category, int outputType);
// The first column S of the statistics blocks, given the last model column L
// (0 for EnsembleLayout::None).
int StatisticsColumn(EnsembleLayout layout, int lastModelColumn);
// Whether the models' accuracies are guarded against non-numbers.
bool GuardedAccuracies(long category);

// The worksheet function of model m: P followed by the model's number.
std::string ModelFunction(const std::string& p, long m);
// The module of model m with every identifier that begins with P renamed to
// begin with P + m, so that the modules' functions and helpers never clash.
std::string RenameModelCode(const std::string& code, const std::string& p, long m);

// What model `model`'s worksheet function returns for a raw output (NaN:
// undefined), by the ensemble's output type.
double ModelValue(const DeploymentData& base, const EnsembleModel& model, double raw);

// Formula form of the embedded model columns.
enum class FormulaForm {
    Plain,
    ConstantFallback,
    ErrorFallback
};
FormulaForm ChooseForm(long category, int outputType);
// The training constant cell the constant-fallback form points at.
std::string FallbackReference(const EnsembleData& data);
// The row-2 formula of model column i (0-based) of a data sheet.
std::string ModelColumnFormula(const EnsembleData& data, int i, int row);

// The parts of the workbook, in the order the builder calls them.
void AddModelFormulaColumns(excel::Worksheet& sheet, const EnsembleData& data, std::size_t n);
bool AddModelValueColumns(excel::Worksheet& sheet, const EnsembleData& data, const RecordSet& records, bool testing,
                          const BuildProgress& progress);
void WriteScoringExample(excel::Worksheet& sheet, const excel::Worksheet& firstDataSheet, const EnsembleData& data);
void AddStatistics(excel::Worksheet& sheet, const EnsembleData& data, std::size_t n);
void AddSummary(excel::Workbook& book, const EnsembleData& data);

} // namespace ensemble

// Builds the ensemble workbook: data sheets with one column per model, the
// scoring example (embedded), the statistics blocks, the summary and one
// module per model. False when the user stopped it (nothing to save).
bool BuildEnsembleWorkbook(const EnsembleData& data, excel::Workbook& book, const BuildProgress& progress);

// The workbook of a time-series ensemble: one module per model, the
// "Predictions" sheet (one block of columns per model whose forecast rows
// feed on that model's own outputs, AverageModel, MedianModel, Target, the
// training and testing statistics, the lists, and a small block per model
// on large sheets) and the "Summary" sheet linked to it. False when stopped.
bool BuildTimeSeriesEnsembleWorkbook(const EnsembleData& data, excel::Workbook& book, const BuildProgress& progress);

// Gives the evaluator every model's worksheet function (P + m).
void InstallEnsembleFunctions(const EnsembleData& data, excel::FormulaEvaluator& evaluator);

} // namespace deploy
