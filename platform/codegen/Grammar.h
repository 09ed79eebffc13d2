#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace codegen {

// The description of one target language, read from a ".grammar" file of the
// grammars folder. The file is a list of "key = value" lines; a value that
// spans lines is written "key <<<", its lines, then a line ">>>". Lines
// starting with "#" are comments. Values are templates: "{0}", "{1}"... stand
// for operands, named fields such as "{name}" or "{value}" for the parts the
// generator fills in. A missing key has no spelling in the language; for a
// primitive the generator then writes the function itself from simpler ones.
class Grammar final {
public:
    // Reads a grammar file; false with a reason when it cannot be read or
    // lacks a required key.
    bool Load(const std::string& path, std::string& error);
    // The same from text (tests).
    bool Parse(const std::string& text, std::string& error);

    const std::string& Name() const { return m_name; }
    const std::string& Extension() const { return m_extension; }
    int Order() const { return m_order; }
    bool Offers(int category) const;
    bool CaseSensitive() const { return m_caseSensitive; }
    bool IsReserved(const std::string& word) const;
    int MaxIdentifier() const { return m_maxIdentifier; }
    int MaxLine() const { return m_maxLine; }

    bool Has(const std::string& key) const { return m_values.count(key) > 0; }
    // The value of a key, or `fallback` when absent.
    const std::string& Get(const std::string& key, const std::string& fallback = Empty()) const;

private:
    static const std::string& Empty();
    std::map<std::string, std::string> m_values;
    std::string m_name, m_extension;
    std::vector<int> m_categories;
    std::vector<std::string> m_reserved;
    bool m_caseSensitive = true;
    int m_order = 100;
    int m_maxIdentifier = 0;
    int m_maxLine = 0;
};

// Fills a template: "{0}".."{9}" from `operands`, "{key}" from `fields`.
// Unknown placeholders stay as they are; "{{" and "}}" give braces.
std::string Fill(const std::string& pattern, const std::vector<std::string>& operands,
                 const std::map<std::string, std::string>& fields = {});

} // namespace codegen
