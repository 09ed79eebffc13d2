#pragma once
#include <QString>
#include <memory>
#include <vector>

class IRun;

// The open runs of the run tree, keyed by IRun::HashCode.
class IRunTreeStore {
public:
    virtual ~IRunTreeStore() = default;
    // Adds the run under key; when the key is taken, the stored run is
    // returned and kept.
    virtual std::shared_ptr<IRun> Add(const std::shared_ptr<IRun>& run, const QString& key) = 0;
    virtual std::shared_ptr<IRun> Item(const QString& key) const = 0;
    // Position 1 .. Count().
    virtual std::shared_ptr<IRun> ItemAt(long position) const = 0;
    virtual long Count() const = 0;
    virtual bool Remove(const QString& key) = 0;
    virtual bool Contains(const QString& key) const = 0;
    virtual std::vector<std::shared_ptr<IRun>> Items() const = 0;
};
