/*
 * Keeps recent paths in memory oldest first, mirrors them to the settings and shows them newest
 * first in a combo box. Init has to run before Add, since it sets the section Save writes to and
 * the capacity that trims the list.
 */
#include "library/foundation/MruList.h"

#include "library/foundation/RegistryLib.h"

#include <QComboBox>

namespace foundation {

void MruList::Init(const QString& section, QComboBox* combo)
{
    m_combo = combo;
    m_section = section;
    m_paths.clear();
    bool ok = false;
    m_capacity = RegistryLib::GetSettingValue(section, QStringLiteral("MaxValues"), QStringLiteral("10")).toLong(&ok);
    if (!ok || m_capacity < 1)
        m_capacity = DefaultCapacity;
    m_count = RegistryLib::GetSettingValue(section, QStringLiteral("Pointer"), QStringLiteral("-1")).toLong();
    // -1 is also the default for a missing Pointer, so a section without a stored list only gets
    // its MaxValues written and the box is not touched.
    if (m_count == -1) {
        RegistryLib::SaveSettingValue(section, QStringLiteral("MaxValues"), QString::number(m_capacity));
        return;
    }
    for (const auto& [key, value] : RegistryLib::GetAllSettingValues(section))
        if (key != QLatin1String("Pointer") && key != QLatin1String("MaxValues") && !value.isEmpty())
            m_paths << value;
    Refresh();
}

void MruList::Remove(const QString& path) { m_paths.removeOne(path); }

void MruList::Add(const QString& path)
{
    // Removing first keeps a path from appearing twice and lets the append make it the newest.
    if (Contains(path))
        Remove(path);
    m_paths << path;
    while (m_paths.size() > m_capacity)
        m_paths.removeFirst();
    m_count = m_paths.size();
    Save();
    Refresh();
}

QStringList MruList::GetPathList() const
{
    QStringList newestFirst;
    for (auto it = m_paths.crbegin(); it != m_paths.crend(); ++it)
        newestFirst << *it;
    return newestFirst;
}

void MruList::Save() const
{
    // Entries are keyed from "1", oldest first, and Pointer holds their number.
    for (int i = 0; i < m_paths.size(); ++i)
        RegistryLib::SaveSettingValue(m_section, QString::number(i + 1), m_paths[i]);
    RegistryLib::SaveSettingValue(m_section, QStringLiteral("Pointer"), QString::number(m_paths.size()));
}

void MruList::Refresh()
{
    if (!m_combo)
        return;
    m_combo->clear();
    const QStringList paths = GetPathList();
    m_combo->addItems(paths);
    if (paths.isEmpty())
        return;
    if (m_combo->isEditable())
        m_combo->setEditText(paths.front());
    else
        m_combo->setCurrentIndex(0);
}

} // namespace foundation
