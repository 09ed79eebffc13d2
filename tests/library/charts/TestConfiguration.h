/*
 * Serves application settings from memory: code fills the public Settings and AppSettings hands
 * them back, while Load does nothing and the node queries return empty results.
 */
#pragma once
#include "interfaces/IConfiguration.h"

// A configuration holding only application settings.
class TestConfiguration final : public IConfiguration {
public:
    void Load(const QString&) override {}
    // This is a reference to the member, so later edits to Settings show through it; it must not
    // outlive this object.
    const KeyedTextCollection& AppSettings() const override { return Settings; }
    KeyedTextCollection SelectNodes(const QString&, const XPathVariables& = {}) const override { return {}; }
    std::vector<ConfigNode> SelectElements(const QString&, const XPathVariables& = {}) const override { return {}; }
    QString SelectXml(const QString&, const XPathVariables& = {}) const override { return {}; }
    std::vector<KeyedTextCollection> NodeItems(const QString&, const XPathVariables& = {}) const override { return {}; }

    KeyedTextCollection Settings;
};
