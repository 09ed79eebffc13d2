#pragma once
#include <map>
#include <memory>
#include <string>

#include "interfaces/ICodeGenerator.h"
#include "interfaces/IConstructor.h"
#include "platform/codegen/Generator.h"
#include "platform/codegen/Grammar.h"

class IModel;

namespace codegen {

// The generator of the library: reads every ".grammar" file of its folder
// and writes the current model of a run in those languages.
class CodeGenerator final : public ICodeGenerator, public IConstructor {
public:
    CodeGenerator() = default;
    // Reads the grammars of `folder`; Ready() tells whether any was read.
    explicit CodeGenerator(const QString& folder);

    // IConstructor: element 0 the run, element 1 the grammars folder.
    bool Init(QVariantList& arguments) override;
    bool Ready() const { return !m_grammars.empty(); }
    // Grammar files that could not be read, with their reasons.
    const QStringList& Problems() const { return m_problems; }

    QStringList Languages(long category) const override;
    QStringList Types(long category, const QString& language) const override;
    QString GenerateCode(const QString& language, bool useLabels, IRun& run, int html, int outputType,
                         const QString& grammarType) override;
    QString GetFileExtension(const QString& language, IRun& run, const QString& grammarType) const override;
    bool Attach(long& handle) override;
    // The extension of a language's files, without the dot; empty when the
    // language is unknown. The same for every model and grammar type.
    QString Extension(const QString& language) const;

    // The model source of a run's current model (labels of the training set,
    // threshold and logistic fit of the model).
    static ModelSource SourceOf(IRun& run, const IModel& model);
    const Grammar* Find(const QString& language) const;

private:
    void LoadFolder(const QString& folder);

    std::vector<Grammar> m_grammars; // in menu order
    QStringList m_problems;
};

} // namespace codegen
