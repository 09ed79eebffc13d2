/*
 * Loads the XML configuration and answers XPath queries over it. Load parses the file and gathers
 * the application settings; the query methods then all go through Select, which binds the
 * variables, evaluates the expression and turns failures into MrvnError. They differ in the shape
 * they give the matches: keyed texts, elements with attributes and text, raw XML, or one attribute
 * collection per element. A query before a successful Load raises error 91.
 */
#include "platform/shellbase/ConfigurationSettings.h"

#include "interfaces/MrvnError.h"
#include "platform/shellbase/AppPaths.h"

#include <QFile>
#include <pugixml.hpp>
#include <sstream>

namespace shellbase {

namespace {

constexpr const char* Source = "ConfigurationSettings";

QString ToQ(const char* text) { return QString::fromUtf8(text); }

// Runs an XPath over the document with the variables bound; a malformed
// expression or an unknown variable raises.
pugi::xpath_node_set Select(const pugi::xml_document* document, const QString& xpath, const XPathVariables& variables)
{
    if (!document)
        throw MrvnError(91, Source, "The configuration is not loaded");
    // The query refers to this set instead of copying the values, so the set has to live until the
    // evaluation is done.
    pugi::xpath_variable_set set;
    for (const auto& [name, value] : variables) {
        pugi::xpath_variable* variable = set.add(name.toUtf8().constData(), pugi::xpath_type_string);
        // An empty name, for one, gives no variable.
        if (!variable)
            throw MrvnError(5, Source, "Invalid XPath variable: " + name.toStdString());
        variable->set(value.toUtf8().constData());
    }
    // Covers compiling and evaluating alike: an expression that yields no node set, such as
    // count(//add), raises error 5 just as a syntax error does.
    try {
        pugi::xpath_query query(xpath.toUtf8().constData(), variables.empty() ? nullptr : &set);
        return query.evaluate_node_set(*document);
    } catch (const pugi::xpath_exception& e) {
        throw MrvnError(5, Source, std::string("Invalid XPath '") + xpath.toStdString() + "': " + e.what());
    }
}

} // namespace

ConfigurationSettings::ConfigurationSettings() = default;
ConfigurationSettings::~ConfigurationSettings() = default;

QString ConfigurationSettings::DefaultPath()
{
    return AppPaths::Instance().FolderPath(QStringLiteral("config")) + QString::fromLatin1(FileName);
}

void ConfigurationSettings::Load(const QString& path)
{
    const QString file = path.isEmpty() ? DefaultPath() : path;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw MrvnError(53, Source, "Configuration file not found or unreadable: " + file.toStdString());
    const QByteArray bytes = input.readAll();

    // Parsed into locals and moved to the members at the end, so a load that fails leaves the
    // earlier configuration in force.
    auto document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result parsed =
        document->load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!parsed)
        throw MrvnError(31, Source,
                        "Invalid configuration file " + file.toStdString() + ": " + parsed.description() + " at offset "
                            + std::to_string(parsed.offset));
    if (std::string(document->document_element().name()) != "configuration")
        throw MrvnError(31, Source, "Invalid configuration file " + file.toStdString() + ": no configuration element");

    // A missing appSettings element gives an empty collection, not an error, because pugixml's
    // null nodes have no children. An entry without a key is skipped; one without a value gets an
    // empty text.
    KeyedTextCollection settings;
    for (pugi::xml_node add : document->document_element().child("appSettings").children("add"))
        if (pugi::xml_attribute key = add.attribute("key"))
            settings.Add(ToQ(key.value()), ToQ(add.attribute("value").value()));

    // Frees the previous document. Results handed out earlier hold copies of its texts, so they
    // stay valid.
    m_document = std::move(document);
    m_appSettings = std::move(settings);
    m_path = file;
}

KeyedTextCollection ConfigurationSettings::SelectNodes(const QString& xpath, const XPathVariables& variables) const
{
    KeyedTextCollection items;
    for (const pugi::xpath_node& found : Select(m_document.get(), xpath, variables)) {
        const pugi::xml_node node = found.node();
        // A match on an attribute has no node here, so an XPath ending in @key selects nothing;
        // select the element instead.
        if (!node)
            continue;
        // Without a key attribute the first attribute serves as the key, whatever its name:
        // name="a" value="b" gives a with b, and name="a" alone gives a with a.
        pugi::xml_attribute key = node.attribute("key");
        if (!key)
            key = node.first_attribute();
        if (!key)
            continue;
        // Tests whether the attribute exists, not whether it has text: value="" stays an empty
        // value and does not fall back to the key.
        const pugi::xml_attribute value = node.attribute("value");
        items.Add(ToQ(key.value()), value ? ToQ(value.value()) : ToQ(key.value()));
    }
    return items;
}

std::vector<ConfigNode> ConfigurationSettings::SelectElements(const QString& xpath,
                                                              const XPathVariables& variables) const
{
    std::vector<ConfigNode> nodes;
    for (const pugi::xpath_node& found : Select(m_document.get(), xpath, variables)) {
        const pugi::xml_node node = found.node();
        // Text and comment nodes can match an XPath too; they have no attributes to report.
        if (!node || node.type() != pugi::node_element)
            continue;
        ConfigNode item;
        item.Name = ToQ(node.name());
        for (pugi::xml_attribute a : node.attributes())
            item.Attributes.emplace_back(ToQ(a.name()), ToQ(a.value()));
        // The first text child only: for <a>x<b/>y</a> this is x.
        item.Text = ToQ(node.text().get());
        nodes.push_back(std::move(item));
    }
    return nodes;
}

QString ConfigurationSettings::SelectXml(const QString& xpath, const XPathVariables& variables) const
{
    for (const pugi::xpath_node& found : Select(m_document.get(), xpath, variables)) {
        // Attribute matches are passed over until a node turns up; when none does, the result is a
        // null string.
        if (!found.node())
            continue;
        std::ostringstream out;
        found.node().print(out, "", pugi::format_raw);
        return QString::fromStdString(out.str());
    }
    return QString();
}

std::vector<KeyedTextCollection> ConfigurationSettings::NodeItems(const QString& xpath,
                                                                  const XPathVariables& variables) const
{
    std::vector<KeyedTextCollection> items;
    for (const pugi::xpath_node& found : Select(m_document.get(), xpath, variables)) {
        const pugi::xml_node node = found.node();
        if (!node || node.type() != pugi::node_element)
            continue;
        // An element without attributes still adds an empty collection, so the result has one
        // entry for each element matched.
        KeyedTextCollection attributes;
        for (pugi::xml_attribute a : node.attributes())
            attributes.Add(ToQ(a.name()), ToQ(a.value()));
        items.push_back(std::move(attributes));
    }
    return items;
}

QString ConfigurationSettings::XPathLiteral(const QString& text)
{
    // XPath 1.0 has no escape inside a literal, so the quotes around the text must be of a kind it
    // does not contain: it's becomes "it's".
    if (!text.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    if (!text.contains(QLatin1Char('"')))
        return QLatin1Char('"') + text + QLatin1Char('"');
    // Both quote kinds: concat('..', "'", '..').
    QStringList parts;
    // Splits at the single quotes and puts each back as a literal of its own: a'b"c gives the
    // segments a and b"c, and the result is concat('a',"'",'b"c',''). The closing empty literal
    // adds nothing to the value.
    const QStringList segments = text.split(QLatin1Char('\''));
    for (int i = 0; i < segments.size(); ++i) {
        if (i > 0)
            parts << QStringLiteral("\"'\"");
        if (!segments[i].isEmpty())
            parts << QLatin1Char('\'') + segments[i] + QLatin1Char('\'');
    }
    return QStringLiteral("concat(") + parts.join(QLatin1Char(',')) + QStringLiteral(",'')");
}

} // namespace shellbase
