#pragma once
// The go-on question of a long statement asked often, so that a stop lands
// inside SQLite's statements.
#include "platform/core/runfile/SqliteInterrupt.h"

namespace testsupport {

// SQLite asks every `steps` steps of its program while the object lives.
class AskEvery {
public:
    explicit AskEvery(int steps) : m_was(runfile::StatementInterrupt::Every().exchange(steps)) {}
    ~AskEvery() { runfile::StatementInterrupt::Every() = m_was; }
    AskEvery(const AskEvery&) = delete;
    AskEvery& operator=(const AskEvery&) = delete;

private:
    int m_was;
};

} // namespace testsupport
