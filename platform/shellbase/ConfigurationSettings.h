#pragma once
#include "interfaces/IConfiguration.h"

#include <memory>

namespace pugi {
class xml_document;
} // namespace pugi

namespace shellbase {

// The shell configuration, read from one XML file whose root element is
// "configuration". Load("") reads "<program folder>config/Morvane5.config.xml".
// Settings live in <appSettings><add key=".." value=".."/></appSettings>;
// every other section is reached by XPath.
class ConfigurationSettings final : public IConfiguration {
public:
    static constexpr const char* FileName = "Morvane5.config.xml";

    ConfigurationSettings();
    ~ConfigurationSettings() override;

    void Load(const QString& path) override;
    const KeyedTextCollection& AppSettings() const override { return m_appSettings; }
    KeyedTextCollection SelectNodes(const QString& xpath, const XPathVariables& variables = {}) const override;
    std::vector<ConfigNode> SelectElements(const QString& xpath, const XPathVariables& variables = {}) const override;
    QString SelectXml(const QString& xpath, const XPathVariables& variables = {}) const override;
    std::vector<KeyedTextCollection> NodeItems(const QString& xpath,
                                               const XPathVariables& variables = {}) const override;

    // The file read by the last successful Load.
    QString Path() const { return m_path; }
    // The default file: the program's config folder and FileName.
    static QString DefaultPath();
    // A text as an XPath string literal, for callers that cannot bind a
    // variable: an apostrophe or a quote in it cannot end the literal.
    static QString XPathLiteral(const QString& text);

private:
    std::unique_ptr<pugi::xml_document> m_document;
    KeyedTextCollection m_appSettings;
    QString m_path;
};

} // namespace shellbase
