#pragma once
#include <QString>

namespace script {

// What one script run gave: a value (as a number and as text) or an
// error with its text. A script stopped by the time limit is an error that
// also says so.
struct ScriptResult {
    bool Ok = false;
    bool TimedOut = false;
    // The value as a number, when it is one (see ScriptHost::ToNumber).
    bool IsNumber = false;
    double Number = 0.0;
    QString Text;
    QString Error;
    // Line of the error in the script, 0 when unknown.
    int Line = 0;
};

} // namespace script
