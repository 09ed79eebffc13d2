#pragma once
#include "interfaces/IRunTreeStore.h"

#include <QObject>
#include <QString>
#include <utility>
#include <vector>

namespace core {

// The open runs of the run tree in the order they were added, keyed by
// IRun::HashCode. Created by class name "MRVN5Core.RunTreeStore".
class RunTreeStore final : public QObject, public IRunTreeStore {
    Q_OBJECT
public:
    explicit RunTreeStore(QObject* parent = nullptr) : QObject(parent) {}

    std::shared_ptr<IRun> Add(const std::shared_ptr<IRun>& run, const QString& key) override;
    std::shared_ptr<IRun> Item(const QString& key) const override;
    std::shared_ptr<IRun> ItemAt(long position) const override;
    long Count() const override { return static_cast<long>(m_runs.size()); }
    bool Remove(const QString& key) override;
    bool Contains(const QString& key) const override;
    std::vector<std::shared_ptr<IRun>> Items() const override;

private:
    std::vector<std::pair<QString, std::shared_ptr<IRun>>> m_runs;
};

} // namespace core
