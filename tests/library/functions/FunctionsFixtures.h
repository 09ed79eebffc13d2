#pragma once
// Small runs for the function-list and Functions-panel tests: an in-memory
// run whose function set is the core's own, and models that use chosen
// functions.
#include "library/foundation/FakeRun.h"
#include "library/functions/FunctionsPresenter.h"
#include "platform/core/FunctionSet.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <vector>

namespace functionstest {

// The Functions panel's view for tests: records what the presenter tells and
// answers its questions as scripted. With `Forward` set, the notifications
// also reach a real panel, so that its widgets follow.
class ScriptedFunctionsView final : public functions::IFunctionsView {
public:
    void Raise(int event, QVariantList& arguments) override
    {
        Raised.push_back(event);
        if (Forward)
            Forward->Raise(event, arguments);
    }
    void CopyStatusChanged() override
    {
        ++CopyStatus;
        if (Forward)
            Forward->CopyStatusChanged();
    }
    void Refreshed() override
    {
        if (Forward)
            Forward->Refreshed();
    }
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        return AnswerYes;
    }
    void Inform(const QString& text) override { Messages << text; }
    bool EditScript(long mode, FunctionItem& item, bool isNew) override
    {
        return Editor && Editor(mode, item, isNew);
    }
    QString ChooseImportFile(const QString& title) override
    {
        ImportTitles << title;
        return ImportFile;
    }
    bool HistoryProtection() override { return Protection; }

    functions::IFunctionsView* Forward = nullptr;
    std::vector<int> Raised;
    int CopyStatus = 0;
    QStringList Questions;
    QStringList Messages;
    QStringList ImportTitles;
    bool AnswerYes = true;
    bool Protection = true;
    // The editor's work on the item; none cancels it.
    std::function<bool(long mode, FunctionItem& item, bool isNew)> Editor;
    // The file the import dialog answers; empty is cancelled.
    QString ImportFile;
};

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
