#pragma once
#include "library/deploy/DeploymentData.h"
#include "platform/excel/FormulaEvaluator.h"
#include "platform/excel/Workbook.h"
#include "interfaces/WorkProgress.h"

#include <functional>
#include <string>
#include <vector>

namespace deploy {

// Progress of a build as all long work reports it, the share done and
// whether to go on (false: the user stopped the deployment), with a text for
// the progress form that names the step under way.
struct BuildProgress {
    std::function<void(const std::string&)> message;
    work::ProgressCallback progress;
    work::ContinueCallback goOn;

    void Say(const std::string& text) const
    {
        if (message)
            message(text);
    }
    // `done` of `total` steps of the step under way.
    void Step(std::size_t done, std::size_t total) const
    {
        work::Report(progress, static_cast<double>(done), static_cast<double>(total));
    }
    // The share done (0 to 1) of the step under way.
    void Share(double share) const
    {
        if (progress)
            progress(share);
    }
    bool Continue() const { return work::GoOn(goOn); }
};

// Builds the workbook of one model: data sheets with their model columns and
// statistics, the scoring example, the code module and the summary (or the
// "Predictions" sheet of a time series). False when the user stopped it:
// the workbook is then incomplete and must not be saved.
bool BuildModelWorkbook(const DeploymentData& data, excel::Workbook& book, const BuildProgress& progress);

// Gives the evaluator the workbook's model function, so that every formula
// cell gets the value the workbook computes: precomputed outputs on the data
// sheets' own rows, the model evaluated anew elsewhere.
void InstallModelFunction(const DeploymentData& data, const excel::Workbook& book, excel::FormulaEvaluator& evaluator);

// The parts, for the builders of ensembles and for tests.
namespace sheets {

// Records, target and (embedded) the input variables; header row 1.
bool WriteDataSheet(excel::Worksheet& sheet, const DeploymentData& data, const RecordSet& records,
                    const BuildProgress& progress);
// The model formula column C + 1, filled to row n + 1.
void WriteModelFormulaColumn(excel::Worksheet& sheet, const DeploymentData& data, std::size_t n);
// The model's values in column S (not embedded).
bool WriteModelValuesColumn(excel::Worksheet& sheet, const DeploymentData& data, const RecordSet& records, int column,
                            const BuildProgress& progress);
// The statistics blocks of a data sheet.
void AddStatistics(excel::Worksheet& sheet, const DeploymentData& data, std::size_t n);
void WriteConfusionMatrix(excel::Worksheet& sheet, int c, int r, int p, std::size_t n, const std::string& title,
                          bool inPercent);
void WriteScoringExample(excel::Worksheet& sheet, const excel::Worksheet& firstDataSheet, const DeploymentData& data);
void AddSummary(excel::Workbook& book, const DeploymentData& data);
void DeployTimeSeriesModel(excel::Workbook& book, const DeploymentData& data, const BuildProgress& progress);

// The pieces of a model's worksheet function in the evaluator: its one
// range argument as numbers (false, the call's #VALUE!, for text or an
// error); the stored output of the data sheet row `row` when its inputs are
// the record's (a missing value shows as an empty cell, that is 0); the
// value returned (#VALUE! for no number).
bool ModelArguments(const std::vector<std::vector<excel::Value>>& args, std::vector<double>& inputs);
bool StoredOutput(const RecordSet& records, const std::vector<double>& outputs, int row,
                  const std::vector<double>& inputs, double& raw);
excel::Value ModelResult(double value);

// The fallback cell of the model formula ("$J$9"), or "" for logic synthesis.
std::string FallbackReference(const DeploymentData& data);
// The model formula of one row: =F(R), or guarded by ISNUMBER.
std::string ModelFormula(const DeploymentData& data, int row);

} // namespace sheets
} // namespace deploy
