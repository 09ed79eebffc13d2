#pragma once
#include <QString>
#include <QStringList>

class IRun;

// The code generator: a run's current model as a program in one of the
// languages the grammars folder describes. Made by the library, constructed
// (IConstructor::Init) with the grammars folder and the run.
class ICodeGenerator {
public:
    virtual ~ICodeGenerator() = default;

    // The language names offered for a problem category, in menu order.
    virtual QStringList Languages(long category) const = 0;
    // The grammar types of a language for a category: the gate grammars of
    // logic synthesis, none for the other categories.
    virtual QStringList Types(long category, const QString& language) const = 0;
    // The current model of `run` as code: plain text (html 0) or an HTML
    // fragment (html 1); outputType 0 raw, 1 probability of class 1, 2 the
    // most likely class (classification and logistic regression). Raises
    // MrvnError when the language is unknown or the model does not fit the
    // run's function set.
    virtual QString GenerateCode(const QString& language, bool useLabels, IRun& run, int html, int outputType,
                                 const QString& grammarType) = 0;
    // The file-name extension of that code, without the dot.
    virtual QString GetFileExtension(const QString& language, IRun& run, const QString& grammarType) const = 0;
    // Binds the generator to a caller's handle; kept for the scoring and
    // deployment callers, which pass 0. Always true.
    virtual bool Attach(long& handle) = 0;
};
