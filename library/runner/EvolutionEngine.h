#pragma once
#include "platform/engine/Evolver.h"

#include <memory>
#include <string>
#include <vector>

namespace runner {

// The arguments of one evolution in the engine's order (the callbacks aside).
struct EvolveArguments {
    double StopValue = 0;
    long StopCondition = 0;
    long StartupTries = 0;
    long Continue = 0;      // 0 a new model; any other value continues from Program
    long HasTestingSet = 0; // -1 with a testing set, else 0
    long Reserved = 0;
    std::string RunPath;     // the run's working file, which the engine reads
    std::string RunFilePath; // the user's run file, backslashes doubled
    std::string ResultFile;  // where the engine writes the new models
    std::vector<int> Program;
    std::vector<double> Constants; // passed to the random-constants engine only
    bool RandomConstants = false;  // engine kinds other than 0 and 1
    unsigned Threads = 0;          // the engine's threads, 0 one per core
    // The run's records as it holds them once it went into RunPath, kept
    // for the evolution: the engine takes them rather than read the file's
    // again (a million records are most of an evolution's start).
    std::shared_ptr<const runfile::DataMatrix> Training;
    std::shared_ptr<const runfile::DataMatrix> Testing;
};

// The evolution engine as the run panel calls it. EvolveMainFF runs on the
// thread that calls it (the panel's worker) and calls the callbacks there;
// LastResultMessage must be read on that thread right after it.
class IEvolutionEngine {
public:
    virtual ~IEvolutionEngine() = default;

    virtual long EvolveMainFF(const engine::EvolveCallbacks& callbacks, const EvolveArguments& arguments,
                              long& resultCount) = 0;
    virtual std::string LastResultMessage() = 0;
    // Ends a custom fitness script running for the run of this working file.
    virtual void InterruptCustomFitness(const std::string& runPath) = 0;
};

// The engine of platform/engine.
std::shared_ptr<IEvolutionEngine> RealEngine();

} // namespace runner
