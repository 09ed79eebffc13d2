#pragma once
#include <QString>
#include <QVariant>

// Loading and saving of a document control.
class IDocumentPersist {
public:
    virtual ~IDocumentPersist() = default;

    virtual bool Load(const QString& path) = 0;
    // An empty path means the document's current working file.
    virtual bool Save(const QVariant& path) = 0;
    // The document has unsaved changes.
    virtual bool Changed() const = 0;
    // The document's working file.
    virtual QString Path() const = 0;
};
