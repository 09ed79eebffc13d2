#pragma once
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "platform/engine/Program.h"
#include "platform/engine/UserFunctions.h"

namespace engine {

class IUserFunctions;

// Runs decoded programs over a data set, a block of rows at a time: each
// step of the program works on a whole block, so the inner loops are plain
// array loops. Input columns are read in place; only function results use
// the evaluator's scratch blocks.
//
// Not thread-safe: holds per-call scratch. Make one per worker; scratch grows
// to the deepest program seen and is then reused without allocation.
class Evaluator final {
public:
    // Rows per block: long enough to spread the per-step dispatch, short
    // enough that a program's scratch blocks stay in the core's own cache.
    static constexpr std::size_t kBlock = 1024;

    // Writes the program's value for every record of `data` into out
    // (out.size() == data.Rows) and answers how many records are undefined
    // (NaN): calculation errors. DDF steps call `user`; without it they are
    // undefined.
    std::size_t Evaluate(const Program& program, const Dataset& data, std::span<double> out,
                         IUserFunctions* user = nullptr);
    // The same where only whether the program evaluates everywhere matters
    // (an evolution scores a program with any error 0): stops at the first
    // block that holds an undefined value and answers a count of at least 1,
    // leaving the later values of out unset. Answers 0 exactly when Evaluate
    // would.
    std::size_t EvaluateUntilError(const Program& program, const Dataset& data, std::span<double> out,
                                   IUserFunctions* user = nullptr);
    // The same as Evaluate, asking `goOn` before every block: a no ends the
    // evaluation there and answers false (RowsDone() tells how far it came);
    // true when every record was computed, with the undefined ones counted
    // into `errors`. A test of a large set stops within a block this way.
    bool EvaluateWhile(const Program& program, const Dataset& data, std::span<double> out, IUserFunctions* user,
                       const std::function<bool()>& goOn, std::size_t& errors);
    // The columns that Shared steps read (each as long as the data evaluated),
    // until changed; the caller keeps them alive.
    void UseSharedColumns(const double* const* columns) { m_shared = columns; }

    // The records the last Evaluate or EvaluateUntilError computed.
    std::size_t RowsDone() const { return m_rowsDone; }

    // Values of the rows [first, first + count), count <= kBlock, into out.
    void EvaluateBlock(const Program& program, const Dataset& data, std::size_t first, std::size_t count, double* out,
                       IUserFunctions* user);

    // Evaluates several programs over the same records together: the DDF
    // steps that come due in them at one time go to `user` as one batch, so
    // a host that answers through a script process makes one round trip for
    // all of them instead of one per step. outs[i] (data.Rows values) and
    // errors[i] get what Evaluate gives for programs[i].
    //
    // `meanwhile`, when given, is called once: while the first batch is with
    // the host (StartDdfs), or at the end when no batch went out. It may do
    // other work on this thread, but no call of `user` and no EvaluateMany
    // of this evaluator.
    void EvaluateMany(std::span<const Program* const> programs, const Dataset& data, std::span<double* const> outs,
                      IUserFunctions* user, std::span<std::size_t> errors,
                      const std::function<void()>& meanwhile = {});

    // Whether a program has DDF steps.
    static bool HasDdfs(const Program& program);

private:
    // A program stopped at a DDF step, or run to its end.
    struct Task {
        const Program* Prog = nullptr;
        double* Out = nullptr;
        std::size_t Op = 0;
        int Sp = 0;
        int PendingTop = -1; // the highest stack place whose DDF result is still to come
        bool Done = false;
        std::vector<const double*> Stack;
        std::vector<double> Buffers; // MaxDepth blocks of m_stride values
    };
    void Reserve(int depth);
    // Null `goOn`: every block; otherwise blocks while it says yes (`stopped`
    // tells whether it said no).
    std::size_t EvaluateBlocks(const Program& program, const Dataset& data, std::span<double> out, IUserFunctions* user,
                               bool untilError, const std::function<bool()>* goOn = nullptr,
                               bool* stopped = nullptr);
    // Runs a task until a step needs a DDF result still to come, or to its
    // end; the DDF steps met go to m_calls.
    // Steps `user` already knows the values of are answered on the way.
    void Advance(Task& task, const Dataset& data, std::size_t first, std::size_t count, IUserFunctions* user);

    const double* const* m_shared = nullptr;
    std::vector<double> m_buffers;
    std::vector<const double*> m_stack;
    int m_depth = 0;
    std::size_t m_rowsDone = 0;
    std::vector<Task> m_tasks;
    std::size_t m_stride = kBlock; // values per scratch block of a task
    std::vector<DdfCall> m_calls;
    std::vector<double> m_argStore;        // the batch's DDF arguments, copied
    std::vector<std::size_t> m_argOffsets; // where each call's arguments start in m_argStore
    std::vector<const double*> m_argPtrs;  // each call's argument list, one after the other
};

} // namespace engine
