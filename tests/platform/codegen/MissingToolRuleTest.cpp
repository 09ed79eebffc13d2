// The rule every test that needs an outside tool follows: outside CI a
// missing tool skips the test with a message naming it; under CI it fails.
#include "tests/support/MissingTools.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope, and puts back what it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* before = std::getenv(name))
            m_before = before;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_before)
            ::setenv(m_name, m_before->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_before;
};

void NeedsAMissingTool() { MRVN_TOOL_MISSING() << "mrvn-no-such-tool is not installed (mrvn-no-package)"; }

// What a test that lacks its tool reports, under the CI variable's value.
testing::TestPartResult Reported(const char* ci)
{
    ScopedVariable variable("CI", ci);
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        NeedsAMissingTool();
    }
    EXPECT_EQ(results.size(), 1);
    return results.GetTestPartResult(0);
}

TEST(MissingToolRule, SkipsOutsideCiAndFailsUnderCi)
{
    const struct {
        const char* ci;
        testing::TestPartResult::Type expected;
    } cases[] = {
        {nullptr, testing::TestPartResult::kSkip},
        {"", testing::TestPartResult::kSkip},
        {"true", testing::TestPartResult::kFatalFailure},
        {"1", testing::TestPartResult::kFatalFailure},
    };
    for (const auto& c : cases) {
        const testing::TestPartResult result = Reported(c.ci);
        EXPECT_EQ(result.type(), c.expected) << (c.ci ? c.ci : "(unset)");
        // Either way the message says what is missing and what brings it.
        EXPECT_NE(std::string(result.message()).find("mrvn-no-such-tool is not installed (mrvn-no-package)"),
                  std::string::npos)
            << result.message();
    }
}

// A tool is found as an executable file in a folder of PATH, never through
// a shell: a name that is no plain file name is never found.
TEST(MissingToolRule, ToolsAreLookedUpOnPathOnly)
{
    const fs::path folder = fs::temp_directory_path() / ("mrvn-tools-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const auto write = [&](const char* name, bool executable) {
        std::ofstream(folder / name) << "#!/bin/sh\n";
        ::chmod((folder / name).c_str(), executable ? 0755 : 0644);
    };
    write("mrvn-tool", true);
    write("mrvn-plain-file", false);
    fs::create_directories(folder / "mrvn-folder");
    {
        const std::string path = "/nonexistent-folder::" + folder.string();
        ScopedVariable variable("PATH", path.c_str());
        const struct {
            const char* tool;
            bool found;
        } cases[] = {
            {"mrvn-tool", true},
            {"mrvn-plain-file", false}, // not executable
            {"mrvn-folder", false},
            {"mrvn-missing", false},
            {"", false},
            {"mrvn-tool; touch /tmp/mrvn-injected", false},
            {"../mrvn-tool", false},
        };
        for (const auto& c : cases)
            EXPECT_EQ(testsupport::ToolOnPath(c.tool), c.found) << c.tool;
        EXPECT_EQ(testsupport::FirstMissingTool({"mrvn-tool", "mrvn-missing", "mrvn-plain-file"}), "mrvn-missing");
        EXPECT_EQ(testsupport::FirstMissingTool({"mrvn-tool"}), "");
    }
    EXPECT_FALSE(fs::exists("/tmp/mrvn-injected"));
    fs::remove_all(folder);
}

} // namespace
