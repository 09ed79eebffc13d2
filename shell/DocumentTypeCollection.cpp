/*
 * Stores the document types in a vector and looks them up by type name, position, menu id or
 * extension. Add keeps type names unique, which makes a lookup by name unambiguous; menu ids and
 * extensions are not checked, and there the first type added wins. These two lookups answer null
 * when nothing matches, whereas Item and Remove raise an error.
 */
#include "shell/DocumentTypeCollection.h"

#include "interfaces/MrvnError.h"
#include "shell/DocumentType.h"

#include <algorithm>

namespace shell {

DocumentTypeCollection::TypePtr DocumentTypeCollection::Add(TypePtr type)
{
    if (!type)
        throw MrvnError(91, "DocumentTypeCollection::Add", "Object variable not set");
    // Names are compared with letter case, so "Run" and "run" can both be stored.
    for (const auto& item : m_items)
        if (item->TypeName() == type->TypeName())
            throw MrvnError(457, "DocumentTypeCollection::Add",
                            "This key is already associated with an element of this collection: "
                                + type->TypeName().toStdString());
    m_items.push_back(std::move(type));
    // The parameter was moved from on the line above, so the stored pointer is the one to return.
    return m_items.back();
}

DocumentTypeCollection::TypePtr DocumentTypeCollection::GetByMenuNewId(long id) const
{
    // Id 0 belongs to types without a menu command, so asking for 0 gives the first of those, if
    // there is one, rather than null.
    for (const auto& item : m_items)
        if (item->MenuNewId() == id)
            return item;
    return nullptr;
}

DocumentTypeCollection::TypePtr DocumentTypeCollection::GetByExtension(const QString& extension) const
{
    // Types without files (the home window) carry no extension: a file
    // without one is no document of theirs.
    if (extension.isEmpty())
        return nullptr;
    for (const auto& item : m_items)
        if (item->Extension() == extension)
            return item;
    return nullptr;
}

bool DocumentTypeCollection::Contains(const DocumentType* type) const
{
    if (!type)
        return false;
    return std::any_of(m_items.begin(), m_items.end(), [&](const TypePtr& item) { return type->Equals(item.get()); });
}

DocumentTypeCollection::TypePtr DocumentTypeCollection::Item(const QString& typeName) const
{
    for (const auto& item : m_items)
        if (item->TypeName() == typeName)
            return item;
    throw MrvnError(5, "DocumentTypeCollection::Item", "Invalid procedure call or argument: " + typeName.toStdString());
}

DocumentTypeCollection::TypePtr DocumentTypeCollection::Item(int position) const
{
    // With three types stored, positions 1 to 3 pass and become indexes 0 to 2; 0 and 4 raise.
    if (position < 1 || position > Count())
        throw MrvnError(5, "DocumentTypeCollection::Item", "Invalid procedure call or argument");
    return m_items[static_cast<std::size_t>(position - 1)];
}

void DocumentTypeCollection::Remove(const QString& typeName)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const TypePtr& t) { return t->TypeName() == typeName; });
    if (it == m_items.end())
        throw MrvnError(5, "DocumentTypeCollection::Remove",
                        "Invalid procedure call or argument: " + typeName.toStdString());
    m_items.erase(it);
}

void DocumentTypeCollection::Remove(int position)
{
    if (position < 1 || position > Count())
        throw MrvnError(5, "DocumentTypeCollection::Remove", "Invalid procedure call or argument");
    // Later types move down by one: after removing position 2 of 3, the former third is at 2. A
    // loop that removes by position has to run from the end.
    m_items.erase(m_items.begin() + (position - 1));
}

} // namespace shell
