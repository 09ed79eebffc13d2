#pragma once
#include "interfaces/KeyedTextCollection.h"

#include <QString>
#include <utility>
#include <vector>

// One XML element selected from the configuration: its attributes in
// document order (read by position by the configured actions) and its text.
struct ConfigNode {
    QString Name;
    std::vector<std::pair<QString, QString>> Attributes;
    QString Text;

    QString Attribute(const QString& name) const
    {
        for (const auto& a : Attributes)
            if (a.first == name)
                return a.second;
        return QString();
    }
};

// Values bound to $name variables in an XPath, so that a key coming from
// outside (an action context key, a template name) cannot change the query:
// SelectElements("//configuration/Commands/Context[@key=$key]/Action",
//                {{"key", key}}).
using XPathVariables = std::vector<std::pair<QString, QString>>;

// The shell configuration: an XML document whose sections sit under an
// element named "configuration". It lives for the whole program run; its
// consumers keep a plain pointer.
class IConfiguration {
public:
    virtual ~IConfiguration() = default;

    // An empty path makes the configuration find its own document (the file
    // "Morvane5.config.xml" in the program's config folder). Raises MrvnError
    // when the document is missing or unreadable; nothing is kept then.
    virtual void Load(const QString& path) = 0;

    // The settings of <appSettings><add key="..." value="..."/></appSettings>.
    // Item() of an absent key raises.
    virtual const KeyedTextCollection& AppSettings() const = 0;

    // SelectNodes kind 0: one item per matching element, keyed by its "key"
    // attribute (or by its first attribute when it has no "key"), the item
    // being its "value" attribute, or the key itself when it has no "value".
    virtual KeyedTextCollection SelectNodes(const QString& xpath, const XPathVariables& variables = {}) const = 0;
    // SelectNodes kind 1: the matching elements in document order.
    virtual std::vector<ConfigNode> SelectElements(const QString& xpath,
                                                   const XPathVariables& variables = {}) const = 0;
    // SelectNodes kind 2: the XML text of the first matching element; empty
    // when nothing matches.
    virtual QString SelectXml(const QString& xpath, const XPathVariables& variables = {}) const = 0;
    // One collection per matching element, its attributes keyed by name.
    virtual std::vector<KeyedTextCollection> NodeItems(const QString& xpath,
                                                       const XPathVariables& variables = {}) const = 0;
};
