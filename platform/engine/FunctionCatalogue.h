#pragma once
#include <span>

namespace engine {

// One built-in function as the templates file lists it and as the engine and
// the code generators compute it. Arguments are named x, y, z, w in the
// definitions.
//
// Undefined results. Every function yields NaN ("undefined") where its
// mathematical result is not a finite number (a pole such as x / 0, a domain
// error such as ln(-1), an overflow beyond the double range) and whenever any
// of its arguments is NaN, so an undefined step anywhere in a model makes the
// model's output undefined on that record. A record whose model output is NaN
// is a calculation error.
struct CatalogueFunction {
    int Index;                               // the function's identifier in function sets and models
    const char* Name;                        // display name, unique
    const char* Group;                       // the family shown beside the name
    const char* Symbol;                      // the symbol in K-expressions and model texts, unique
    int Arity;                               // 1 to 4
    const char* Definition;                  // what it computes, including where it is undefined
    double (*Reference)(const double* args); // scalar evaluation of the definition
};

// The built-ins of every problem category but logic synthesis ("FFnatives").
std::span<const CatalogueFunction> MathCatalogue();
// The Boolean built-ins of logic synthesis ("LSnatives"); arguments are 0 or 1,
// any value other than 0 counts as 1, results are 0 or 1.
std::span<const CatalogueFunction> LogicCatalogue();

// The function of either catalogue with that index, or nullptr.
const CatalogueFunction* FindCatalogueFunction(int index);

// Largest arity of any catalogue function.
inline constexpr int kMaxCatalogueArity = 4;

} // namespace engine
