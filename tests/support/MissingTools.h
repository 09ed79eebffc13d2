#pragma once
// One rule for a test whose tool, server or built file is missing from the
// machine: outside CI it is skipped with a message naming what is missing
// (and the Debian package that brings it); under CI (the CI variable set) it
// fails. scripts/setup.sh installs every tool the tests use, so a missing
// one in CI is a broken set-up, not a reason to test nothing.
//
//   if (const std::string tool = testsupport::FirstMissingTool({"javac", "java"}); !tool.empty())
//       MRVN_TOOL_MISSING() << tool << " is not installed (default-jdk-headless)";
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace testsupport {

// True when the tests run under CI.
inline bool UnderCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

// What a missing tool or file makes of the test: a failure under CI, a skip
// elsewhere.
inline ::testing::TestPartResult::Type MissingResult()
{
    return UnderCi() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

// True when an executable file of that name is in a folder of PATH. No
// shell is started: the name is never read as a command.
inline bool ToolOnPath(std::string_view tool)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr || tool.empty() || tool.find('/') != std::string_view::npos)
        return false;
    std::string_view folders(path);
    while (true) {
        const std::size_t end = folders.find(':');
        const std::string_view folder = folders.substr(0, end);
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : std::string(folder)) / std::string(tool);
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        if (end == std::string_view::npos)
            return false;
        folders.remove_prefix(end + 1);
    }
}

// The first of the tools that is not on PATH; empty when all are.
inline std::string FirstMissingTool(const std::vector<std::string>& tools)
{
    for (const std::string& tool : tools)
        if (!ToolOnPath(tool))
            return tool;
    return {};
}

// For a test that goes on past a missing tool (a loop over tools): under CI
// a failure that names it, elsewhere a line that says what was not tested.
inline void NoteMissing(const std::string& what)
{
    if (UnderCi())
        ADD_FAILURE() << what;
    else
        std::cout << "[ SKIPPED  part ] " << what << std::endl;
}

} // namespace testsupport

// Ends the test: skipped outside CI, failed under CI. Stream the reason
// into it: what is missing and the package that brings it.
#define MRVN_TOOL_MISSING() return GTEST_MESSAGE_("Missing from this machine: ", ::testsupport::MissingResult())
