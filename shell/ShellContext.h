#pragma once
#include <QString>
#include <functional>
#include <memory>

class IAppPaths;
class IConfiguration;
class IErrorHandlerSetup;
class IFileHelper;
class IHub;
class IMRUList;
class IResources;
class IStateManager;

namespace shellbase {
class LogWriter;
} // namespace shellbase

namespace shell {

class DefaultPrompt;
class FileDialogs;
class MsgBoxHelper;
class PipelineModule;
class UserSettings;

// The shell's process-wide services, made once by start-up (or by a test) and
// handed to the main window and the run windows. Nothing here is owned: the
// maker keeps the objects alive for the whole run.
struct ShellContext {
    IConfiguration* Configuration = nullptr;
    IResources* Resources = nullptr;
    IStateManager* StateManager = nullptr;
    IErrorHandlerSetup* ErrorHandler = nullptr;
    IHub* Hub = nullptr;
    IFileHelper* FileHelper = nullptr;
    IAppPaths* AppPaths = nullptr;
    // The recent-documents list; made while the command bars are built.
    IMRUList* MruList = nullptr;
    std::function<std::unique_ptr<IMRUList>()> CreateMruList;

    QString AppTitle;
    PipelineModule* Pipeline = nullptr;
    shellbase::LogWriter* Logger = nullptr;
    MsgBoxHelper* MessageBoxes = nullptr;
    DefaultPrompt* Prompt = nullptr;
    FileDialogs* Dialogs = nullptr;
    UserSettings* Settings = nullptr;

    void Log(const QString& source, const QString& message) const;
};

} // namespace shell
