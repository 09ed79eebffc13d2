#pragma once
#include "platform/core/runfile/RunFileData.h"

#include <string>
#include <vector>

// The result file that the engine writes at the end of a run and that
// IModelHistory::AddFromFile reads into the run's model list.
//
// A UTF-8 text file, one "key value..." line at a time, numbers in the fixed
// format ("." decimal point, doubles with 17 significant digits):
//
//   MRVN-RESULTS 1
//   model
//   index 12                        model number
//   generation 340
//   runindex 3
//   structure <genes> <head> <geneLength> <linking> <engineKind> <constantsPerGene>
//   chromosome <code> <code> ...    symbol codes, runfile/ModelCodes.h
//   constants <v> <v> ...           gene after gene (may be empty)
//   sizes <n> <n> ...               expressed length per gene
//   train <fitness> <maxFitness> <rSquare> <accuracy> <correlation> <workStats> <calcErrors>
//   test  <fitness> <maxFitness> <rSquare> <accuracy> <correlation> <workStats> <calcErrors>
//   confusion <trainTP> <trainTN> <trainFP> <trainFN> <testTP> <testTN> <testFP> <testFN>
//   threshold <roundingThreshold> <slope> <intercept>
//   target <max> <min> <countAtMax>
//   output <average> <stdev> <min> <max>
//   results <v> <v> ...             outputs on the training records (may be empty)
//   end
//
// Models follow one another in the order they joined the history; the last
// one is the best of the run. Lines with unknown keys are skipped so that
// later versions can add keys. Missing keys keep StoredModel's defaults.
namespace runfile {

inline constexpr const char* kResultFileHeader = "MRVN-RESULTS 1";

// Writes the models to path (replacing the file). Raises MrvnError.
void WriteResultFile(const std::string& path, const std::vector<StoredModel>& models);
// Reads the models of a result file. Raises MrvnError for a missing file, a
// wrong header or a damaged line.
std::vector<StoredModel> ReadResultFile(const std::string& path);

} // namespace runfile
