#pragma once
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

namespace foundation {

// The function templates file "grammars/templates.xml": the built-in
// functions of a problem category ("FFnatives", or "LSnatives" for logic
// synthesis) and the named template texts such as "UDFbody". Make one per
// use: create, Init, ask, drop.
class Templates final {
public:
    static constexpr long ErrorFileNotFound = 19000;

    // Loads the file named by the user setting "files"/"templates", else the
    // one in the program's data folder. Raises 19000 when it cannot be loaded.
    void Init(long problemCategory);
    // The same from an explicit file.
    void Init(long problemCategory, const QString& path);

    // The file Init reads when no path is given.
    static QString GetTemplatesPath();

    pugi::xml_node GetTemplateNode() const;
    // Raises 424 when the natives template is missing.
    QString GetTemplateXml() const;
    pugi::xml_node GetTemplateNodeByName(const QString& name) const;
    // Raises 424 when no template has that name.
    QString GetTemplateXmlByName(const QString& name) const;
    // The category's variant, else the "default" one, else the empty text.
    QString GetTemplateXmlByCategory(const QString& name, long problemCategory) const;
    // The third attribute (the symbol) of each native function, in file order.
    QStringList GetFunctionSymbols() const;
    bool ExistsSymbols(const QString& symbol) const;
    // The empty text when no function has that index.
    QString GetSymbol(long index) const;

    QString NativesName() const { return m_nativesName; }

    static QString Unescape(const QString& text);
    static QString Escape(const QString& text);

private:
    pugi::xml_node FindTemplate(const QString& name) const;
    QString FunctionPath() const;

    pugi::xml_document m_document;
    QString m_nativesName;
};

} // namespace foundation
