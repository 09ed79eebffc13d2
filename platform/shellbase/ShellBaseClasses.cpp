/*
 * Enters two shell classes in the class registry under their own ClassName, each with a function
 * that makes a new object and hands it the caller's parent.
 */
#include "platform/shellbase/ShellBaseClasses.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/shellbase/BaseFormLoader.h"
#include "platform/shellbase/ErrorHandler.h"

namespace shellbase {

void RegisterShellBaseClasses()
{
    auto& registry = automation::ClassRegistry::Instance();
    registry.Register(QString::fromLatin1(ErrorHandler::ClassName),
                      [](QObject* parent) { return new ErrorHandler(parent); });
    registry.Register(QString::fromLatin1(BaseFormLoader::ClassName),
                      [](QObject* parent) { return new BaseFormLoader(parent); });
}

} // namespace shellbase
