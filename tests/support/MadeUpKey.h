#pragma once
#include <string>

// The key of a parameter that no run file holds, joined from a section and a
// name as the stores join them. For tests of the generic key handling only:
// keys of real run parameters are the constants of runfile::keys.
inline std::string MadeUpKey(const std::string& section, const std::string& name) { return section + '#' + name; }
