#pragma once
#include <stdexcept>
#include <string>
#include <utility>

// The error raised across the system's edges: a number, the source that raised
// it ("Varnholt_ctlRunner_StopConditionValue") and a description, as callers
// and the error handler report them. Plain C++ so the core and the engine can
// use it without Qt.
class MrvnError : public std::runtime_error {
public:
    MrvnError(long number, std::string source, std::string description)
        : std::runtime_error(description)
        , m_number(number)
        , m_source(std::move(source))
        , m_description(std::move(description))
    {}

    long Number() const noexcept { return m_number; }
    const std::string& Source() const noexcept { return m_source; }
    const std::string& Description() const noexcept { return m_description; }

private:
    long m_number;
    std::string m_source;
    std::string m_description;
};
