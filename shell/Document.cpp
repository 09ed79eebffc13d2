/*
 * Fills the record of an open file and compares two; the window is watched, not owned, and reads
 * as null once destroyed.
 */
#include "shell/Document.h"

#include "shell/BaseChild.h"

namespace shell {

void Document::Init(const QString& name, const QString& path, BaseChild* window, std::shared_ptr<DocumentType> type)
{
    m_name = name;
    m_path = path;
    m_window = window;
    m_type = std::move(type);
}

bool Document::Equals(const Document* other) const
{
    if (!other)
        return false;
    return other->m_path == m_path && other->m_window == m_window;
}

} // namespace shell
