#pragma once
// What the program keeps for its user (settings, logs, the user's copies of
// the samples) goes, in a test program, to a folder of the program's own,
// made fresh when it starts and removed when it ends: a test never reads
// what the user or another test left there, and never writes the user's own
// files. Every test main makes one before anything else.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace testsupport {

class TestHome {
public:
    TestHome()
    {
        std::error_code error;
        std::filesystem::path temp = std::filesystem::temp_directory_path(error);
        if (error)
            temp = "/tmp";
        std::string pattern = (temp / "mrvn-test-home-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("no folder for the test's settings");
            std::exit(2);
        }
        m_path = pattern;
        // The store of settings, and the folders the desktop names for a
        // user's configuration and data, under which the program's defaults
        // lie (its logs and samples folders among them).
        Set("MRVN_SETTINGS_DIR", "settings");
        Set("XDG_CONFIG_HOME", "config");
        Set("XDG_DATA_HOME", "data");
        // Folders the caller may have chosen for the program: a test starts
        // from the program's defaults.
        ::unsetenv("MRVN_LOG_DIR");
        ::unsetenv("MRVN_SAMPLES_DIR");
    }
    ~TestHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    void Set(const char* variable, const char* folder)
    {
        const std::filesystem::path path = m_path / folder;
        std::filesystem::create_directories(path);
        ::setenv(variable, path.c_str(), 1);
    }

    std::filesystem::path m_path;
};

} // namespace testsupport
