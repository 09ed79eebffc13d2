#pragma once
#include "platform/shellbase/Hourglass.h"

namespace foundation {

// The library's wait-pointer guard; the shell uses the same class.
using Hourglass = shellbase::Hourglass;

} // namespace foundation
