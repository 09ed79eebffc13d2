#pragma once
#include <QPointer>
#include <QString>
#include <memory>

namespace shell {

class BaseChild;
class DocumentType;

// The record of one open file: its name, path, run window and type.
class Document final {
public:
    void Init(const QString& name, const QString& path, BaseChild* window, std::shared_ptr<DocumentType> type);
    // Same path (letter case counts) and the same window object.
    bool Equals(const Document* other) const;

    QString Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    QString Path() const { return m_path; }
    void SetPath(const QString& path) { m_path = path; }
    BaseChild* Window() const { return m_window; }
    std::shared_ptr<DocumentType> Type() const { return m_type; }

private:
    QString m_name;
    QString m_path;
    QPointer<BaseChild> m_window;
    std::shared_ptr<DocumentType> m_type;
};

} // namespace shell
