#pragma once
#include <QString>
#include <memory>
#include <vector>

namespace shell {

class BaseChild;
class Document;
class DocumentType;

// The open documents in the order they were added, keyed by their window's
// handle written in decimal; at most one document per window.
class DocumentCollection final {
public:
    using DocumentPtr = std::shared_ptr<Document>;

    DocumentPtr AddNew(const QString& name, const QString& path, BaseChild* window, std::shared_ptr<DocumentType> type);
    // Raises MrvnError 457 when the window already has a document.
    DocumentPtr Add(DocumentPtr document);
    bool ContainsPath(const QString& path) const;
    bool ContainsHandle(long hWnd) const;
    bool Contains(const Document* document) const;
    // Raise MrvnError 5 for an unknown key.
    DocumentPtr Item(const QString& key) const;
    void Remove(const QString& key);
    int Count() const { return static_cast<int>(m_items.size()); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    struct Entry {
        QString Key;
        DocumentPtr Doc;
    };
    std::vector<Entry> m_items;
};

} // namespace shell
