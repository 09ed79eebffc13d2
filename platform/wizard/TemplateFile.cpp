/*
 * Turns a problem category into the path of a template database, in a folder picked once at
 * construction; a class registry entry lets the object be created by name.
 */
#include "platform/wizard/TemplateFile.h"

#include "platform/automation/ClassRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace wizard {

TemplateFile::TemplateFile(QObject* parent) : QObject(parent), m_folder(DefaultFolder()) {}

QString TemplateFile::FileName(int problemCategory)
{
    switch (problemCategory) {
    case 1: return QStringLiteral("CL_1_3.db");
    case 2: return QStringLiteral("TS_1_5.db");
    case 3: return QStringLiteral("LS_1_3.db");
    default:
        // Function finding, logistic regression and anything unknown.
        return QStringLiteral("FF_1_3.db");
    }
}

// Only composes the path: category 2 in folder /opt/app/templates gives
// /opt/app/templates/TS_1_5.db, whether or not that file exists.
QString TemplateFile::GetTemplatePath(int /*terminalCount*/, int problemCategory) const
{
    return QDir(m_folder).filePath(FileName(problemCategory));
}

QString TemplateFile::DefaultFolder()
{
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/templates");
    if (QFileInfo(besideProgram).isDir())
        return besideProgram;
    // Consulted only when no templates folder lies beside the program; its own templates subfolder
    // is not checked for existence.
    const QString binDir = qEnvironmentVariable("MRVN_BIN_DIR");
    if (!binDir.isEmpty())
        return QDir(binDir).filePath(QStringLiteral("templates"));
    return besideProgram;
}

namespace {
// The initializer runs for its side effect during static initialization; the lambda defers
// construction, since DefaultFolder needs the QCoreApplication to exist.
const bool registered = [] {
    automation::ClassRegistry::Instance().Register(QStringLiteral("MRVN5RunWizard.TemplateFile"),
                                                   [](QObject* parent) { return new TemplateFile(parent); });
    return true;
}();
} // namespace

} // namespace wizard
