#pragma once
// Small runs for the function-list and Functions-panel tests: an in-memory
// run whose function set is the core's own, and models that use chosen
// functions.
#include "library/foundation/FakeRun.h"
#include "platform/core/FunctionSet.h"

#include <QString>

#include <set>

namespace functionstest {

inline QString TemplatesFile() { return QStringLiteral(MRVN_SOURCE_DIR "/grammars/templates.xml"); }

class UsingModel final : public FakeModel {
public:
    bool UsesFunction(long index) const override { return Uses.count(index) > 0; }
    bool IsLoaded() const override { return true; }
    std::set<long> Uses;
};

// A run with the core's function set and a parameter store that can be made
// to fail.
class FunctionsRun final : public FakeRun {
public:
    IFunctionSet* FunctionSet() override { return &Set; }
    std::shared_ptr<UsingModel> AddUsingModel(std::set<long> uses, bool valid = true)
    {
        auto model = std::make_shared<UsingModel>();
        model->Uses = std::move(uses);
        model->Valid = valid;
        History->Models.push_back(model);
        History->Current = History->Count();
        return model;
    }

    core::FunctionSet Set;
};

inline FunctionItem Item(long index, const QString& name, long arity, long type = 0, bool selected = false,
                         long weight = 0)
{
    FunctionItem f;
    f.index = index;
    f.name = name;
    f.symbol = name;
    f.arity = arity;
    f.itemtype = type;
    f.selected = selected;
    f.weight = weight;
    f.editable = type != 0;
    f.shortdef = name + QStringLiteral(" def");
    f.definition = QStringLiteral("return ") + name + QStringLiteral(";");
    f.paramlst = type == 2 ? QStringLiteral("()") : QString();
    return f;
}

} // namespace functionstest
