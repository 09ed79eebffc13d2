#pragma once
#include <QString>
#include <QVariantList>

// Language texts by key. Lives for the whole program run.
class IResources {
public:
    virtual ~IResources() = default;

    // Reads the texts of a language ("en" reads config/en.resources.xml).
    virtual void Init(const QString& language) = 0;
    // The text of a key; raises MrvnError when the key is unknown.
    virtual QString Text(const QString& key) const = 0;
    // The key's text with arguments put into its placeholders {0}, {1}, ...
    // (also %1, %2, ...). arguments[0] is the first.
    virtual QString Format(const QString& key, const QVariantList& arguments) const = 0;
};
