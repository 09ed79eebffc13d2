#pragma once
#include <QString>
#include <memory>

class IRun;

namespace document {

// One open run of the run tree: the run and its nodes, named by their keys
// so that an entry never points at a node that was removed.
class TreeRun final {
public:
    void Init(std::shared_ptr<IRun> run, const QString& runNode);
    // Same run object.
    bool Equals(const TreeRun* other) const;

    std::shared_ptr<IRun> RunObject() const { return m_run; }
    QString RunNode() const { return m_runNode; }
    QString LastSelectedNode() const { return m_lastSelected; }
    void SetLastSelectedNode(const QString& key) { m_lastSelected = key; }

private:
    std::shared_ptr<IRun> m_run;
    QString m_runNode;
    QString m_lastSelected;
};

} // namespace document
