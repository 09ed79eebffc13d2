/*
 * Hands each query to an inner reader that has loaded one preset file, so code written against
 * IConfiguration runs on a test's own settings. The path is only stored at construction; Load must
 * be called before the queries can answer from that file.
 */
#pragma once
#include "interfaces/IConfiguration.h"
#include "platform/shellbase/ConfigurationSettings.h"

#include <QString>

// The real configuration reader, loading a file the test chooses whatever
// path the shell asks for.
class FixedPathConfiguration final : public IConfiguration {
public:
    explicit FixedPathConfiguration(QString path) : m_path(std::move(path)) {}
    // The argument is ignored, so a second Load with another path reads the same file again.
    void Load(const QString&) override { m_inner.Load(m_path); }
    const KeyedTextCollection& AppSettings() const override { return m_inner.AppSettings(); }
    // Defaults follow the static type of the call, so they are repeated here.
    KeyedTextCollection SelectNodes(const QString& xpath, const XPathVariables& v = {}) const override
    {
        return m_inner.SelectNodes(xpath, v);
    }
    std::vector<ConfigNode> SelectElements(const QString& xpath, const XPathVariables& v = {}) const override
    {
        return m_inner.SelectElements(xpath, v);
    }
    QString SelectXml(const QString& xpath, const XPathVariables& v = {}) const override
    {
        return m_inner.SelectXml(xpath, v);
    }
    std::vector<KeyedTextCollection> NodeItems(const QString& xpath, const XPathVariables& v = {}) const override
    {
        return m_inner.NodeItems(xpath, v);
    }

private:
    QString m_path;
    shellbase::ConfigurationSettings m_inner;
};
