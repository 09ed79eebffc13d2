#pragma once

namespace shellbase {

// Registers the classes that configuration names by class name
// ("Ostrand.ErrorHandler", "Ostrand.BaseFormLoader") in the class registry.
// The shell calls it once at start-up; calling it again does no harm.
void RegisterShellBaseClasses();

} // namespace shellbase
