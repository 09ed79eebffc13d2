#pragma once
#include <cstddef>
#include <span>
#include <string>

#include "platform/engine/Problem.h"

namespace engine {

// One DDF step of a program over a block of records: out[i] =
// f(args[0][i], ..., args[arity-1][i]) for i < rows. Ok tells whether it ran.
// Out may be the storage of args[0]: a host reads every argument before it
// writes a result.
struct DdfCall {
    int Index = 0;
    const double* const* Args = nullptr;
    int Arity = 0;
    double* Out = nullptr;
    std::size_t Rows = 0;
    bool Ok = false;
};

// The seam to the user's JavaScript functions. The engine has no script
// engine of its own: the library supplies one. Implementations never throw;
// a failing script answers false.
class IUserFunctions {
public:
    virtual ~IUserFunctions() = default;

    // Values of the dynamic UDF (DDF) `index` for n records: out[i] =
    // f(args[0][i], ..., args[arity-1][i]).
    virtual bool EvaluateDdf(int index, const double* const* args, int arity, double* out, std::size_t n) = 0;
    // Several DDF steps at once (of several programs evaluated together): a
    // host whose calls cost a round trip to a script process makes one for
    // all of them. Each call's Ok is set.
    virtual void EvaluateDdfs(std::span<DdfCall> calls)
    {
        for (DdfCall& c : calls)
            c.Ok = EvaluateDdf(c.Index, c.Args, c.Arity, c.Out, c.Rows);
    }
    // EvaluateDdfs in two halves, for a caller with other work to do while
    // a host's script process runs the steps: Start may return before the
    // steps have their values, Finish (on the same thread, with the same
    // calls) gives them and sets each Ok. Until Finish the calls, their
    // arguments and outputs stay as they are, and the thread makes no other
    // call of this interface.
    virtual void StartDdfs(std::span<DdfCall> calls) { EvaluateDdfs(calls); }
    virtual void FinishDdfs(std::span<DdfCall> calls) { (void)calls; }
    // Answers one DDF step at once when the host already holds its values
    // (it computed them for the same arguments before) and sets Ok; false
    // leaves the step for EvaluateDdfs. Costs no script call: a program
    // whose step is answered here goes on without waiting for a batch.
    virtual bool KnownDdf(DdfCall& call)
    {
        (void)call;
        return false;
    }
    // Values of the static UDF `index` (a derived variable) for every record
    // of the data set; out has data.Rows elements.
    virtual bool EvaluateUdf(int index, const Dataset& data, std::span<double> out) = 0;
    // The custom fitness function of the run; false when it fails.
    virtual bool CustomFitness(std::span<const double> targets, std::span<const double> outputs, double& fitness)
    {
        (void)targets;
        (void)outputs;
        (void)fitness;
        return false;
    }
    // The same with the parameters and model information laid out as the
    // custom fitness test lays them out (CustomFitness.h). Hosts that run
    // the user's script implement this one; the default ignores the extras.
    virtual bool CustomFitnessWithParameters(std::span<const double> targets, std::span<const double> outputs,
                                             std::span<const double> parameters, std::span<const double> modelInfo,
                                             double& fitness)
    {
        (void)parameters;
        (void)modelInfo;
        return CustomFitness(targets, outputs, fitness);
    }
    // What went wrong with the custom fitness function, once one of its calls
    // failed (empty while every call answered): the script's error, and
    // whether the call was stopped at the run's time-out. A run ends at a
    // time-out, as every further call would wait as long, and names the
    // error when no model could be scored.
    struct ScriptFailure {
        std::string Message;
        bool TimedOut = false;
    };
    virtual ScriptFailure CustomFitnessFailure() const { return {}; }
    // Called before a run with the number of threads that will call the
    // functions above: a host that sets up something per calling thread (a
    // script process) may set all of it up now, at once, instead of at each
    // thread's first call in the middle of the run.
    virtual void Prestart(unsigned threads) { (void)threads; }
    // Stops a script running in one of the calls above, from any thread; that
    // call and every later one fail. For the user's Stop while a script runs.
    virtual void Interrupt() {}
    // Takes an Interrupt back: later calls run again.
    virtual void Resume() {}
    // Around the evaluation of a model the run keeps (its figures on the
    // training and validation data): while held, an Interrupt is kept back
    // and an earlier one taken back, so the user's Stop, which ended the
    // evolution, does not spoil the kept model's figures; the last release
    // applies what was kept back. Holds nest.
    virtual void HoldInterrupts(bool hold) { (void)hold; }
    // A call of a user function stopped at its time limit: every later call
    // would wait as long, so the run ends, and Message names the function
    // (empty while none timed out). The custom fitness function reports its
    // own through CustomFitnessFailure.
    virtual ScriptFailure UserFunctionTimeOut() const { return {}; }
    // A dynamic user function whose script does not compile, found as the
    // scripts were set up (Prestart, or a first call): the run does not
    // start, and Message names the function and the script's error (empty
    // while every function compiled).
    virtual ScriptFailure DeclarationFailure() const { return {}; }
    // Whether the calls above may run on several threads at once. When not,
    // the engine evaluates models that call them on one thread.
    virtual bool IsThreadSafe() const { return false; }
};

} // namespace engine
