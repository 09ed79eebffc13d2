/*
 * Ties a run to its node key, which also serves as the last selected node at first.
 */
#include "library/document/tree/TreeRun.h"

namespace document {

void TreeRun::Init(std::shared_ptr<IRun> run, const QString& runNode)
{
    m_run = std::move(run);
    m_runNode = runNode;
    m_lastSelected = runNode;
}

bool TreeRun::Equals(const TreeRun* other) const { return other && other->m_run == m_run; }

} // namespace document
