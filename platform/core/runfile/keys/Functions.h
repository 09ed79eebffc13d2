#pragma once

// Run-parameter keys ("section#name"): the function set.
// runfile/RunParameterKeys.h describes the contract.
namespace runfile::keys {

// Function set: the math functions, the user functions, the selectors
inline constexpr const char* kUseMathFunctions = "FF#UseMathFunctions";
inline constexpr const char* kUseUDFs = "UDF#UseUDFs";
inline constexpr const char* kSelectorMaxArity = "functions#SelectorMaxArity";
inline constexpr const char* kSelectorFunctions = "functions#SelectorFunctions";
inline constexpr const char* kUdfSelectorMaxArity = "UDF#SelectorMaxArity";
inline constexpr const char* kUdfSelectorFunctions = "UDF#SelectorFunctions";

} // namespace runfile::keys
