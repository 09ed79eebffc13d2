#pragma once
// A model's outputs on the first training records as two roads of generated
// code give them: the Model panel's JavaScript and the Scoring panel's
// script, each run by the script engine.
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "library/model/ScoringHelpers.h"
#include "interfaces/IEventArgs.h"
#include "platform/codegen/CodeGenerator.h"
#include "platform/script/ScriptEngine.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace deploytest {

// gepModel of a generated JavaScript text on the first `records` records of
// `data`; empty with the engine's words in `error` when it fails.
inline std::vector<double> RunGeneratedJavaScript(const QString& code, IDataSet& data, int records, QString& error)
{
    script::ScriptEngine engine;
    QString text = code;
    text.remove(QStringLiteral("var terminals = new Array();"));
    const script::ScriptResult declared = engine.AddCode(text);
    if (!declared.Ok) {
        error = declared.Error;
        return {};
    }
    std::vector<double> outputs;
    for (int r = 0; r < records; ++r) {
        QStringList inputs;
        for (int c = 0; c < data.TerminalCount(); ++c)
            inputs << QString::number(data.GetItem(c, r), 'g', 17);
        const script::ScriptResult v =
            engine.Evaluate(QStringLiteral("gepModel([%1])").arg(inputs.join(QLatin1Char(','))));
        if (!v.Ok || !v.IsNumber) {
            error = v.Error;
            return {};
        }
        outputs.push_back(v.Number);
    }
    return outputs;
}

// The two code roads of the run's current model for `outputType`, into
// paths["model panel code"] and paths["scoring"] (their failures in errors).
inline void GeneratedCodePaths(const std::shared_ptr<IRun>& run, IDataSet& training, int outputType, int records,
                               std::map<std::string, std::vector<double>>& paths,
                               std::map<std::string, QString>& errors)
{
    codegen::CodeGenerator generator;
    QVariantList arguments{ObjectToVariant<IRun>(run), model::ScoringHelpers::GrammarsFolder()};
    ASSERT_TRUE(generator.Init(arguments));
    const QString code = generator.GenerateCode(QStringLiteral("Javascript"), true, *run, 0, outputType, QString());
    paths["model panel code"] = RunGeneratedJavaScript(code, training, records, errors["model panel code"]);
    paths["scoring"] = RunGeneratedJavaScript(model::ScoringHelpers::GenerateJavaScriptModel(run, outputType),
                                              training, records, errors["scoring"]);
}

} // namespace deploytest
