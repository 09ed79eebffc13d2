/*
 * Keeps a list of documents, latest first, and mirrors it to a section of the settings store. The
 * constructor loads the list; Add, Remove and SetCapacity change it in memory and write it back
 * whole. Entries are identified by path, so a path added again moves to the front instead of
 * appearing twice. NextItem and Html read the list in memory without touching the store.
 */
#include "platform/shellbase/RecentDocumentList.h"

#include "platform/shellbase/SettingsStore.h"

#include <QHash>

#include <algorithm>

namespace shellbase {

RecentDocumentList::RecentDocumentList(QString application, QString section)
    : m_application(std::move(application))
    , m_section(std::move(section))
{
    Load();
}

void RecentDocumentList::Load()
{
    QHash<QString, QVariant> values;
    for (auto& [key, value] : SettingsStore::Section(m_application, m_section))
        values.insert(key, std::move(value));
    // A missing or unreadable Count gives 0 and an empty list, whatever numbered keys exist.
    const int count = values.value(QStringLiteral("Count"), 0).toInt();
    m_entries.clear();
    for (int i = 1; i <= count; ++i) {
        const QString prefix = QString::number(i) + QLatin1Char('.');
        Entry entry{values.value(prefix + QStringLiteral("Name")).toString(),
                    values.value(prefix + QStringLiteral("Path")).toString(), values.value(prefix + QStringLiteral("Extra"))};
        // An entry without a path is skipped and the rest close up: if 2 of 3 has none, 1 and 3
        // are kept and the next Save numbers them 1 and 2.
        if (!entry.Path.isEmpty())
            m_entries.push_back(std::move(entry));
    }
}

void RecentDocumentList::Save() const
{
    SettingsStore::Change change{m_section, {}};
    const QString section = m_section + QLatin1Char('/');
    change.Set.emplace_back(section + QStringLiteral("Count"), static_cast<int>(m_entries.size()));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // Stored numbers start at 1 to match Load, so index 0 is written as "1.Name" and "1.Path"
        // under the section.
        const QString prefix = section + QString::number(i + 1) + QLatin1Char('.');
        change.Set.emplace_back(prefix + QStringLiteral("Name"), m_entries[i].Name);
        change.Set.emplace_back(prefix + QStringLiteral("Path"), m_entries[i].Path);
        // An invalid variant means there is no extra; the key is left out and Load gets an invalid
        // variant back.
        if (m_entries[i].Extra.isValid())
            change.Set.emplace_back(prefix + QStringLiteral("Extra"), m_entries[i].Extra);
    }
    SettingsStore::Apply(m_application, change);
}

void RecentDocumentList::Trim()
{
    const auto limit = static_cast<std::size_t>(std::max(0L, m_capacity));
    // Entries are cut from the end, which drops the oldest. With capacity 3, adding d to a, b, c
    // leaves d, a, b.
    if (m_entries.size() > limit)
        m_entries.resize(limit);
}

void RecentDocumentList::SetCapacity(long value)
{
    // A negative capacity becomes 0, which empties the list and makes later additions vanish in
    // Trim.
    m_capacity = std::max(0L, value);
    const std::size_t before = m_entries.size();
    Trim();
    // The store is written only when entries were really dropped.
    if (m_entries.size() != before)
        Save();
}

void RecentDocumentList::Add(const QString& name, const QString& path, const QVariant& extra)
{
    if (path.isEmpty())
        return;
    // The extra is copied before the old entry is erased, so adding a known path without an extra
    // keeps the earlier one. The name is always replaced by the new one.
    QVariant keptExtra = extra;
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.Path == path; });
    if (it != m_entries.end()) {
        if (!keptExtra.isValid())
            keptExtra = it->Extra;
        m_entries.erase(it);
    }
    m_entries.insert(m_entries.begin(), Entry{name, path, keptExtra});
    Trim();
    Save();
}

void RecentDocumentList::Remove(const QString& path)
{
    const auto before = m_entries.size();
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.Path == path; }),
                    m_entries.end());
    // Removing an unknown path writes nothing.
    if (m_entries.size() != before)
        Save();
}

bool RecentDocumentList::NextItem(QString& name, QString& path, QVariant& extra)
{
    // At the end the three output arguments keep the values the caller passed in.
    if (m_cursor >= m_entries.size())
        return false;
    const Entry& entry = m_entries[m_cursor++];
    name = entry.Name;
    path = entry.Path;
    extra = entry.Extra;
    return true;
}

namespace {

// Safe inside a single-quoted attribute and as element text.
QString Escaped(const QString& text)
{
    // The ampersands are escaped first, so the one in "&#39;" is not escaped again: "O'Neil"
    // becomes "O&#39;Neil".
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

} // namespace

// The path follows "#MRU#" in the link target, and the name is the visible text; an empty list
// gives an empty string.
QString RecentDocumentList::Html() const
{
    QString html;
    for (const Entry& entry : m_entries)
        html += QStringLiteral("<a href='#MRU#") + Escaped(entry.Path) + QStringLiteral("'>") + Escaped(entry.Name)
                + QStringLiteral("</a><br>");
    return html;
}

} // namespace shellbase
