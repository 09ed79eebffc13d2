#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Problem.h"

#include "platform/engine/UserFunctions.h"

namespace engine {

// The custom fitness function of a run is user script; the engine runs it
// through a provider that the control library registers when it loads (its
// script engine, with no file, process or network access and a time limit).
// "Loading a provider" only switches that registered provider on: nothing is
// ever loaded from a path, whatever name a run file carries.
using CustomFitnessFactory =
    std::function<std::unique_ptr<IUserFunctions>(const std::string& code, const std::string& runPath, long timeoutMs)>;

// The name the run files and the run tree pane use for the built-in provider.
inline constexpr const char* kBuiltInCustomFitnessProvider = "MRVNCustomFitnessJS.dll";

// Registers (or, with an empty factory, removes) the built-in provider.
void RegisterCustomFitnessProvider(CustomFitnessFactory factory);

// Switches the registered provider on when `name` names the built-in one
// (the file name part is compared, case-insensitively, so a path to a file of
// that name is still never opened). Answers 0, or -1 for any other name or
// when no provider is registered.
long LoadCustomFitnessFunctionProvider(const std::string& name);
void UnloadCustomFitnessFunctionProvider();

// The time limit of one custom fitness call, from a run file's setting:
// a setting of 0 or less gives the default, anything above the maximum the
// maximum, so that no run file can make a call wait for ever.
inline constexpr long kDefaultCustomFitnessTimeoutMs = 10000;
inline constexpr long kMaxCustomFitnessTimeoutMs = 60000;
long BoundCustomFitnessTimeout(long timeoutMs);

// An evaluator of the run's custom fitness code from the loaded provider,
// with the time limit bounded as above; none when no provider is loaded or
// it refuses the code.
std::unique_ptr<IUserFunctions> MakeCustomFitnessEvaluator(const std::string& code, const std::string& runPath,
                                                           long timeoutMs);

// The user functions (static UDFs and DDFs) of a run are user script too; the
// library registers the provider that runs them. It is handed the run's user
// functions and, when the run is scored by its custom fitness function and
// the custom fitness provider is loaded, that code as well, so that one
// evaluator serves every script of the run.
struct UserScripts {
    std::vector<FunctionSetEntry> Functions; // user functions only
    bool WithCustomFitness = false;
    std::string CustomFitnessCode;
    std::string RunPath;
    long TimeoutMs = kDefaultCustomFitnessTimeoutMs; // bounded as above
    // The time limit of one call of a user function (over a block of
    // records); 0 or less: the host's own.
    long FunctionTimeoutMs = 0;
};
using UserFunctionsFactory = std::function<std::unique_ptr<IUserFunctions>(const UserScripts& scripts)>;
void RegisterUserFunctionsProvider(UserFunctionsFactory factory);

// The evaluator of the scripts of a problem run from the working file
// runPath: its user functions and custom fitness function (registered
// providers as above); none when it needs none or no provider serves it.
std::unique_ptr<IUserFunctions> MakeScriptEvaluator(const Problem& problem, const std::string& runPath);

// Stops the custom fitness scripts of the run on the working file runPath
// that are running now, from any thread (the user's Stop while the engine
// waits for a script): the running call and every later call of the
// evaluators made for that run fail at once, so the generation ends quickly
// and the engine sees the stop at its next callback.
// The scripts of the run's user functions stop the same way.
void InterruptCustomFitness(const std::string& runPath);

} // namespace engine
