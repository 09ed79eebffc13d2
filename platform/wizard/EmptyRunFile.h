#pragma once
#include <string>

namespace wizard {

// Creates an empty run file of the current version at path; the default runs
// are filled from it.
class EmptyRunFile final {
public:
    static void Create(const std::string& path);
};

} // namespace wizard
