#pragma once
#include <QString>
#include <utility>
#include <vector>

namespace controls {
class CommandBar;
class CommandBarControl;
} // namespace controls

namespace shell {

// One exclusive group of checkable menu commands: selecting one command
// checks it and unchecks the others.
class MenuGroup final {
public:
    void Init(long id, int count, int defaultIndex, controls::CommandBar* menuBar);
    // Returns the new count.
    int AddMenu(const QString& key, controls::CommandBarControl* control);
    bool Contains(long id) const;
    void SelectMenu(long id);

    long Id() const { return m_id; }
    int Quantity() const { return m_count; }
    int DefaultIndex() const { return m_default; }
    int Count() const { return static_cast<int>(m_controls.size()); }
    // The checked command's id; 0 when none is checked.
    long Selected() const;

private:
    long m_id = 0;
    int m_count = 0;
    int m_default = 0;
    controls::CommandBar* m_menuBar = nullptr;
    std::vector<std::pair<QString, controls::CommandBarControl*>> m_controls;
};

} // namespace shell
