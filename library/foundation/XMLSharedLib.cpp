/*
 * Builds and queries pugixml trees for callers that hold their text as QString. Text goes in as
 * UTF-8 through ToXmlText and comes back through ToQString. No state is kept between calls, and a
 * query that cannot run surfaces as MrvnError 5.
 */
#include "XMLSharedLib.h"

#include "interfaces/MrvnError.h"

#include <QRegularExpression>

namespace foundation {

QString XMLSharedLib::ToQString(const pugi::char_t* text) { return QString::fromUtf8(text); }

std::string XMLSharedLib::ToXmlText(const QString& text) { return text.toStdString(); }

pugi::xml_node XMLSharedLib::CreateNode(pugi::xml_node parent, const QString& name, const QString& text, long nodeType,
                                        const QString& nameSpace)
{
    // A text node has neither name nor attributes, so both arguments are ignored here.
    if (nodeType == 3) {
        pugi::xml_node textNode = parent.append_child(pugi::node_pcdata);
        textNode.set_value(ToXmlText(text).c_str());
        return textNode;
    }
    pugi::xml_node node = parent.append_child(ToXmlText(name).c_str());
    if (!nameSpace.isEmpty())
        node.append_attribute("xmlns").set_value(ToXmlText(nameSpace).c_str());
    if (!text.isEmpty())
        node.text().set(ToXmlText(text).c_str());
    return node;
}

pugi::xml_attribute XMLSharedLib::AddAttribute(pugi::xml_node element, const QString& name, const QString& text)
{
    const std::string key = ToXmlText(name);
    // Looked up first, because append_attribute would add a second attribute of the same name.
    pugi::xml_attribute attribute = element.attribute(key.c_str());
    if (!attribute)
        attribute = element.append_attribute(key.c_str());
    attribute.set_value(ToXmlText(text).c_str());
    return attribute;
}

QString XMLSharedLib::NormalizeLineBreaks(const QString& text)
{
    // "a\nb" becomes "a\r\nb"; replacing inside an existing pair would give "\r\r\n".
    if (text.contains(QStringLiteral("\r\n")))
        return text;
    QString result = text;
    return result.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString XMLSharedLib::GetNodeText(pugi::xml_node node) { return NormalizeLineBreaks(ToQString(node.text().get())); }

pugi::xml_node XMLSharedLib::SelectNode(pugi::xml_node node, const QString& path, const QString& attributeName,
                                        const QString& value)
{
    std::string query = ToXmlText(path);
    pugi::xpath_variable_set variables;
    if (!attributeName.isEmpty() && !value.isEmpty()) {
        // XPath takes no variable for a name, so the name is pasted in and must pass this pattern.
        static const QRegularExpression kName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
        if (!kName.match(attributeName).hasMatch())
            throw MrvnError(5, "XMLSharedLib::SelectNode", "Invalid attribute name: " + attributeName.toStdString());
        // Set before compiling, which needs the variable known. "//item" with "id" gives
        // //item[@id=$value].
        variables.set("value", ToXmlText(value).c_str());
        query += "[@" + ToXmlText(attributeName) + "=$value]";
    }
    try {
        const pugi::xpath_query compiled(query.c_str(), &variables);
        // No match gives a null node; a path yielding a number or string throws.
        return compiled.evaluate_node(node).node();
    } catch (const pugi::xpath_exception& e) {
        throw MrvnError(5, "XMLSharedLib::SelectNode", e.what());
    }
}

} // namespace foundation
