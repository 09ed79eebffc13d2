/*
 * Loads one XML document of named templates and answers lookups from it, as nodes or as plain
 * text. Init has to succeed first: it fills m_document and chooses m_nativesName, and the const
 * lookups depend on these two. The text lookups find a node, flatten it with NodeText and pass the
 * result through Unescape. A missing template raises 424 in GetTemplateXml and
 * GetTemplateXmlByName, while the category and symbol lookups answer with an empty or false result
 * instead.
 */
#include "Templates.h"
#include "interfaces/ProblemCategory.h"

#include "XMLSharedLib.h"
#include "interfaces/MrvnError.h"

#include "platform/shellbase/AppPaths.h"
#include "platform/shellbase/SettingsStore.h"

#include <QFile>

namespace foundation {

namespace {

constexpr long kObjectRequired = 424;

[[noreturn]] void RaiseMissingTemplate(const QString& name)
{
    throw MrvnError(kObjectRequired, "Templates", "Object required: no template named " + name.toStdString());
}

// The element's text: every text below it, in document order.
QString NodeText(pugi::xml_node node)
{
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        // Comments and processing instructions fall through both tests and add nothing. An element
        // holding "a", a child element with "b", then "c" gives "abc".
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
        else if (child.type() == pugi::node_element)
            text += NodeText(child).toStdString();
    }
    return QString::fromStdString(text);
}

QString CategoryCode(long problemCategory)
{
    switch (problemCategory) {
    case 0: return QStringLiteral("FF");
    case 1: return QStringLiteral("CL");
    case 2: return QStringLiteral("TS");
    case 3: return QStringLiteral("LS");
    // With the empty code, the first query of GetTemplateXmlByCategory can match only a template
    // whose type attribute is present and empty; otherwise the default variant is taken.
    default: return {};
    }
}

// The user's choice of templates file, section "files", key "templates" of
// the library's settings.
QString TemplatesSetting()
{
    return shellbase::SettingsStore::Get(QStringLiteral("Morvane 5.0"), QStringLiteral("files"),
                                         QStringLiteral("templates"));
}

} // namespace

QString Templates::GetTemplatesPath()
{
    const QString setting = TemplatesSetting();
    // The relative path is appended without a separator, so DataPath has to end with one. A
    // setting that is not empty is used as it stands; Init is what finds out whether the file
    // loads.
    return setting.isEmpty() ? shellbase::AppPaths::Instance().DataPath() + QStringLiteral("grammars/templates.xml")
                             : setting;
}

void Templates::Init(long problemCategory) { Init(problemCategory, GetTemplatesPath()); }

void Templates::Init(long problemCategory, const QString& path)
{
    m_document.reset();
    const pugi::xml_parse_result loaded = m_document.load_file(QFile::encodeName(path).constData());
    if (!loaded)
        throw MrvnError(ErrorFileNotFound, "Templates", "Templates file not found.");
    // Reached only after a successful load, so a failed Init leaves the earlier name in place.
    // Every category except logic synthesis, time series included, uses FFnatives.
    m_nativesName =
        problemCategory == categories::kLogicSynthesis ? QStringLiteral("LSnatives") : QStringLiteral("FFnatives");
}

QString Templates::FunctionPath() const
{
    // The name is pasted between apostrophes, which works because Init sets only fixed names
    // without one. A name from a caller would have to be bound as a variable, as in
    // GetTemplateXmlByCategory.
    return QStringLiteral("//templates/template[@name='%1']/function").arg(m_nativesName);
}

pugi::xml_node Templates::FindTemplate(const QString& name) const
{
    return XMLSharedLib::SelectNode(m_document.document_element(), QStringLiteral("//templates/template"),
                                    QStringLiteral("name"), name);
}

// The node is a handle into m_document: it must not be used after this object is gone or Init has
// run again.
pugi::xml_node Templates::GetTemplateNode() const { return FindTemplate(m_nativesName); }

QString Templates::GetTemplateXml() const
{
    const pugi::xml_node node = GetTemplateNode();
    if (!node)
        RaiseMissingTemplate(m_nativesName);
    return Unescape(NodeText(node));
}

pugi::xml_node Templates::GetTemplateNodeByName(const QString& name) const
{
    // An empty name gives the null node without a search, which GetTemplateXmlByName then turns
    // into error 424.
    if (name.isEmpty())
        return {};
    return FindTemplate(name);
}

QString Templates::GetTemplateXmlByName(const QString& name) const
{
    const pugi::xml_node node = GetTemplateNodeByName(name);
    if (!node)
        RaiseMissingTemplate(name);
    return Unescape(NodeText(node));
}

QString Templates::GetTemplateXmlByCategory(const QString& name, long problemCategory) const
{
    // Name and type are bound as variables: a name with an apostrophe finds
    // nothing instead of breaking the query.
    pugi::xpath_variable_set variables;
    variables.set("name", XMLSharedLib::ToXmlText(name).c_str());
    variables.set("type", XMLSharedLib::ToXmlText(CategoryCode(problemCategory)).c_str());
    const pugi::xpath_query byCategory("//templates/template[@name=$name and @type=$type]", &variables);
    pugi::xml_node node = byCategory.evaluate_node(m_document).node();
    if (!node) {
        // Category 2 asks for type "TS" first and comes here only when that finds nothing. The
        // same variable set serves both queries, so it has to outlive them.
        const pugi::xpath_query byDefault("//templates/template[@name=$name and @type='default']", &variables);
        node = byDefault.evaluate_node(m_document).node();
    }
    return node ? Unescape(NodeText(node)) : QString();
}

QStringList Templates::GetFunctionSymbols() const
{
    QStringList symbols;
    for (pugi::xml_node function : GetTemplateNode().children("function")) {
        // The symbol is read by position: the third attribute.
        pugi::xml_attribute attribute = function.first_attribute();
        // Two steps lead from the first attribute to the third. With fewer attributes the loop
        // ends on the null attribute, whose value is empty, so the list still gets one entry per
        // function.
        for (int i = 0; i < 2 && attribute; ++i)
            attribute = attribute.next_attribute();
        symbols << XMLSharedLib::ToQString(attribute.value());
    }
    return symbols;
}

bool Templates::ExistsSymbols(const QString& symbol) const
{
    return XMLSharedLib::SelectNode(m_document.document_element(), FunctionPath(), QStringLiteral("symbol"), symbol);
}

QString Templates::GetSymbol(long index) const
{
    // The index is compared with the idx attribute, not with the function's place in the file.
    // When nothing matches, the null node yields a null attribute and so the empty text.
    const pugi::xml_node function = XMLSharedLib::SelectNode(m_document.document_element(), FunctionPath(),
                                                             QStringLiteral("idx"), QString::number(index));
    return XMLSharedLib::ToQString(function.attribute("symbol").value());
}

QString Templates::Unescape(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("{TAB}"), QStringLiteral("\t"));
    result.replace(QStringLiteral("{SPACE}"), QStringLiteral(" "));
    return XMLSharedLib::NormalizeLineBreaks(result);
}

QString Templates::Escape(const QString& text)
{
    // A tab between "a" and "b" becomes "a{TAB}b". Line breaks are left alone here, although
    // Unescape normalizes them on the way back.
    QString result = text;
    result.replace(QLatin1Char('\t'), QStringLiteral("{TAB}"));
    result.replace(QLatin1Char(' '), QStringLiteral("{SPACE}"));
    return result;
}

} // namespace foundation
