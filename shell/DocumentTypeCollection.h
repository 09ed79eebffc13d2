#pragma once
#include <QString>
#include <memory>
#include <vector>

namespace shell {

class DocumentType;

// The document types in the order they were added, keyed by type name.
class DocumentTypeCollection final {
public:
    using TypePtr = std::shared_ptr<DocumentType>;

    // Raises MrvnError 457 when a type of the same type name is stored.
    TypePtr Add(TypePtr type);
    TypePtr GetByMenuNewId(long id) const;
    // Extension compared exactly, without a dot.
    TypePtr GetByExtension(const QString& extension) const;
    bool Contains(const DocumentType* type) const;
    // Raise MrvnError 5 for an unknown key or position.
    TypePtr Item(const QString& typeName) const;
    TypePtr Item(int position) const; // 1-based
    void Remove(const QString& typeName);
    void Remove(int position);
    int Count() const { return static_cast<int>(m_items.size()); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TypePtr> m_items;
};

} // namespace shell
