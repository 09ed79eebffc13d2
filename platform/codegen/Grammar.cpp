/*
 * Turns the text of a language description into a map of keys to templates, and fills templates
 * with operands and named fields. Load hands the content of a file to Parse, which first collects
 * the pairs and then derives the name, categories, reserved words and limits by looking them up
 * through Get. Query the object after a successful Parse, since a failing one returns midway with
 * the former values already cleared. Fill needs none of that state and works on whatever pattern
 * it is given.
 */
#include "platform/codegen/Grammar.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace codegen {
namespace {

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// A function-local static, so the reference that Get returns for an absent key with no fallback
// stays valid.
const std::string& Grammar::Empty()
{
    static const std::string empty;
    return empty;
}

bool Grammar::Load(const std::string& path, std::string& error)
{
    // Binary mode keeps line ends as they are on disk on every platform; Parse drops the "\r" of
    // CRLF files itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "The grammar file " + path + " cannot be read.";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (!Parse(ss.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool Grammar::Parse(const std::string& text, std::string& error)
{
    m_values.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Trimming comes before the "#" test, so an indented comment line is skipped too.
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        // Tested before "=", so a line ending in "<<<" opens a block even if it holds an equals
        // sign. A bare "<<<" has no key and falls through to the error below.
        if (t.size() > 3 && t.compare(t.size() - 3, 3, "<<<") == 0) {
            const std::string key = Trim(t.substr(0, t.size() - 3));
            std::string value;
            bool closed = false;
            while (std::getline(in, line)) {
                ++number;
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (Trim(line) == ">>>") {
                    closed = true;
                    break;
                }
                // Block lines are added untrimmed, since their indentation is part of the
                // template; just the closing ">>>" may be indented.
                value += line;
                value += '\n';
            }
            if (!closed) {
                error = "The block \"" + key + "\" has no closing line \">>>\".";
                return false;
            }
            // Drops the newline after the last line: the lines "a" and "b" give "a\nb".
            if (!value.empty())
                value.pop_back();
            m_values[key] = value;
            continue;
        }
        // The first "=" splits the line, so a value may contain further ones, as in "eq = {0} ==
        // {1}".
        const auto eq = t.find('=');
        if (eq == std::string::npos) {
            error = "Line " + std::to_string(number) + " is neither \"key = value\" nor a block.";
            return false;
        }
        std::string value = t.substr(eq + 1);
        // One leading space belongs to the "=", the rest to the value.
        if (!value.empty() && value[0] == ' ')
            value.erase(0, 1);
        // Quotes keep leading or trailing blanks.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // A key given twice keeps its last value.
        m_values[Trim(t.substr(0, eq))] = value;
    }
    m_name = Get("name");
    if (m_name.empty()) {
        error = "The grammar has no name.";
        return false;
    }
    m_extension = Get("extension");
    m_categories.clear();
    std::istringstream cats(Get("categories", "0 1 2 3 4"));
    for (int c; cats >> c;)
        m_categories.push_back(c);
    m_reserved.clear();
    // Must be set before the reserved words are stored, because it decides whether they are
    // lowered; IsReserved lowers its argument by the same flag.
    m_caseSensitive = Get("case_sensitive", "1") != "0";
    std::istringstream words(Get("reserved"));
    for (std::string w; words >> w;)
        m_reserved.push_back(m_caseSensitive ? w : Lower(w));
    // Every word the templates write is taken: a label spelled like a
    // function the code calls must not hide it.
    for (const auto& [key, value] : m_values) {
        // The words of "fail" stand in a message of a function of their own.
        if (key == "name" || key == "extension" || key.rfind("comment", 0) == 0 || key == "reserved"
            || key == "categories" || key == "order" || key == "fail")
            continue;
        std::string word;
        // Counts open braces so that placeholder names are passed over: "pow({0}, {1})" reserves
        // "pow" alone.
        int depth = 0;
        // Runs one step past the end with a blank, which flushes a word that ends the value.
        for (std::size_t i = 0; i <= value.size(); ++i) {
            const char c = i < value.size() ? value[i] : ' ';
            if (c == '{')
                ++depth;
            if (depth == 0 && (std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
                word += c;
                continue;
            }
            // A run that starts with a digit is a number, not a name, so "2" is dropped while
            // "log2" is kept.
            if (!word.empty() && !std::isdigit(static_cast<unsigned char>(word[0])))
                m_reserved.push_back(m_caseSensitive ? word : Lower(word));
            word.clear();
            if (c == '}' && depth > 0)
                --depth;
        }
    }
    m_order = std::atoi(Get("order", "100").c_str());
    m_maxIdentifier = std::atoi(Get("identifier_max", "0").c_str());
    m_maxLine = std::atoi(Get("line_max", "0").c_str());
    // Checked last, so a grammar that lacks one of these keys fails even though the rest was read.
    for (const char* key : {"function.head", "model.head", "return", "call"}) {
        if (!Has(key)) {
            error = std::string("The grammar lacks the key \"") + key + "\".";
            return false;
        }
    }
    return true;
}

bool Grammar::Offers(int category) const
{
    return std::find(m_categories.begin(), m_categories.end(), category) != m_categories.end();
}

bool Grammar::IsReserved(const std::string& word) const
{
    const std::string w = m_caseSensitive ? word : Lower(word);
    return std::find(m_reserved.begin(), m_reserved.end(), w) != m_reserved.end();
}

// Returns a reference to the fallback itself when the key is absent. A fallback built from a
// literal dies at the end of the full expression, so copy the result within it, as the callers in
// Parse do.
const std::string& Grammar::Get(const std::string& key, const std::string& fallback) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second;
}

// Works in one pass and does not scan inserted text again, so braces inside an operand survive.
// "({0} + {1})" with "a" and "b" gives "(a + b)".
std::string Fill(const std::string& pattern, const std::vector<std::string>& operands,
                 const std::map<std::string, std::string>& fields)
{
    std::string out;
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Doubled braces are tested before placeholders: "{{{0}}}" with "a" gives "{a}".
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c == '{') {
            const auto close = pattern.find('}', i + 1);
            if (close != std::string::npos) {
                const std::string key = pattern.substr(i + 1, close - i - 1);
                // A single digit is an operand index; a longer key such as "{10}" is looked up in
                // the fields instead.
                if (key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0]))) {
                    const std::size_t k = static_cast<std::size_t>(key[0] - '0');
                    if (k < operands.size()) {
                        out += operands[k];
                        i = close;
                        continue;
                    }
                } else if (const auto it = fields.find(key); it != fields.end()) {
                    out += it->second;
                    i = close;
                    continue;
                }
            }
        }
        // Also reached by the "{" of an unknown placeholder: the brace is copied and the scan goes
        // on with the next character, which leaves the placeholder as written.
        out += c;
    }
    return out;
}

} // namespace codegen
