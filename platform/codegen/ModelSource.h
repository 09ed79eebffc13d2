#pragma once
#include <string>
#include <vector>

#include "platform/engine/Genome.h"
#include "platform/engine/Problem.h"
#include "platform/engine/Program.h"

namespace codegen {

// Output types of classification and logistic-regression models: the raw
// model output, the probability of class 1 and the most likely class.
namespace output {
inline constexpr int kRaw = 0, kProbability = 1, kClass = 2;
} // namespace output

// One node of a gene's expression tree.
struct Node {
    enum class Kind {
        Variable,
        Constant,
        StaticUdf,
        Function
    };
    Kind Type = Kind::Variable;
    int Code = 0;     // variable index, or function index (catalogue or user)
    int Constant = 0; // constant: its index in the gene
    double Value = 0; // constant: its value
    std::vector<Node> Children;
};

// Everything the generators need of a model: its chromosome with the run's
// structure and function set, and the figures of its outputs.
struct ModelSource {
    int Category = 0;                                // categories::ProblemCategory
    int EngineKind = 0;                              // 0/1 plain, 2/3 with random numerical constants
    std::vector<engine::FunctionSetEntry> Functions; // the run's selected functions
    std::size_t Variables = 0;                       // input variables of the data set
    engine::GenomeShape Shape;
    std::vector<int> Codes;
    std::vector<double> Constants;
    int LinkingFunction = 0;
    std::vector<std::string> Labels; // input labels (empty: none)
    std::string TargetLabel;
    // Classification and logistic regression: the rounding threshold of the
    // class output and the line of the probability output
    // (runfile::ProbabilityLine).
    double Threshold = 0.5;
    double Slope = 1;
    double Intercept = 0;
};

// The expression trees of the genes, read breadth first from the
// K-expressions as the engine reads them. False with a reason when the
// chromosome does not fit the structure or holds unknown symbols.
bool BuildTrees(const ModelSource& source, std::vector<Node>& genes, std::string& error);

} // namespace codegen
