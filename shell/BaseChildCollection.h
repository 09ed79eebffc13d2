#pragma once
#include <QPointer>
#include <vector>

namespace shell {

class BaseChild;

// A list of run windows keyed by window handle. Windows still in the list
// when it ends are closed.
class BaseChildCollection final {
public:
    BaseChildCollection() = default;
    ~BaseChildCollection();
    BaseChildCollection(const BaseChildCollection&) = delete;
    BaseChildCollection& operator=(const BaseChildCollection&) = delete;

    BaseChild* Add(BaseChild* window);
    bool Contains(const BaseChild* window) const;
    BaseChild* Item(long handle) const;
    void Remove(long handle);
    int Count() const { return static_cast<int>(m_items.size()); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<QPointer<BaseChild>> m_items;
};

} // namespace shell
