/*
 * Supplies the output-type choices for a combo box and turns a run's current model into JavaScript
 * text. Each generation sets up its own CodeGenerator with the run and the grammars folder, then
 * asks it for code. That folder is the application's default unless an override, shared by the
 * whole process, is set.
 */
#include "library/model/ScoringHelpers.h"

#include "interfaces/IEventArgs.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/FileHelpers.h"
#include "interfaces/IAppPaths.h"
#include "platform/codegen/CodeGenerator.h"

#include <QComboBox>

namespace model {
namespace ScoringHelpers {

namespace {
QString& FolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QStringList OutputTypeCaptions()
{
    // A caption's position is its output-type code, so the order must match the outputtype
    // constants: index 2 is kMostLikelyClass.
    return {QStringLiteral("Raw"), QStringLiteral("Probability[1]"), QStringLiteral("Most Likely Class")};
}

void FillOutputTypeList(QComboBox& list)
{
    list.clear();
    const QStringList captions = OutputTypeCaptions();
    for (int code = 0; code < captions.size(); ++code)
        list.addItem(captions[code], code);
    if (list.currentIndex() < 0)
        list.setCurrentIndex(0);
}

QString GrammarsFolder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    // The data folder ends with a separator.
    return foundation::FileHelpers::GetAppPaths().DataPath() + QStringLiteral("grammars");
}

void SetGrammarsFolder(const QString& folder) { FolderOverride() = folder; }

QString GenerateJavaScriptModel(const std::shared_ptr<IRun>& run, int outputType)
{
    if (!run)
        return QString();
    codegen::CodeGenerator generator;
    QVariantList arguments{ObjectToVariant<IRun>(run), GrammarsFolder()};
    // A failed Init and a null run both give empty text, so the caller cannot tell them apart.
    if (!generator.Init(arguments))
        return QString();
    long handle = 0;
    generator.Attach(handle);
    const QString grammar =
        run->ProblemCategory() == categories::kLogicSynthesis ? QStringLiteral("All Gates") : QString();
    return generator.GenerateCode(QStringLiteral("Javascript"), false, *run, 0, outputType, grammar);
}

} // namespace ScoringHelpers
} // namespace model
