/*
 * Throws the MrvnError for refusals by the views, so that number, source and text are put together
 * in one place; a view "V" and a member "M" give the source "V::M".
 */
#include "ViewErrors.h"

namespace datasets::ViewErrors {

namespace {
std::string Source(const char* view, const char* member) { return std::string(view) + "::" + member; }
} // namespace

void OutOfRange(const char* view, const char* member, const std::string& what)
{
    throw MrvnError(9, Source(view, member), "Subscript out of range: " + what);
}

void NoStatistics(const char* view, const char* member)
{
    throw MrvnError(91, Source(view, member), "The statistics of this data set have not been calculated.");
}

void InvalidArgument(const char* view, const char* member, const std::string& what)
{
    throw MrvnError(5, Source(view, member), "Invalid procedure call or argument: " + what);
}

void BuildRefused(long number, const char* view, const char* member, const std::string& what)
{
    // Number and text are the caller's own here; only the source is built.
    throw MrvnError(number, Source(view, member), what);
}

} // namespace datasets::ViewErrors
