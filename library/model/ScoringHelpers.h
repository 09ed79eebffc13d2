#pragma once
#include <QString>
#include <QStringList>

#include <memory>

class IRun;
class QComboBox;

namespace model {

// Output-type codes of classification and logistic-regression models: the
// item data of every output-type list and the code generator's output type.
namespace outputtype {
inline constexpr int kRaw = 0, kProbability = 1, kMostLikelyClass = 2;
} // namespace outputtype

// What the model panel and the scoring of new data share: the output-type
// list and the model as a JavaScript program.
namespace ScoringHelpers {

// The captions of the output types, in code order.
QStringList OutputTypeCaptions();
// Clears the list, adds the three output types with their codes as item data
// and selects "Raw".
void FillOutputTypeList(QComboBox& list);

// The folder the code generator reads its grammars from: the data folder's
// "grammars" (a test may point it elsewhere; empty restores the default).
QString GrammarsFolder();
void SetGrammarsFolder(const QString& folder);

// The run's current model as a JavaScript program defining gepModel(d), for
// the given output type; the gate grammar "All Gates" for logic synthesis.
// Empty text when the generator has no grammars. Raises what the generator
// raises (a model that does not fit the function set).
QString GenerateJavaScriptModel(const std::shared_ptr<IRun>& run, int outputType);

} // namespace ScoringHelpers

} // namespace model
