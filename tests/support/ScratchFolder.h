#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

// A folder of the test's own for the scratch files that large operations
// make in the temporary folder: TMPDIR names it while the object lives and
// goes back to what it was afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(std::filesystem::path path) : m_path(std::move(path))
    {
        std::filesystem::create_directories(m_path);
        if (const char* tmp = std::getenv("TMPDIR"))
            m_oldTmp = tmp;
        ::setenv("TMPDIR", m_path.c_str(), 1);
    }
    ~ScratchFolder()
    {
        if (m_oldTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // What the scratch files hold together.
    std::uintmax_t Bytes() const
    {
        std::uintmax_t bytes = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path))
            if (entry.is_regular_file())
                bytes += entry.file_size();
        return bytes;
    }

    // Files and folders directly in it.
    std::size_t Entries() const
    {
        const auto entries = std::filesystem::directory_iterator(m_path);
        return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
    }

private:
    std::filesystem::path m_path;
    std::string m_oldTmp;
};
