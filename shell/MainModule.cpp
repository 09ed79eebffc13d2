/*
 * Builds the shell's services from a factory, step by step, and brings up the main window. The
 * constructor prepares what must work before any configuration exists: the log, the message boxes
 * and the file dialogs. Main then makes the services and puts raw pointers to them in the shared
 * context, from which later steps and the window take them, so the order of steps matters. Once
 * the configuration is loaded, Step contains the failure of a numbered step, and the work goes on
 * with what there is. The destructor takes the window down while the services still exist.
 */
#include "shell/MainModule.h"

#include "interfaces/IAppPaths.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/IErrorHandlerSetup.h"
#include "interfaces/IFileHelper.h"
#include "interfaces/IHub.h"
#include "interfaces/IMRUList.h"
#include "interfaces/IResources.h"
#include "interfaces/IStateManager.h"
#include "interfaces/MrvnError.h"
#include "platform/shellbase/AppPaths.h"
#include "platform/shellbase/LogWriter.h"
#include "platform/shellbase/SettingsStore.h"
#include "shell/DefaultPrompt.h"
#include "shell/FileDialogs.h"
#include "shell/InterfaceHelpers.h"
#include "shell/MainForm.h"
#include "shell/MsgBoxHelper.h"
#include "shell/PipelineModule.h"
#include "shell/ShellFolders.h"
#include "shell/UserSettings.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <malloc.h>

namespace shell {

// AppPaths and FileHelper stay the property of whoever filled the factory: they are kept as plain
// pointers and must outlive this module.
MainModule::MainModule(StartupFactory factory)
    : m_factory(std::move(factory))
    , m_logger(std::make_unique<shellbase::LogWriter>(
          shellbase::LogWriter::Identity{QStringLiteral("Morvane5"), QStringLiteral("Log1.log")}))
{
    // Everything is logged until the configuration says otherwise.
    m_logger->SetEnabled(true);
    m_logger->SetAppPaths(m_factory.AppPaths);
    m_context.Logger = m_logger.get();
    m_context.AppPaths = m_factory.AppPaths;
    m_context.FileHelper = m_factory.FileHelper;
    m_context.CreateMruList = m_factory.CreateMruList;
    m_messageBoxes = std::make_unique<MsgBoxHelper>();
    // An empty presenter must not be set: it would replace the Qt box that MsgBoxHelper installs
    // itself, and calling an empty function throws.
    if (m_factory.MessagePresenter)
        m_messageBoxes->SetPresenter(m_factory.MessagePresenter);
    m_context.MessageBoxes = m_messageBoxes.get();
    m_dialogs = m_factory.CreateDialogs ? m_factory.CreateDialogs() : std::make_unique<QtFileDialogs>();
    m_context.Dialogs = m_dialogs.get();
}

// The members are destroyed after this body, so deleting the window here, by hand, makes it go
// while the hub, the settings and the other services it may use are still there.
MainModule::~MainModule()
{
    // The panels hidden while the window is taken down still send their
    // events; a window half destroyed must not receive them.
    if (m_window && m_hub) {
        try {
            m_hub->Unsubscribe(m_window);
        } catch (const MrvnError&) {
            // The window never subscribed (start-up stopped before).
        }
    }
    delete m_window;
    // A splash that step 18 already deleted has cleared this QPointer, and deleting null does
    // nothing.
    delete m_splash;
    // What the window left to the settings' writer is in the files when
    // the program is.
    shellbase::SettingsStore::WaitForWrites();
}

// Runs one start-up step and turns a MrvnError or standard exception into a log entry and a number
// in m_skipped. Nothing is undone: what the body did before it threw stays. A body that returns
// early counts as done, so some steps throw on purpose to have a missing service recorded.
bool MainModule::Step(int number, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const MrvnError& e) {
        m_context.Log(QStringLiteral("Main"),
                      QStringLiteral("Step %1 skipped: %2 - %3")
                          .arg(number)
                          .arg(QString::fromStdString(e.Source()), QString::fromStdString(e.Description())));
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("Main"),
                      QStringLiteral("Step %1 skipped: %2").arg(number).arg(QString::fromUtf8(e.what())));
    }
    m_skipped.push_back(number);
    return false;
}

// Takes the first argument that is no option, and the joined arguments only when the first names
// no file and the joined text does. For "/data/My" and "Runs/a.x" it tests "/data/My" and then
// "/data/My Runs/a.x". If neither exists, the first is still returned, so the caller gets a path
// either way.
QString MainModule::CommandLinePath(const QStringList& arguments, const std::function<bool(const QString&)>& exists)
{
    QStringList parts;
    for (const QString& argument : arguments)
        if (!argument.startsWith(QLatin1Char('-')))
            parts << argument;
    if (parts.isEmpty())
        return QString();
    auto unquote = [](QString text) {
        text = text.trimmed();
        // A lone quote mark both starts and ends the text; the size test keeps it from being cut.
        if (text.size() >= 2
            && ((text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
                || (text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))))
            text = text.mid(1, text.size() - 2);
        return text;
    };
    const QString first = unquote(parts.front());
    if (parts.size() > 1 && exists && !exists(first)) {
        // Quotes are removed after joining because the opening and closing mark may sit in
        // different arguments.
        const QString joined = unquote(parts.join(QLatin1Char(' ')));
        if (exists(joined))
            return joined;
    }
    return first;
}

QString MainModule::MissingDisplayMessage(const std::function<QString(const char*)>& environment,
                                          const QStringList& arguments)
{
    if (!environment("QT_QPA_PLATFORM").isEmpty())
        return QString();
    for (const QString& argument : arguments)
        if (argument == QLatin1String("-platform") || argument.startsWith(QLatin1String("-platform=")))
            return QString();
    if (!environment("DISPLAY").isEmpty() || !environment("WAYLAND_DISPLAY").isEmpty())
        return QString();
    return QStringLiteral("Morvane5 needs a desktop session to show its window, and none was found\n"
                          "(the DISPLAY and WAYLAND_DISPLAY variables are empty).\n"
                          "Start it from a terminal inside your desktop, or without a desktop under a\n"
                          "virtual display: xvfb-run -a build/bin/Morvane5 (Debian package xvfb).");
}

// Must run after the configuration is loaded, since it reads the LogPath setting. A folder that
// cannot be made is reported on stderr, and the rest are still tried.
void MainModule::CreateDataFolders()
{
    // On a fresh machine none of the program's own folders exist yet; logs
    // and the error log are written only into folders that do.
    QStringList folders = {shellbase::AppPaths::LocalDataFolder()};
    if (m_factory.AppPaths)
        folders << m_factory.AppPaths->LogPath();
    const QString configured = m_configuration->AppSettings().Value(QStringLiteral("LogPath"));
    const QString upper = configured.toUpper();
    // APPPATH and LOCALPATH are keywords in any case of letters, not folders. Other values are
    // read as a file path whose folder is wanted: "/var/log/m/run.log" gives "/var/log/m", and
    // "/var/log/m" without a closing slash gives "/var/log".
    if (!configured.isEmpty() && upper != QLatin1String("APPPATH") && upper != QLatin1String("LOCALPATH"))
        folders << QFileInfo(configured).absolutePath();
    for (const QString& folder : folders)
        if (!shellbase::AppPaths::CreateFolder(folder))
            std::fprintf(stderr, "Morvane5: the folder %s could not be created\n", qPrintable(folder));
}

namespace {

// Blocks of this size and more come straight from the system and go straight
// back to it when freed. Left to itself the allocator raises that bound to
// the largest block freed so far (up to 32 MB): a closed run's columns of a
// million records then sit in the heaps of the threads that made them, in
// pieces it cannot hand back, and the process keeps them after the run's
// window has closed.
constexpr int kOwnMappingBytes = 1 << 20;

void KeepLargeBlocksInOwnMappings()
{
    // Setting the bound by hand also stops glibc from moving it, so it stays at 1 << 20 =
    // 1,048,576 bytes.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

} // namespace

// Returns 1 when no configuration can be made, 2 when it cannot be loaded, and otherwise 0, even
// if steps were skipped; SkippedSteps lists those.
int MainModule::Main(const QStringList& arguments)
{
    KeepLargeBlocksInOwnMappings();
    // 1. Log everything until the configuration says otherwise.
    // 2-3. The configuration is the only step whose failure ends the program.
    try {
        // A missing maker and an empty result are thrown here so that both end in the catch below,
        // with one message and code 1.
        if (!m_factory.CreateConfiguration)
            throw MrvnError(429, "Main", "No configuration class");
        m_configuration = m_factory.CreateConfiguration();
        if (!m_configuration)
            throw MrvnError(429, "Main", "The configuration could not be created");
    } catch (const MrvnError& e) {
        m_messageBoxes->ShowMessage(QStringLiteral("Invalid configuration: ") + QString::fromStdString(e.Source())
                                        + QStringLiteral(" - ") + QString::fromStdString(e.Description()),
                                    MsgBoxHelper::Critical, QString());
        return 1;
    }
    try {
        m_configuration->Load(QString());
    } catch (const MrvnError& e) {
        m_messageBoxes->ShowMessage(QStringLiteral("Invalid configuration: ") + QString::fromStdString(e.Source())
                                        + QStringLiteral(" - ") + QString::fromStdString(e.Description()),
                                    MsgBoxHelper::Critical, QString());
        return 2;
    }
    m_context.Configuration = m_configuration.get();
    m_logger->SetConfiguration(m_configuration.get());
    CreateDataFolders();
    if (m_factory.RemoveStaleFiles) {
        // Left-over files are no reason to stop: a failure is logged, and as this is no numbered
        // step it does not appear in m_skipped.
        try {
            m_factory.RemoveStaleFiles();
        } catch (const std::exception& e) {
            m_context.Log(QStringLiteral("Main"),
                          QStringLiteral("Stale working copies not removed: ") + QString::fromLocal8Bit(e.what()));
        }
    }

    // 4. The hub.
    Step(4, [&] {
        // Without a maker the hub stays null and the step still counts as done; step 11 is where
        // its absence is recorded.
        if (m_factory.CreateHub)
            m_hub = m_factory.CreateHub();
        m_context.Hub = m_hub.get();
        m_messageBoxes->SetHub(m_hub.get());
    });
    // 5. The application title names the user settings.
    Step(5, [&] {
        m_context.AppTitle = m_configuration->AppSettings().Item(QStringLiteral("App.Title"));
        m_context.Log(QStringLiteral("Main"), QStringLiteral("App.Title set to: ") + m_context.AppTitle);
    });
    // Made outside a step because the prompt below dereferences it. If step 5 failed to set a
    // title, the version title names the settings.
    m_settings = std::make_unique<UserSettings>(m_context.AppTitle.isEmpty() ? MsgBoxHelper::VersionTitle()
                                                                             : m_context.AppTitle);
    m_context.Settings = m_settings.get();
    // 6. The splash form, when one is configured and its loader exists.
    Step(6, [&] {
        m_splash = InterfaceHelpers::LoadConfiguredForm(m_configuration.get(), QStringLiteral("SplashForm.Class"),
                                                        nullptr, true, QStringLiteral("Ostrand.BaseFormLoader"));
        m_splashShown = !m_splash.isNull();
        QCoreApplication::processEvents();
    });
    // 7. Resources.
    Step(7, [&] {
        if (!m_factory.CreateResources)
            throw MrvnError(429, "Main", "No resources class");
        m_resources = m_factory.CreateResources();
        const QString language = m_configuration->AppSettings().Item(QStringLiteral("Resources.Language"));
        m_resources->Init(language);
        // Handed to the context only after Init: if that throws, the context is not given
        // half-prepared resources.
        m_context.Resources = m_resources.get();
        m_context.Log(QStringLiteral("Main"), QStringLiteral("Resources initialized with : ") + language);
    });
    // Made after step 7 because it takes the resources pointer as it stands now.
    m_prompt = std::make_unique<DefaultPrompt>(*m_messageBoxes, m_context.Resources, m_settings->AppName());
    m_context.Prompt = m_prompt.get();
    // 8. State manager.
    Step(8, [&] {
        if (!m_factory.CreateStateManager)
            throw MrvnError(429, "Main", "No state manager class");
        m_stateManager = m_factory.CreateStateManager();
        m_stateManager->Init(m_configuration.get());
        m_context.StateManager = m_stateManager.get();
        m_context.Log(QStringLiteral("Main"), QStringLiteral("StateManager initialized."));
    });
    // 9. Error handler named by the configuration, set up in a fixed order.
    Step(9, [&] {
        const QString className = m_configuration->AppSettings().Item(QStringLiteral("App.ErrorHandler"));
        if (className.isEmpty())
            return;
        QObject* object = m_factory.CreateByName ? m_factory.CreateByName(className) : nullptr;
        m_context.Log(QStringLiteral("Main"), QStringLiteral("ErrorHandler initialized with: ") + className);
        auto* handler = dynamic_cast<IErrorHandlerSetup*>(object);
        // Reached for an unknown class as well as for an object of the wrong kind; nothing owns
        // the object yet, so it is deleted here.
        if (!handler) {
            delete object;
            return;
        }
        m_errorHandlerObject.reset(object);
        const QString appPath = m_factory.AppPaths ? m_factory.AppPaths->AppPath() : QString();
        const QString logPath = m_factory.AppPaths ? m_factory.AppPaths->LogPath() : QString();
        // The parts are joined without a separator, so the paths must bring their own: "/opt/app/"
        // and "en" give "/opt/app/en.errors.xml".
        handler->SetErrorListPath(appPath + m_configuration->AppSettings().Item(QStringLiteral("ErrorHandler.Language"))
                                  + QStringLiteral(".errors.xml"));
        handler->SetMessageTitle(m_context.AppTitle);
        handler->SetLogPath(logPath + QStringLiteral("ErrorLog.txt"));
        m_context.ErrorHandler = handler;
        m_context.Log(QStringLiteral("Main"),
                      QStringLiteral("ErrorHandler ErrorListPath: ") + handler->ErrorListPath());
        m_context.Log(QStringLiteral("Main"), QStringLiteral("ErrorHandler MessageTitle: ") + handler->MessageTitle());
        m_context.Log(QStringLiteral("Main"), QStringLiteral("ErrorHandler LogPath: ") + handler->LogPath());
    });

    // Filled only after steps 4 to 9, because the pointers are copied: a service set in the
    // context later would not reach the pipeline.
    PipelineServices services;
    services.Hub = m_context.Hub;
    services.Configuration = m_context.Configuration;
    services.Resources = m_context.Resources;
    services.StateManager = m_context.StateManager;
    services.ErrorHandler = m_context.ErrorHandler;
    services.Log = [this](const QString& source, const QString& message) { m_context.Log(source, message); };
    m_pipeline = std::make_unique<PipelineModule>(services);
    m_context.Pipeline = m_pipeline.get();

    // 10. The main window and its load.
    Step(10, [&] {
        m_window = new MainForm(m_context);
        // Set before Load so that a message box raised while loading has its parent. If Load
        // throws, the window still exists, and the later steps go on with it.
        m_messageBoxes->SetParentWindow(m_window);
        m_window->Load();
        m_context.Log(QStringLiteral("Main"), QStringLiteral("Loaded MainForm"));
    });
    // 11-13. Subscribed, registered, default state.
    Step(11, [&] {
        if (!m_hub || !m_window)
            throw MrvnError(91, "Main", "Object variable not set");
        m_hub->Subscribe(m_window);
    });
    Step(12, [&] {
        if (!m_stateManager || !m_window)
            throw MrvnError(91, "Main", "Object variable not set");
        // Registered before step 13, so that the window is known when the default state is
        // applied.
        m_stateManager->Register(m_window);
    });
    Step(13, [&] {
        if (!m_stateManager)
            throw MrvnError(91, "Main", "Object variable not set");
        m_stateManager->ApplyState(QStringLiteral("Default"));
        m_context.Log(QStringLiteral("Main"), QStringLiteral("Applied state Default"));
    });
    // 14-16. Caption, then show.
    Step(14, [&] {
        if (m_window)
            m_window->SetCaption(m_configuration->AppSettings().Item(QStringLiteral("MainForm.Caption")));
    });
    Step(15, [&] {
        if (!m_window)
            return;
        const QString dataPath = m_factory.AppPaths ? m_factory.AppPaths->DataPath() : QString();
        m_context.Log(QStringLiteral("Main"),
                      QStringLiteral("BaseParent.Icon: ") + dataPath
                          + m_configuration->AppSettings().Value(QStringLiteral("MainForm.Icon")));
        m_context.Log(QStringLiteral("Main"), QStringLiteral("BaseParent.Caption: ") + m_window->windowTitle());
        m_context.Log(QStringLiteral("Main"),
                      QStringLiteral("BaseParent.Width: ") + QString::number(m_window->width()));
        m_context.Log(QStringLiteral("Main"),
                      QStringLiteral("BaseParent.Height: ") + QString::number(m_window->height()));
        m_context.Log(QStringLiteral("Main"), QStringLiteral("Show BaseParent"));
    });
    Step(16, [&] {
        QCoreApplication::processEvents();
        if (m_window)
            m_window->show();
    });
    // 17. A run file named on the command line.
    Step(17, [&] {
        // The factory's file helper decides what exists when there is one, which lets tests answer
        // without real files.
        auto exists = [this](const QString& path) {
            return m_factory.FileHelper ? m_factory.FileHelper->FileExists(path) : QFileInfo(path).isFile();
        };
        const QString path = CommandLinePath(arguments, exists);
        if (!path.isEmpty() && m_window)
            m_window->OpenCommandLineFile(ShellFolders::GetLongFileName(path));
    });
    // 18. The splash goes.
    Step(18, [&] {
        if (m_splash) {
            m_splash->close();
            // Deleting clears the QPointer, so the destructor does not delete the splash again.
            delete m_splash;
        }
    });
    return 0;
}

} // namespace shell
