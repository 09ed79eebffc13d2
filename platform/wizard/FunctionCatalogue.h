#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace wizard {

// A built-in function as the templates file lists it.
struct CatalogueFunction {
    int Index = 0;
    QString Name;
    QString Symbol;
    int Arity = 0;
    QString Definition;
};

// Reads the natives template ("FFnatives" or "LSnatives") of the templates
// file. Attributes are read by position (name, -, symbol, arity, index), as
// the function lists read them.
class FunctionCatalogue final {
public:
    // Raises MrvnError when the file cannot be read or lacks the template.
    static FunctionCatalogue Load(const QString& templatesPath, const QString& templateName);

    // By symbol, then by name, then by index written as a number.
    std::optional<CatalogueFunction> Find(const QString& key) const;
    const std::vector<CatalogueFunction>& Functions() const { return m_functions; }

private:
    std::vector<CatalogueFunction> m_functions;
};

} // namespace wizard
