#pragma once
#include "shell/ShellContext.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

// The interfaces and shell services named here come declared with
// ShellContext.h.
class QObject;

namespace shell {

class MainForm;

// How start-up makes the shell's services. The program fills it with the
// real classes; tests put doubles in to watch the order and make steps fail.
struct StartupFactory {
    std::function<std::unique_ptr<IConfiguration>()> CreateConfiguration;
    std::function<std::unique_ptr<IHub>()> CreateHub;
    std::function<std::unique_ptr<IResources>()> CreateResources;
    std::function<std::unique_ptr<IStateManager>()> CreateStateManager;
    std::function<std::unique_ptr<IMRUList>()> CreateMruList;
    // Objects named by the configuration (error handler, splash loader);
    // nullptr when the class is unknown.
    std::function<QObject*(const QString& className)> CreateByName;
    IAppPaths* AppPaths = nullptr;
    IFileHelper* FileHelper = nullptr;
    std::function<std::unique_ptr<FileDialogs>()> CreateDialogs;
    // Replaces the message boxes (tests answer them headless); may be empty.
    std::function<long(const QString&, long, const QString&)> MessagePresenter;
    // Removes what crashed or killed sessions left behind (their working
    // copies of runs); called once at start-up, before any run opens. May be
    // empty.
    std::function<void()> RemoveStaleFiles;
};

// The program's start-up: makes the configuration, the hub, the splash, the
// resources, the state manager and the error handler in that order, loads
// and shows the main window and opens a file named on the command line.
// After the configuration is read, a step that fails is skipped and start-up
// goes on.
class MainModule final {
public:
    explicit MainModule(StartupFactory factory);
    ~MainModule();
    MainModule(const MainModule&) = delete;
    MainModule& operator=(const MainModule&) = delete;

    // 0 when the main window is up and the event loop should run; otherwise
    // the program ends with that code (no or an unreadable configuration).
    int Main(const QStringList& arguments);

    // The file the command line names: the first argument, with quotes
    // around it removed; the arguments joined by spaces when they are the
    // parts of one path that was not quoted. Empty when none.
    static QString CommandLinePath(const QStringList& arguments, const std::function<bool(const QString&)>& exists);
    // Why the program cannot show its window, in plain words, before Qt is
    // asked to: no platform chosen (QT_QPA_PLATFORM, -platform) and neither
    // an X11 nor a Wayland display in the environment. Empty when a window
    // can be shown. environment answers the value of a variable.
    static QString MissingDisplayMessage(const std::function<QString(const char*)>& environment,
                                         const QStringList& arguments);

    ShellContext& Context() { return m_context; }
    MainForm* Window() const { return m_window; }
    bool SplashShown() const { return m_splashShown; }
    // The steps that failed and were skipped, by number.
    const std::vector<int>& SkippedSteps() const { return m_skipped; }

private:
    // Makes the program's data and log folders when they are missing.
    void CreateDataFolders();
    bool Step(int number, const std::function<void()>& body);

    StartupFactory m_factory;
    ShellContext m_context;
    std::unique_ptr<shellbase::LogWriter> m_logger;
    std::unique_ptr<IConfiguration> m_configuration;
    std::unique_ptr<IHub> m_hub;
    std::unique_ptr<IResources> m_resources;
    std::unique_ptr<IStateManager> m_stateManager;
    std::unique_ptr<QObject> m_errorHandlerObject;
    std::unique_ptr<UserSettings> m_settings;
    std::unique_ptr<PipelineModule> m_pipeline;
    std::unique_ptr<MsgBoxHelper> m_messageBoxes;
    std::unique_ptr<DefaultPrompt> m_prompt;
    std::unique_ptr<FileDialogs> m_dialogs;
    MainForm* m_window = nullptr;
    QPointer<QWidget> m_splash;
    bool m_splashShown = false;
    std::vector<int> m_skipped;
};

} // namespace shell
