#pragma once
#include "interfaces/MrvnError.h"

#include <string>

namespace datasets {

// The errors the views raise, with the numbers callers test for.
namespace ViewErrors {

// A row or column outside the view's table (9, "Subscript out of range").
[[noreturn]] void OutOfRange(const char* view, const char* member, const std::string& what);
// Statistics read before they exist (91).
[[noreturn]] void NoStatistics(const char* view, const char* member);
// A statistics key that the view does not hold, or a bad argument (5).
[[noreturn]] void InvalidArgument(const char* view, const char* member, const std::string& what);
// A build refused before anything was copied.
[[noreturn]] void BuildRefused(long number, const char* view, const char* member, const std::string& what);

} // namespace ViewErrors
} // namespace datasets
