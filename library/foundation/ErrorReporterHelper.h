#pragma once
#include "interfaces/IErrorReporter.h"

namespace foundation {

// Asks an object built by the library (a data set) whether it met errors.
namespace ErrorReporterHelper {

// True when the object answers for IErrorReporter; never fails.
template <class T>
bool IsErrorReporter(const T* object) noexcept
{
    return dynamic_cast<const IErrorReporter*>(object) != nullptr;
}

// The same object as an IErrorReporter; nullptr when it is not one.
template <class T>
IErrorReporter* AsErrorReporter(T* object) noexcept
{
    return dynamic_cast<IErrorReporter*>(object);
}

} // namespace ErrorReporterHelper
} // namespace foundation
