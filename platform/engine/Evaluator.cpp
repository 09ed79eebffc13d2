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
        case OpType::Variable:
            m_stack[sp++] = data.Column(op.Arg) + first;
            break;
        case OpType::Constant: {
            double* b = m_buffers.data() + sp * kBlock;
            std::fill_n(b, count, op.Value);
            m_stack[sp++] = b;
            break;
        }
        case OpType::Function: {
            sp -= op.Arity;
            double* b = m_buffers.data() + sp * kBlock;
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
    if (sp == 1)
        std::copy_n(m_stack[0], count, out);
    else
        std::fill_n(out, count, std::numeric_limits<double>::quiet_NaN());
}

std::size_t Evaluator::Evaluate(const Program& program, const Dataset& data, std::span<double> out,
                                IUserFunctions* user)
{
    const std::size_t rows = std::min(out.size(), data.Rows);
    for (std::size_t r = 0; r < rows; r += kBlock)
        EvaluateBlock(program, data, r, std::min(kBlock, rows - r), out.data() + r, user);
    std::size_t errors = 0;
    for (std::size_t r = 0; r < rows; ++r)
        errors += std::isnan(out[r]) ? 1 : 0;
    return errors;
}

}  // namespace engine
