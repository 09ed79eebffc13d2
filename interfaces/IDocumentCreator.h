#pragma once
#include <QString>

class QWidget;

// A new-document wizard named by a document type's "LoaderClass".
class IDocumentCreator {
public:
    virtual ~IDocumentCreator() = default;

    // True when the user completed the creation.
    virtual bool Run(QWidget* owner) = 0;
    // Full path of the new document's file.
    virtual QString Path() const = 0;
    // The document's name without extension; also the window caption.
    virtual QString Name() const = 0;
};
