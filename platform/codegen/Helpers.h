#pragma once
#include <optional>
#include <string>

#include "platform/codegen/Ir.h"

namespace codegen {

// The name of the helper that computes catalogue function `index` in
// generated code ("gepDiv", "gepSqrt"...), or empty for an unknown index.
std::string HelperName(int index);

// The helper of catalogue function `index` as the engine computes it: an
// argument that is not a finite number gives NaN (the engine never passes
// infinities on, so an infinity in generated code stands for an undefined
// step), then the function's own undefined points, then the value, NaN where
// it is not finite.
std::optional<ir::Function> CatalogueHelper(int index);

// The operators the model expression writes inline instead of calling a
// helper: they keep an undefined (non-finite) operand non-finite.
bool IsInlineFunction(int index);

// The primitive math functions helpers call ("sqrt", "exp", "powpos"...),
// which a grammar spells as "prim.<name>". Where a grammar has no spelling,
// the generator writes this helper (named "gepFn" + name) from simpler
// primitives; empty for primitives every grammar must spell.
std::optional<ir::Function> PrimitiveFallback(const std::string& name);
std::string PrimitiveHelperName(const std::string& name);

// The Boolean form of a logic-synthesis function over truth values a, b, c
// (Name expressions), in the operators of a gate grammar: "All Gates" keeps
// exclusive-or, "AND-OR-NOT Gates" writes it with the three basic gates.
// Empty for an index that is not a logic function.
std::optional<ir::Expr> LogicExpression(int index, const std::vector<ir::Expr>& args, bool withXor);

} // namespace codegen
