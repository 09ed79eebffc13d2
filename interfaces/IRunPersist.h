#pragma once
#include <QString>

// Reading and writing a run. Failures raise MrvnError.
//
// Save kinds are passed through by callers: 0 document save, 1 function-set
// change, 2 history edits, 6 before scoring or a conversion, 7 before the
// engine starts, 8 after the engine, 9 current-model change. Every kind
// writes the whole run into `path`; saving to the run's own working file
// keeps the run attached to it.
class IRunPersist {
public:
    virtual ~IRunPersist() = default;
    virtual bool Save(const QString& path, long kind) = 0;
    // Loads the run from a working file that it then keeps open. Raises when
    // the file is not a readable run file of the current version.
    virtual void Load(const QString& path, bool keepOpen, bool& success) = 0;
};
