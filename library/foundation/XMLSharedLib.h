#pragma once
#include <QString>

#include <pugixml.hpp>

namespace foundation {

// Small helpers over XML documents. Values that end up in a path are passed
// as XPath variables, never pasted into the path, so a name holding an
// apostrophe or a bracket selects what it says instead of breaking the query.
class XMLSharedLib final {
public:
    XMLSharedLib() = delete;

    // Appends a new element (or, for type 3, a text node) under the parent,
    // with its text set; a non-empty namespace becomes its "xmlns".
    static pugi::xml_node CreateNode(pugi::xml_node parent, const QString& name, const QString& text, long nodeType = 1,
                                     const QString& nameSpace = {});
    // Sets the attribute on the element, replacing one of the same name.
    static pugi::xml_attribute AddAttribute(pugi::xml_node element, const QString& name, const QString& text);
    // CR LF pairs everywhere unless the text already holds one.
    static QString NormalizeLineBreaks(const QString& text);
    static QString GetNodeText(pugi::xml_node node);
    // The first node the path selects, narrowed to [@attribute = value] when
    // both are given. The attribute must be a plain XML name (error 5).
    static pugi::xml_node SelectNode(pugi::xml_node node, const QString& path, const QString& attributeName = {},
                                     const QString& value = {});

    static QString ToQString(const pugi::char_t* text);
    static std::string ToXmlText(const QString& text);
};

} // namespace foundation
