#pragma once
#include "platform/shellbase/AutoDisposer.h"

namespace foundation {

// The library's release guard; the shell uses the same class. Modal windows
// register with the library's hub:
//   guard.WindowRegistration(LibraryServices::Hub());
using AutoDisposer = shellbase::AutoDisposer;

} // namespace foundation
