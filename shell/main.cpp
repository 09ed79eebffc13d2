#include "interfaces/IErrorHandler.h"
#include "interfaces/IErrorHandlerSetup.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/shellbase/AppPaths.h"
#include "platform/shellbase/ConfigurationSettings.h"
#include "platform/shellbase/FileHelper.h"
#include "platform/shellbase/RecentDocumentList.h"
#include "platform/shellbase/Resources.h"
#include "platform/shellbase/ShellBaseClasses.h"
#include "platform/shellbase/StateManager.h"
#include "shell/FileDialogs.h"
#include "shell/GuardedApplication.h"
#include "shell/Hub.h"
#include "shell/MainForm.h"
#include "shell/MainModule.h"
#include "shell/SnapshotRequests.h"

#include <QApplication>
#include <QLibrary>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Without a display Qt would abort with a message about reinstalling;
    // say plainly what is missing instead.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString noDisplay = shell::MainModule::MissingDisplayMessage(
        [](const char* name) { return qEnvironmentVariable(name); }, arguments);
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(noDisplay));
        return 1;
    }

    shell::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvane 5.0"));
    QApplication::setOrganizationName(QStringLiteral("Morvane"));

    shellbase::RegisterShellBaseClasses();
    // The control library registers its document, pane and dialog classes by
    // name when it is loaded. Without it the shell still runs, with nothing
    // to open runs into.
    QLibrary control(QApplication::applicationDirPath() + QStringLiteral("/libMrvn5Control.so"));
    control.setLoadHints(QLibrary::ExportExternalSymbolsHint);
    if (!control.load())
        std::fprintf(stderr, "Morvane5: the control library was not loaded: %s\n", qPrintable(control.errorString()));

    shell::StartupFactory factory;
    factory.CreateConfiguration = [] { return std::make_unique<shellbase::ConfigurationSettings>(); };
    factory.CreateHub = [] { return std::make_unique<shell::Hub>(); };
    factory.CreateResources = [] { return std::make_unique<shellbase::Resources>(); };
    factory.CreateStateManager = [] { return std::make_unique<shellbase::StateManager>(); };
    factory.CreateMruList = [] { return std::make_unique<shellbase::RecentDocumentList>(); };
    factory.CreateByName = [](const QString& name) { return automation::ClassRegistry::Instance().Create(name); };
    factory.AppPaths = &shellbase::AppPaths::Instance();
    factory.FileHelper = &shellbase::FileHelper::Instance();
    factory.CreateDialogs = [] { return std::make_unique<shell::QtFileDialogs>(); };
    using RemoveStaleFiles = void (*)();
    if (auto remove = reinterpret_cast<RemoveStaleFiles>(control.resolve("Mrvn5Control_RemoveStaleFiles")))
        factory.RemoveStaleFiles = remove;

    shell::MainModule module(std::move(factory));
    // A failure that reaches the event loop is shown by the error handler,
    // once start-up has made it, and the program goes on.
    app.SetReporter([&module](const std::exception& error) {
        if (auto* handler = dynamic_cast<IErrorHandler*>(module.Context().ErrorHandler)) {
            bool keep = false;
            handler->HandleError(error, QStringLiteral("Application_Notify"), 0, keep);
        }
    });
    // Not past the module's end.
    struct ForgetReporter {
        shell::GuardedApplication& App;
        ~ForgetReporter() { App.SetReporter({}); }
    } forgetReporter{app};
    const int code = module.Main(QApplication::arguments().mid(1));
    if (code != 0)
        return code;
    shell::SnapshotRequests::StartFromEnvironment(module.Window());
    return app.exec();
}
