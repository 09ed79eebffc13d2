#pragma once
#include <QString>
#include <memory>
#include <vector>

namespace shell {

class BasePane;

// The main window's docking panes in configuration order, optionally keyed.
class BasePaneCollection final {
public:
    BasePane* Add(std::unique_ptr<BasePane> pane, const QString& key = QString());
    // 1-based position; raise MrvnError 5 when absent.
    BasePane* Item(int position) const;
    BasePane* Item(const QString& key) const;
    void Remove(int position);
    int Count() const { return static_cast<int>(m_items.size()); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    struct Entry {
        QString Key;
        std::unique_ptr<BasePane> Pane;
    };
    std::vector<Entry> m_items;
};

} // namespace shell
