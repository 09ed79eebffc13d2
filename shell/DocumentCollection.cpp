/*
 * Keeps the open documents in a vector and finds them by linear search, by key or by path. The key
 * is made from the window's handle once, when the document is added, and is not worked out again
 * later. Entries share ownership, so a document handed out stays valid after its removal here.
 */
#include "shell/DocumentCollection.h"

#include "interfaces/MrvnError.h"
#include "shell/BaseChild.h"
#include "shell/Document.h"

#include <algorithm>

namespace shell {

DocumentCollection::DocumentPtr DocumentCollection::AddNew(const QString& name, const QString& path, BaseChild* window,
                                                           std::shared_ptr<DocumentType> type)
{
    auto document = std::make_shared<Document>();
    document->Init(name, path, window, std::move(type));
    return Add(document);
}

DocumentCollection::DocumentPtr DocumentCollection::Add(DocumentPtr document)
{
    // The key comes from the window, so a document whose window was never set or is already
    // destroyed cannot be stored.
    if (!document || !document->Window())
        throw MrvnError(91, "DocumentCollection::Add", "Object variable not set");
    const QString key = QString::number(document->Window()->hWnd());
    for (const auto& entry : m_items)
        if (entry.Key == key)
            throw MrvnError(457, "DocumentCollection::Add",
                            "This key is already associated with an element of this collection: " + key.toStdString());
    m_items.push_back({key, document});
    return document;
}

bool DocumentCollection::ContainsPath(const QString& path) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const Entry& e) { return e.Doc->Path() == path; });
}

bool DocumentCollection::ContainsHandle(long hWnd) const
{
    // Must be the same decimal text that Add makes: handle 1234 is looked up as "1234".
    const QString key = QString::number(hWnd);
    return std::any_of(m_items.begin(), m_items.end(), [&](const Entry& e) { return e.Key == key; });
}

bool DocumentCollection::Contains(const Document* document) const
{
    // A null argument gives false, because Equals answers false for null.
    return std::any_of(m_items.begin(), m_items.end(), [&](const Entry& e) { return e.Doc->Equals(document); });
}

DocumentCollection::DocumentPtr DocumentCollection::Item(const QString& key) const
{
    for (const auto& entry : m_items)
        if (entry.Key == key)
            return entry.Doc;
    throw MrvnError(5, "DocumentCollection::Item", "Invalid procedure call or argument: " + key.toStdString());
}

void DocumentCollection::Remove(const QString& key)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Entry& e) { return e.Key == key; });
    if (it == m_items.end())
        throw MrvnError(5, "DocumentCollection::Remove", "Invalid procedure call or argument: " + key.toStdString());
    m_items.erase(it);
}

} // namespace shell
