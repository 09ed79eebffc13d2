/*
 * Sets up a document type in one of two ways and compares types by type name.
 */
#include "shell/DocumentType.h"

namespace shell {

void DocumentType::Init(const QString& name, const QString& typeName, long menuNewId, const QString& loaderClass,
                        const QString& initMethod, const QString& extension)
{
    m_name = name;
    m_typeName = typeName;
    m_menuNewId = menuNewId;
    m_loaderClass = loaderClass;
    m_initMethod = initMethod;
    m_extension = extension;
}

void DocumentType::Init2(const QString& name, const QString& typeName)
{
    m_name = name;
    m_typeName = typeName;
    // The extension is not touched here: a fresh type has none, so
    // DocumentTypeCollection::GetByExtension does not find it.
    m_menuNewId = 0;
    m_loaderClass = QStringLiteral("NEW");
    m_initMethod.clear();
}

bool DocumentType::Equals(const DocumentType* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    return other->m_typeName == m_typeName;
}

} // namespace shell
