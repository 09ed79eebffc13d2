/*
 * Turns one template of an XML file into a list of functions and looks entries up in that list.
 * Load returns a filled catalogue or raises MrvnError, and Find then searches it without changing
 * it. The order of the document is kept, and it decides which of several equal matches Find
 * returns.
 */
#include "platform/wizard/FunctionCatalogue.h"

#include "interfaces/MrvnError.h"

#include <QFile>
#include <pugixml.hpp>

namespace wizard {

FunctionCatalogue FunctionCatalogue::Load(const QString& templatesPath, const QString& templateName)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(QFile::encodeName(templatesPath).constData());
    if (!parsed)
        throw MrvnError(19000, "Templates", "Templates file not found.");
    const std::string name = templateName.toStdString();
    pugi::xml_node node;
    // The first template of that name wins, at whatever depth it lies; the search stops there.
    for (const pugi::xpath_node& x : doc.select_nodes("//template")) {
        if (name == x.node().attribute("name").value()) {
            node = x.node();
            break;
        }
    }
    if (!node)
        throw MrvnError(19001, "Templates", "The templates file has no template " + name + ".");
    FunctionCatalogue catalogue;
    for (pugi::xml_node f = node.first_child(); f; f = f.next_sibling()) {
        if (f.type() != pugi::node_element)
            continue;
        // pugixml links attributes in a chain, so they are gathered in a vector to be reached by
        // number. An element with fewer than five is passed over without an error, as position 4
        // would not exist.
        std::vector<pugi::xml_attribute> attributes;
        for (pugi::xml_attribute a = f.first_attribute(); a; a = a.next_attribute())
            attributes.push_back(a);
        if (attributes.size() < 5)
            continue;
        CatalogueFunction fn;
        fn.Name = QString::fromUtf8(attributes[0].value());
        fn.Symbol = QString::fromUtf8(attributes[2].value());
        fn.Arity = attributes[3].as_int();
        fn.Index = attributes[4].as_int();
        fn.Definition = QString::fromUtf8(f.text().get()).trimmed();
        catalogue.m_functions.push_back(fn);
    }
    return catalogue;
}

std::optional<CatalogueFunction> FunctionCatalogue::Find(const QString& key) const
{
    // A separate pass for each kind of match, so that a symbol late in the list still beats a name
    // early in it. With the key "7", a function whose symbol is "7" is returned before the one
    // whose index is 7.
    for (const CatalogueFunction& f : m_functions)
        if (f.Symbol == key)
            return f;
    for (const CatalogueFunction& f : m_functions)
        if (f.Name == key)
            return f;
    bool isNumber = false;
    // toInt answers 0 for text that is no whole number; without isNumber such a key would find the
    // function of index 0.
    const int index = key.toInt(&isNumber);
    if (isNumber)
        for (const CatalogueFunction& f : m_functions)
            if (f.Index == index)
                return f;
    return std::nullopt;
}

} // namespace wizard
