#pragma once
#include <string>
#include <vector>

#include "platform/codegen/Ir.h"
#include "platform/engine/Problem.h"

namespace codegen {

// A user function (JavaScript) written as a language-neutral function.
struct TranslatedFunction {
    ir::Function Fn;
    // Static functions (derived variables): the inputs its parameters stand
    // for, in order (terminals[k] is parameter "d<k>"). Dynamic functions
    // take their arguments x0, x1, ... instead.
    std::vector<int> Inputs;
    // It calls the helper SelectHelper() writes (conditional expressions
    // and conditional statements).
    bool UsesSelect = false;
};

// The name and definition of the helper that translated conditionals call:
// gepSelect(c, a, b) is a where c is true in JavaScript's sense (neither 0
// nor NaN), else b.
inline constexpr const char* kSelectHelper = "gepSelect";
ir::Function SelectHelper();

// Translates the body of a user function, the part of JavaScript that user
// functions use: numbers, the function's arguments (or terminals[k] of a
// static function, k below `variables`), local variables, arithmetic,
// comparisons, logical operators, conditional expressions, if/else, return,
// and the functions and constants of Math that have an exact counterpart in
// every language (abs, sqrt, exp, log, log10, log2, sin, cos, tan, asin,
// acos, atan, sinh, cosh, tanh, asinh, acosh, atanh, floor, ceil, round,
// cbrt, pow, min, max, sign, PI, E). `name` names the result. False with the
// reason for anything else (loops, strings, other functions, %, ...). The
// source text never reaches the result: names of locals are numbered anew.
bool TranslateUserFunction(const engine::FunctionSetEntry& f, std::size_t variables, const std::string& name,
                           TranslatedFunction& out, std::string& reason);

} // namespace codegen
