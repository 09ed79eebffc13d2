#pragma once
// The Scoring panel's messages, questions and file prompt answered as a case
// scripts them, instead of its dialogs.
#include "library/scoring/ctlScoring.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTabWidget>

namespace testsupport {

// From now on the panel's messages are noted in `told`, its questions are
// answered yes and its prompt for an output file is answered with `output`
// (a file there now is removed); the panel shows its source tab `tab`
// (scoring::sourcetab).
inline void AnswerScoring(scoring::ctlScoring& panel, QStringList& told, const QString& output, int tab)
{
    panel.InfoHook = [&told](const QString& text) { told << text; };
    panel.QuestionHook = [](const QString&) { return true; };
    QFile::remove(output);
    panel.AskOutputPathHook = [output] { return output; };
    panel.findChild<QTabWidget*>(QStringLiteral("tcMain"))->setCurrentIndex(tab);
}

} // namespace testsupport
