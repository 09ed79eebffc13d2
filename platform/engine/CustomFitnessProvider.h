#pragma once
#include <functional>
#include <memory>
#include <string>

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

// Stops the custom fitness scripts of the run on the working file runPath
// that are running now, from any thread (the user's Stop while the engine
// waits for a script): the running call and every later call of the
// evaluators made for that run fail at once, so the generation ends quickly
// and the engine sees the stop at its next callback.
void InterruptCustomFitness(const std::string& runPath);

}  // namespace engine
