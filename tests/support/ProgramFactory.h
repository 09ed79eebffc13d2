#pragma once
// The shell's start-up factory with the program's own parts, as the tests
// and benchmarks that drive the real main window start it: the
// configuration, resources and classes the build installs in MRVN_BIN_DIR.
// File dialogs and message boxes are the caller's to add.
#include "platform/automation/ClassRegistry.h"
#include "platform/shellbase/AppPaths.h"
#include "platform/shellbase/FileHelper.h"
#include "platform/shellbase/RecentDocumentList.h"
#include "platform/shellbase/Resources.h"
#include "platform/shellbase/StateManager.h"
#include "shell/Hub.h"
#include "shell/MainModule.h"
#include "tests/support/FixedPathConfiguration.h"

#include <memory>

namespace testsupport {

// `paths` must outlive the shell started with the factory.
inline shell::StartupFactory ProgramFactory(shellbase::AppPaths& paths)
{
    shell::StartupFactory factory;
    factory.CreateConfiguration = [] {
        return std::make_unique<FixedPathConfiguration>(QStringLiteral(MRVN_BIN_DIR "/config/Morvane5.config.xml"));
    };
    factory.CreateHub = [] { return std::make_unique<shell::Hub>(); };
    factory.CreateResources = [] {
        return std::make_unique<shellbase::Resources>(QStringLiteral(MRVN_BIN_DIR "/config"));
    };
    factory.CreateStateManager = [] { return std::make_unique<shellbase::StateManager>(); };
    factory.CreateMruList = [] { return std::make_unique<shellbase::RecentDocumentList>(); };
    factory.CreateByName = [](const QString& name) { return automation::ClassRegistry::Instance().Create(name); };
    factory.AppPaths = &paths;
    factory.FileHelper = &shellbase::FileHelper::Instance();
    return factory;
}

} // namespace testsupport
