#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "platform/engine/Program.h"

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

    // Values of the rows [first, first + count), count <= kBlock, into out.
    void EvaluateBlock(const Program& program, const Dataset& data, std::size_t first, std::size_t count,
                       double* out, IUserFunctions* user);

private:
    void Reserve(int depth);

    std::vector<double> m_buffers;
    std::vector<const double*> m_stack;
    int m_depth = 0;
};

}  // namespace engine
