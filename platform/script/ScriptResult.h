#pragma once
#include <QString>

namespace script {

// Error numbers of failed scripts, as the script control reports them. They
// are all 520 or more, above the numbers the testers raise themselves.
namespace errors {
inline constexpr long kFirstScriptError = 520;
inline constexpr long kSyntax = 1002;       // the code does not compile
inline constexpr long kTypeError = 5007;    // a value used as what it is not
inline constexpr long kReference = 5009;    // an undefined name
inline constexpr long kUri = 5016;          // a malformed address text
inline constexpr long kThrown = 5022;       // an exception the script raised and did not catch
inline constexpr long kRange = 5029;        // a number out of its range (array length, digits)
inline constexpr long kTimedOut = 6001;     // stopped at the time limit
inline constexpr long kStopped = 6002;      // stopped by the user
inline constexpr long kEngineFailed = 6003; // the script engine ended (memory limit) or did not start
} // namespace errors

// What kind of value a script gave.
enum class ValueKind : unsigned {
    Empty = 0,
    Boolean = 1,
    Number = 2,
    Text = 3,
    Object = 4
};

// What one script run gave: a value (as a number and as text) or an
// error with its text. A script stopped by the time limit is an error that
// also says so.
struct ScriptResult {
    bool Ok = false;
    bool TimedOut = false;
    // The value as a number, when it is one (see ScriptHost::ToNumber).
    bool IsNumber = false;
    double Number = 0.0;
    ValueKind Kind = ValueKind::Empty;
    QString Text;
    // The error as the engine words it ("ReferenceError: x is not defined").
    QString Error;
    // Line of the error in the script, 0 when unknown.
    int Line = 0;
    // The error's number (errors::) and its description without the kind
    // ("x is not defined"); 0 and empty when the script ran.
    long ErrorNumber = 0;
    QString Description;
};

} // namespace script
