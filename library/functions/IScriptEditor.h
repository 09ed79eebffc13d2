#pragma once
#include "interfaces/FunctionItem.h"

#include <memory>

class IRun;

namespace functions {

// The editor and tester of one user function, as the Functions panel uses
// it. The editor is a dialog registered by class name
// "MRVN5Control.frmScript"; the panel creates it for one use, sets its window
// icon, calls Init, shows it modally over itself and reads the result.
class IScriptEditor {
public:
    // What the editor writes: a static UDF (a derived variable) or a dynamic
    // UDF (a function of its arguments x0, x1, ...).
    enum Mode : long {
        StaticUdf = 1,
        DynamicUdf = 2
    };

    virtual ~IScriptEditor() = default;

    // Copies the record into the editor; a new function starts from the
    // body template of the run's problem category.
    virtual void Init(long mode, const std::shared_ptr<IRun>& run, const FunctionItem& item, bool isNew) = 0;
    // True when the editor was closed with Save after a successful test.
    virtual bool SavePressed() const = 0;
    // The edited record: arity, definition (the code), shortdef (the title)
    // and paramlst; name and symbol as handed in.
    virtual FunctionItem FunctionItm() const = 0;
};

// The class name the script editor registers under.
inline constexpr const char* kScriptEditorClass = "MRVN5Control.frmScript";

} // namespace functions
