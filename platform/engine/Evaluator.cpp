#include "platform/engine/Evaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/Kernels.h"
#include "platform/engine/UserFunctions.h"

namespace engine {

void Evaluator::Reserve(int depth)
{
    if (depth <= m_depth)
        return;
    m_depth = depth;
    m_buffers.assign(static_cast<std::size_t>(depth) * kBlock, 0.0);
    m_stack.assign(depth, nullptr);
}

void Evaluator::EvaluateBlock(const Program& program, const Dataset& data, std::size_t first, std::size_t count,
                              double* out, IUserFunctions* user)
{
    Reserve(std::max(1, program.MaxDepth));
    int sp = 0;
    const Op* ops = program.Ops.data();
    const std::size_t nops = program.Ops.size();
    for (std::size_t k = 0; k < nops; ++k) {
        const Op& op = ops[k];
        switch (op.Type) {
        case OpType::Variable: m_stack[sp++] = data.Column(op.Arg) + first; break;
        case OpType::Shared: m_stack[sp++] = m_shared[op.Arg] + first; break;
        case OpType::Constant: {
            double* b = m_buffers.data() + sp * kBlock;
            std::fill_n(b, count, op.Value);
            m_stack[sp++] = b;
            break;
        }
        case OpType::Function: {
            sp -= op.Arity;
            // The last step of a sound program writes straight to out: no
            // copy of the result block.
            double* b = k + 1 == nops && sp == 0 ? out : m_buffers.data() + sp * kBlock;
            ApplyFunction(op.Arg, b, m_stack.data() + sp, count);
            m_stack[sp++] = b;
            break;
        }
        case OpType::Ddf: {
            sp -= op.Arity;
            double* b = m_buffers.data() + sp * kBlock;
            if (!user || !user->EvaluateDdf(op.Arg, m_stack.data() + sp, op.Arity, b, count))
                std::fill_n(b, count, std::numeric_limits<double>::quiet_NaN());
            m_stack[sp++] = b;
            break;
        }
        }
    }
    if (sp != 1)
        std::fill_n(out, count, std::numeric_limits<double>::quiet_NaN());
    else if (m_stack[0] != out)
        std::copy_n(m_stack[0], count, out);
}

std::size_t Evaluator::EvaluateBlocks(const Program& program, const Dataset& data, std::span<double> out,
                                      IUserFunctions* user, bool untilError, const std::function<bool()>* goOn,
                                      bool* stopped)
{
    const std::size_t rows = std::min(out.size(), data.Rows);
    std::size_t errors = 0;
    m_rowsDone = 0;
    for (std::size_t r = 0; r < rows; r += kBlock) {
        if (goOn && !(*goOn)()) {
            *stopped = true;
            break;
        }
        const std::size_t count = std::min(kBlock, rows - r);
        m_rowsDone += count;
        double* block = out.data() + r;
        EvaluateBlock(program, data, r, count, block, user);
        // Counted while the block is still in the cache.
        errors += CountUndefined(block, count);
        if (untilError && errors > 0)
            break;
    }
    return errors;
}

std::size_t Evaluator::Evaluate(const Program& program, const Dataset& data, std::span<double> out,
                                IUserFunctions* user)
{
    return EvaluateBlocks(program, data, out, user, false);
}

std::size_t Evaluator::EvaluateUntilError(const Program& program, const Dataset& data, std::span<double> out,
                                          IUserFunctions* user)
{
    return EvaluateBlocks(program, data, out, user, true);
}

bool Evaluator::EvaluateWhile(const Program& program, const Dataset& data, std::span<double> out,
                              IUserFunctions* user, const std::function<bool()>& goOn, std::size_t& errors)
{
    bool stopped = false;
    errors = EvaluateBlocks(program, data, out, user, false, goOn ? &goOn : nullptr, &stopped);
    return !stopped;
}

bool Evaluator::HasDdfs(const Program& program)
{
    return std::any_of(program.Ops.begin(), program.Ops.end(), [](const Op& op) { return op.Type == OpType::Ddf; });
}

void Evaluator::Advance(Task& t, const Dataset& data, std::size_t first, std::size_t count, IUserFunctions* user)
{
    const Op* ops = t.Prog->Ops.data();
    const std::size_t nops = t.Prog->Ops.size();
    for (; t.Op < nops; ++t.Op) {
        const Op& op = ops[t.Op];
        // A step that takes a DDF result not yet given waits for the batch.
        if (op.Arity > 0 && t.Sp - op.Arity <= t.PendingTop)
            return;
        switch (op.Type) {
        case OpType::Variable: t.Stack[t.Sp++] = data.Column(op.Arg) + first; break;
        case OpType::Shared: t.Stack[t.Sp++] = m_shared[op.Arg] + first; break;
        case OpType::Constant: {
            double* b = t.Buffers.data() + t.Sp * m_stride;
            std::fill_n(b, count, op.Value);
            t.Stack[t.Sp++] = b;
            break;
        }
        case OpType::Function: {
            t.Sp -= op.Arity;
            double* b = t.Buffers.data() + t.Sp * m_stride;
            ApplyFunction(op.Arg, b, t.Stack.data() + t.Sp, count);
            t.Stack[t.Sp++] = b;
            break;
        }
        case OpType::Ddf: {
            // Joins the batch; the result takes the arguments' place and the
            // steps after it go on until one needs it. The steps after it may
            // write over the storage of its arguments, so the arguments are
            // copied now.
            t.Sp -= op.Arity;
            DdfCall call;
            call.Index = op.Arg;
            call.Arity = op.Arity;
            call.Out = t.Buffers.data() + t.Sp * m_stride;
            call.Rows = count;
            // Values the host already holds need no batch: the steps after
            // this one go on with them now.
            call.Args = t.Stack.data() + t.Sp;
            if (user && user->KnownDdf(call) && call.Ok) {
                t.Stack[t.Sp++] = call.Out;
                break;
            }
            call.Args = nullptr;
            call.Ok = false;
            m_argOffsets.push_back(m_argStore.size());
            for (int j = 0; j < op.Arity; ++j)
                m_argStore.insert(m_argStore.end(), t.Stack[t.Sp + j], t.Stack[t.Sp + j] + count);
            m_calls.push_back(call);
            t.PendingTop = t.Sp;
            t.Stack[t.Sp++] = call.Out;
            break;
        }
        }
    }
    // The program's value may be a result still to come.
    if (t.PendingTop >= 0)
        return;
    t.Done = true;
    if (t.Sp == 1)
        std::copy_n(t.Stack[0], count, t.Out + first);
    else
        std::fill_n(t.Out + first, count, std::numeric_limits<double>::quiet_NaN());
}

void Evaluator::EvaluateMany(std::span<const Program* const> programs, const Dataset& data,
                             std::span<double* const> outs, IUserFunctions* user, std::span<std::size_t> errors,
                             const std::function<void()>& meanwhile)
{
    bool waiting = static_cast<bool>(meanwhile); // meanwhile still to be called
    const std::size_t n = std::min({programs.size(), outs.size(), errors.size()});
    const std::size_t rows = data.Rows;
    // Each task's scratch holds a block of at most the data's rows: a small
    // data set lets many programs be evaluated together in little memory.
    m_stride = std::clamp<std::size_t>(rows, 1, kBlock);
    if (m_tasks.size() < n)
        m_tasks.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Task& t = m_tasks[i];
        t.Prog = programs[i];
        t.Out = outs[i];
        const std::size_t depth = static_cast<std::size_t>(std::max(1, programs[i]->MaxDepth));
        if (t.Stack.size() < depth)
            t.Stack.resize(depth);
        if (t.Buffers.size() < depth * m_stride)
            t.Buffers.resize(depth * m_stride);
    }
    for (std::size_t first = 0; first < rows; first += kBlock) {
        const std::size_t count = std::min(kBlock, rows - first);
        for (std::size_t i = 0; i < n; ++i) {
            Task& t = m_tasks[i];
            t.Op = 0;
            t.Sp = 0;
            t.PendingTop = -1;
            t.Done = false;
        }
        // Each round runs every program as far as it goes without a DDF
        // result it lacks; the DDF steps met on the way go in one batch.
        for (;;) {
            m_calls.clear();
            m_argStore.clear();
            m_argOffsets.clear();
            for (std::size_t i = 0; i < n; ++i)
                if (!m_tasks[i].Done)
                    Advance(m_tasks[i], data, first, count, user);
            if (m_calls.empty())
                break;
            // The argument lists, now that the copies no longer move.
            m_argPtrs.clear();
            for (std::size_t k = 0; k < m_calls.size(); ++k)
                for (int j = 0; j < m_calls[k].Arity; ++j)
                    m_argPtrs.push_back(m_argStore.data() + m_argOffsets[k] + static_cast<std::size_t>(j) * count);
            for (std::size_t k = 0, at = 0; k < m_calls.size(); at += static_cast<std::size_t>(m_calls[k].Arity), ++k)
                m_calls[k].Args = m_argPtrs.data() + at;
            if (user) {
                user->StartDdfs(m_calls);
                if (waiting) {
                    waiting = false;
                    meanwhile();
                }
                user->FinishDdfs(m_calls);
            }
            for (const DdfCall& c : m_calls)
                if (!user || !c.Ok)
                    std::fill_n(c.Out, c.Rows, std::numeric_limits<double>::quiet_NaN());
            for (std::size_t i = 0; i < n; ++i)
                m_tasks[i].PendingTop = -1;
        }
    }
    if (waiting)
        meanwhile();
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t e = 0;
        for (std::size_t r = 0; r < rows; ++r)
            e += std::isnan(outs[i][r]) ? 1 : 0;
        errors[i] = e;
    }
}

} // namespace engine
