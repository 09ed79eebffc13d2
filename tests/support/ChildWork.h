#pragma once
// Work a test does in a process of its own, to kill it part-way: the test
// program started again (posix_spawn of /proc/self/exe), never a fork of it.
// After fork() a process with threads may only call async-signal-safe
// functions until it execs: work done there (allocation, SQLite, Qt) hangs
// when another thread of the parent held one of their locks at the fork, as
// the address sanitizer's allocator showed.
//
// A test file registers its work under a name, at namespace scope:
//   const bool kRegistered = testsupport::ChildWork::Register("save", [](const auto& args) { ...; return 0; });
// and starts it with its arguments:
//   const pid_t child = testsupport::ChildWork::Start("save", {path, std::to_string(fd)});
// The started program runs that work before any test, then exits with its
// answer. A descriptor the child is to write to must not close on exec
// (OpenPipe gives such a pipe).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

class ChildWork {
public:
    using Work = std::function<int(const std::vector<std::string>& arguments)>;

    static bool Register(const std::string& name, Work work)
    {
        static const bool environmentAdded = [] {
            testing::AddGlobalTestEnvironment(new ChildSide);
            return true;
        }();
        (void)environmentAdded;
        Works()[name] = std::move(work);
        return true;
    }

    // The process id of the started program, -1 when it could not start.
    static pid_t Start(const std::string& name, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> variables;
        for (char** v = environ; *v; ++v) {
            const std::string variable(*v);
            if (variable.rfind(kPrefix, 0) != 0 && variable.rfind("GTEST_FILTER=", 0) != 0)
                variables.push_back(variable);
        }
        // The work runs before the tests, as long as one test is to run.
        variables.push_back("GTEST_FILTER=*");
        variables.push_back(std::string(kPrefix) + "NAME=" + name);
        variables.push_back(std::string(kPrefix) + "COUNT=" + std::to_string(arguments.size()));
        for (std::size_t i = 0; i < arguments.size(); ++i)
            variables.push_back(std::string(kPrefix) + std::to_string(i) + "=" + arguments[i]);
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        std::string program = "/proc/self/exe";
        char* argv[] = {program.data(), nullptr};
        pid_t child = -1;
        if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environment.data()) != 0)
            return -1;
        return child;
    }

    // A pipe whose writing end the started program keeps; its reading end
    // closes on exec. False when there is none.
    static bool OpenPipe(int (&fds)[2])
    {
        if (::pipe(fds) != 0)
            return false;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        return true;
    }

private:
    static constexpr const char* kPrefix = "MRVN_CHILD_WORK_";

    static std::map<std::string, Work>& Works()
    {
        static std::map<std::string, Work> works;
        return works;
    }

    // In the started program: the work asked for, before any test.
    class ChildSide : public testing::Environment {
    public:
        void SetUp() override
        {
            const char* name = std::getenv((std::string(kPrefix) + "NAME").c_str());
            if (!name)
                return;
            const auto found = Works().find(name);
            if (found == Works().end())
                ::_exit(125);
            std::vector<std::string> arguments;
            const char* count = std::getenv((std::string(kPrefix) + "COUNT").c_str());
            for (int i = 0, n = count ? std::atoi(count) : 0; i < n; ++i) {
                const char* argument = std::getenv((std::string(kPrefix) + std::to_string(i)).c_str());
                arguments.emplace_back(argument ? argument : "");
            }
            ::_exit(found->second(arguments));
        }
    };
};

} // namespace testsupport
