#include "library/document/runfile/RunLoadHelper.h"
#include "library/foundation/RunHelpersLib.h"

#include "interfaces/IFeedback.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunDatabase.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "interfaces/IAppPaths.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "library/document/pages/RunHTMLPage.h"
#include "library/document/runfile/RunParameterUpgrade.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/history/HistoryEngine.h"
#include "library/runner/ModelTestingHelper.h"
#include "library/settings/SettingsPresenter.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/runfile/RunFileProbe.h"
#include "platform/core/ModelsExt5Reader.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/oldruns/JetReader.h"
#include "platform/oldruns/RunConverter.h"
#include "platform/oldruns/RunFileUpgrade.h"
#include "platform/wizard/FunctionCatalogue.h"
#include "platform/wizard/TemplateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <exception>
#include <new>
#include <utility>

namespace document {
namespace {

RunLoadHelper::Upgrader& InstalledUpgrader()
{
    static RunLoadHelper::Upgrader upgrader;
    return upgrader;
}

QStringList*& HeldLog();

void Log(const QString& message)
{
    if (QStringList* held = HeldLog())
        held->append(message);
    else
        foundation::Logger::Log(QStringLiteral("CreateRun"), message);
}

// Why the last opening failed beyond its number, and what it told the user.
QString& LastDetail()
{
    static QString detail;
    return detail;
}

// The version text the last opening found in the file; empty when it found
// none.
QString& LastVersion()
{
    static QString version;
    return version;
}

QStringList& LastNotices()
{
    static QStringList notices;
    return notices;
}

QString& ConversionTemplateOverride()
{
    static QString path;
    return path;
}

constexpr const char* kStepMessage = "Upgrading file step ";
constexpr long kUpgradeSteps = 7;
constexpr long kTrainingSet = 1;
constexpr long kTestingSet = 2;
constexpr long kLogisticRegression = 4;

// Temporary files of one opening, removed whatever happens.
struct TempFiles {
    QStringList Paths;
    ~TempFiles()
    {
        for (const QString& path : Paths)
            QFile::remove(path);
    }
};

// A data file of the program: in the data folder of the application paths,
// else in the folder of the default runs.
QString DataFile(const QString& folder, const QString& name)
{
    const QString inData = QDir(foundation::FileHelpers::GetAppPaths().FolderPath(folder)).filePath(name);
    if (QFileInfo(inData).isFile())
        return inData;
    return QDir(wizard::TemplateFile::DefaultFolder())
        .filePath(QStringLiteral("../") + folder + QLatin1Char('/') + name);
}

QString ConversionTemplatePath()
{
    return ConversionTemplateOverride().isEmpty()
               ? DataFile(QStringLiteral("templates"), QStringLiteral("ConversionTemplate.db"))
               : ConversionTemplateOverride();
}

// Copies source to a new private file in the temporary folder; a folder
// too full for it is named.
QString PrivateCopy(const QString& source, TempFiles& temps)
{
    const QString copy = core::RunFiles::NewWorkingCopyPath();
    temps.Paths << copy;
    core::RunFiles::MakeWorkingCopy(source, copy);
    return copy;
}

// The built-in functions of the catalogue by index, for the names and
// symbols of a converted run's functions.
oldruns::NativeFunctionLookup NativeFunctions()
{
    const QString catalogue = DataFile(QStringLiteral("grammars"), QStringLiteral("templates.xml"));
    if (!QFileInfo(catalogue).isFile())
        return {};
    try {
        auto loaded = std::make_shared<wizard::FunctionCatalogue>(
            wizard::FunctionCatalogue::Load(catalogue, QStringLiteral("FFnatives")));
        return [loaded](long index, std::string& name, std::string& symbol) {
            const auto fn = loaded->Find(QString::number(index));
            if (!fn || fn->Index != index)
                return false;
            name = fn->Name.toStdString();
            symbol = fn->Symbol.toStdString();
            return true;
        };
    } catch (const std::exception&) {
        return {};
    }
}

// Converts the old run database at path into a new run file of version 4.0
// in the temporary folder; the user's file is only copied. Raises
// kConversionFailed with the reason.
QString ConvertOldDatabase(const QString& path, TempFiles& temps)
{
    const QString copy = PrivateCopy(path, temps);
    const QString templatePath = ConversionTemplatePath();
    if (!QFileInfo(templatePath).isFile())
        throw MrvnError(RunLoadHelper::kConversionFailed, "RunLoadHelper::LoadRun",
                        "The conversion template " + templatePath.toStdString() + " is missing.");
    const QString converted = PrivateCopy(templatePath, temps);
    oldruns::ConversionOutcome outcome;
    try {
        auto reader = foundation::RunHelpersLib::OpenJetDatabase(copy);
        outcome = oldruns::ConvertOldRun(*reader, QFile::encodeName(converted).toStdString(), NativeFunctions());
    } catch (const MrvnError& e) {
        outcome.Ok = false;
        outcome.Error = e.Description();
    }
    if (!outcome.Ok)
        throw MrvnError(RunLoadHelper::kConversionFailed, "RunLoadHelper::LoadRun", outcome.Error);
    for (const std::string& name : outcome.SkippedDataSets)
        LastNotices() << QStringLiteral("The data set \"%1\" of the old run could not be converted: its stored "
                                        "query is not a plain SELECT from one table.")
                             .arg(QString::fromStdString(name));
    return converted;
}

// The engine computes what the current version keeps per model, into the
// working file; the models read it back.
void RecalculateStatistics(core::Run& run)
{
    if (!run.HasModels())
        return;
    if (run.ProblemCategory() == kLogisticRegression) {
        history::HistoryEngine::CalculateAllLogisticRegressionStats(run);
        core::ModelsExt5Reader::ReadThresholdStats(run);
    } else {
        history::HistoryEngine::CalculateSomeStatsForRunUpgrade(run);
        core::ModelsExt5Reader::ReadTargetStats(run);
    }
}

// A converted run keeps no statistics of its models: each is tested again on
// the training and testing data.
void RetestModels(core::Run& run, IFeedback* feedback)
{
    IModelHistory* history = run.Models();
    if (!history || history->Count() == 0)
        return;
    std::vector<std::shared_ptr<IModel>> models;
    for (long i = 1; i <= history->Count(); ++i)
        models.push_back(history->Item(i));
    const auto current = history->CurrentModel();
    // Model by model, so that the progress form names the one being tested.
    if (feedback)
        feedback->SetMaxValue(static_cast<long>(models.size()));
    for (size_t i = 0; i < models.size(); ++i) {
        if (feedback)
            feedback->Continue(static_cast<long>(i + 1), QStringLiteral("Upgrading model "));
        for (long set : {kTrainingSet, kTestingSet}) {
            if (set == kTestingSet && !run.HasTestingSet())
                continue;
            auto data = run.GetDataset(static_cast<int>(set));
            if (!data)
                continue;
            runner::ModelTestingHelper::TestModel({models[i]}, &run, data->Rows(), 0, set, nullptr, true);
        }
    }
    if (current)
        history->SetCurrentModel(current);
}

// The error number of a run too large for the memory there is.
constexpr long kOutOfMemory = 7;

// Files that the new-run wizard reads to build a run.
bool IsDataFile(const QString& path)
{
    static const QStringList kDataExtensions = {QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("tsv"),
                                                QStringLiteral("dat"), QStringLiteral("xls"), QStringLiteral("xlsx")};
    return kDataExtensions.contains(QFileInfo(path).suffix().toLower());
}

// How the core begins the refusal of a damaged file.
constexpr const char* kDamaged = "The run file is damaged: ";
// The longest account of a damage that the message box shows.
constexpr int kBriefDamageLength = 200;

// The refusal of a damaged file on one line of the message box, cut after
// kBriefDamageLength characters (the log keeps it whole).
QString BriefDamage(const QString& detail)
{
    QString brief = detail.simplified();
    // The statement SQLite was running is for the log, not for the user.
    static const QRegularExpression statement(QStringLiteral(" \\[[^\\]]*(\\]|$)"));
    brief.remove(statement);
    if (brief.size() > kBriefDamageLength) {
        brief.truncate(kBriefDamageLength);
        const int space = brief.lastIndexOf(QLatin1Char(' '));
        if (space > kBriefDamageLength / 2)
            brief.truncate(space);
        brief += QStringLiteral("...");
    }
    return brief;
}

QString LoadFailureCause(const QString& path, long errorNumber)
{
    if (errorNumber == core::errors::kNewerVersion)
        return QString::fromLatin1(core::errors::kNewerVersionMessage);
    if (!QFileInfo(path).isFile()) {
        const QString kind = core::RunFiles::EntryKind(path);
        return kind.isEmpty() ? QStringLiteral("The file could not be found.")
                              : QStringLiteral("This is %1, not a run file.").arg(kind);
    }
    if (errorNumber == kOutOfMemory)
        return QStringLiteral("There is not enough memory to open this run.");
    // The working copy did not fit: the message names the folder.
    if (errorNumber == core::errors::kDiskFull && !LastDetail().isEmpty())
        return LastDetail();
    if (IsDataFile(path))
        return QStringLiteral("This is a data file, not a run. To make a run of it, use File > New Run.");
    const int kind = RunLoadHelper::GetRunFileKind(path);
    if (runfile::ProbeFileHead(QFile::encodeName(path).toStdString()) == runfile::FileHead::JetDatabase) {
        if (kind == 0)
            return QStringLiteral("The file is an old run database whose version cannot be read: it is damaged or "
                                  "no run database.");
        if (kind != RunLoadHelper::kOldDatabaseVersion)
            return QStringLiteral("The file is an old database of version %1; only run databases of version 3 "
                                  "can be converted.")
                .arg(kind);
    }
    if (errorNumber == RunLoadHelper::kConversionFailed)
        return QStringLiteral("It wasn't possible to convert this run.\n") + LastDetail();
    const QString& version = LastVersion();
    if (kind == 4 && !version.isEmpty() && version != QLatin1String(oldruns::kCurrentVersion) && !LastDetail().isEmpty())
        return QStringLiteral("The run was made by an older version of Morvane and could not be upgraded: ")
               + LastDetail();
    if (errorNumber == core::errors::kOlderVersion || errorNumber == core::errors::kOldDatabase || kind == 2)
        return QStringLiteral("The run was made by an older version of Morvane, which this version cannot open.");
    // What the checks found wrong with the file, in their own words.
    if (LastDetail().startsWith(QLatin1String(kDamaged)))
        return BriefDamage(LastDetail());
    if (kind == 4 && !version.isEmpty())
        return QStringLiteral("The run file is damaged.");
    return QStringLiteral("The file is not a Morvane run file.");
}

} // namespace

void RunLoadHelper::SetJetOpener(JetOpener opener) { foundation::RunHelpersLib::SetJetOpener(std::move(opener)); }

int RunLoadHelper::GetRunFileKind(const QString& path) { return foundation::RunHelpersLib::GetRunFileFormat(path); }

QString RunLoadHelper::GetRunFileVersion(const QString& path) { return core::RunFiles::GetRunFileVersion(path); }

namespace {

// What the file steps of an opening made: the run and how it came.
struct Opened {
    std::shared_ptr<core::Run> Run;
    bool Converting = false;
    bool UpgradeRoad = false;
    oldruns::UpgradeOutcome Outcome;
};

// Runs a step of an opening and turns its failures into the errors the
// caller sees, with errorNumber and the detail the failure message reads;
// a newer version and a stop give an empty result instead.
template <typename Step>
auto Guarded(const QString& path, long& errorNumber, const Step& step) -> decltype(step())
{
    try {
        return step();
    } catch (const MrvnError& e) {
        Log(QString::fromStdString(e.Description()));
        errorNumber = e.Number();
        if (e.Number() == core::errors::kNewerVersion || e.Number() == core::errors::kCancelled)
            return {};
        LastDetail() = QString::fromStdString(e.Description());
        throw;
    } catch (const std::bad_alloc&) {
        // A file whose content needs more memory than there is: refused like
        // any other file that cannot be opened, never the end of the program.
        const std::string message = "There is not enough memory to open the run file " + path.toStdString() + ".";
        Log(QString::fromStdString(message));
        errorNumber = kOutOfMemory;
        throw MrvnError(kOutOfMemory, "RunLoadHelper::LoadRun", message);
    } catch (const std::exception& e) {
        const std::string message = "The file is not a run file or is damaged: " + std::string(e.what());
        Log(QString::fromStdString(message));
        errorNumber = core::errors::kNotRunFile;
        throw MrvnError(core::errors::kNotRunFile, "RunLoadHelper::LoadRun", message);
    }
}

// The steps on the files: the working copy, a conversion or an upgrade of
// it, and reading it into a new run. They touch no window, so they may run
// on any thread; the run lives on the thread that ran them. feedback (may
// be null) gets the steps; goOn and progress (may be empty) watch the copy
// and the reading.
Opened OpenFiles(const QString& path, IFeedback* feedback, const std::function<bool()>& goOn,
                 const std::function<void(double)>& progress)
{
    Opened opened;
    if (feedback) {
        feedback->SetMaxValue(10);
        feedback->Continue(3, QString());
    }
    TempFiles temps;
    QString openPath = path;
    std::string source;
    // Nothing but a file is read: a named pipe would hold the reading until
    // something writes to it.
    core::RunFiles::RequireRegularFile(path, "RunLoadHelper::LoadRun");
    // Only a database of version 3 is converted; any other kind is
    // opened as a run file, which tells what is wrong with it.
    opened.Converting = RunLoadHelper::GetRunFileKind(path) == RunLoadHelper::kOldDatabaseVersion;
    if (opened.Converting) {
        Log(QStringLiteral("Converting an old run database"));
        source = oldruns::kConvertedSource;
        openPath = ConvertOldDatabase(path, temps);
    }
    core::RunFiles::OpenOptions options;
    options.GoOn = goOn;
    options.Progress = progress;
    options.Versioned = [](const QString& version) {
        LastVersion() = version;
        if (version == QLatin1String(oldruns::kCurrentVersion))
            Log(QStringLiteral("Entering Run Load, no upgrade"));
    };
    options.Upgrade = [&](const QString& working, const QString& version) {
        if (InstalledUpgrader()) {
            InstalledUpgrader()(working, version);
            Log(QStringLiteral("Entering Run Load"));
            return;
        }
        opened.UpgradeRoad = true;
        if (feedback)
            feedback->SetMaxValue(kUpgradeSteps);
        opened.Outcome = oldruns::UpgradeRunFile(QFile::encodeName(working).toStdString(), source,
                                                 [feedback](long step, const std::string& message) {
                                                     if (feedback)
                                                         feedback->Continue(step, QString::fromStdString(message));
                                                 });
        Log(QStringLiteral("Entering Run Load"));
    };
    if (feedback)
        feedback->Continue(5, QString());
    opened.Run = core::RunFiles::OpenRunFile(openPath, options);
    if (!opened.UpgradeRoad && feedback)
        feedback->Continue(10, QString());
    Log(QStringLiteral("After Run Load: Run is null: ") + (opened.Run ? QStringLiteral("NO") : QStringLiteral("YES")));
    return opened;
}

// The steps on the new run, on the thread it lives on: the statistics of an
// upgraded or converted run, its flags, and what the user is told.
std::shared_ptr<IRun> FinishOpening(const QString& path, Opened& opened, IFeedback* feedback)
{
    std::shared_ptr<core::Run> run = opened.Run;
    if (!run)
        return run;
    run->SetOriginalPath(path);
    if (opened.UpgradeRoad && opened.Outcome.Upgraded) {
        if (feedback)
            feedback->Continue(kUpgradeSteps, QLatin1String(kStepMessage));
        RunParameterUpgrade::UpgradeRunParameters(*run, QString::fromStdString(opened.Outcome.SourceVersion),
                                                  feedback);
        run->Save(run->Path(), 8);
        if (opened.Converting)
            RetestModels(*run, feedback);
        else
            RecalculateStatistics(*run);
        run->Save(run->Path(), 8);
    }
    if (opened.Converting) {
        run->SetConverted(true);
        run->SetChanged(true);
    }
    if (opened.Outcome.BecameLogistic)
        LastNotices() << QStringLiteral("The response of this function-finding run takes only two values in "
                                        "the training data: the run is now a logistic-regression run.");
    for (const QString& notice : LastNotices()) {
        try {
            foundation::UserPromptLib::PromptInfo(notice);
        } catch (const std::exception&) {
            Log(notice);
        }
    }
    return run;
}

// Reads the report template of the run's category for the window to build
// its report from; one that cannot be read is told by the report itself.
void ReadReportTemplate(long problemCategory)
{
    try {
        RunHTMLPage::ReadTemplate(problemCategory);
    } catch (const std::exception& e) {
        Log(QStringLiteral("The report template could not be read: ") + QString::fromUtf8(e.what()));
    }
}

// The log lines of an opening's file steps on another thread, written on
// the window's thread afterwards: the log is not shared between threads.
thread_local QStringList* t_heldLog = nullptr;

QStringList*& HeldLog() { return t_heldLog; }

} // namespace

std::shared_ptr<IRun> RunLoadHelper::LoadRun(const QString& path, long& errorNumber, IFeedback* feedback)
{
    foundation::Hourglass wait;
    LastDetail().clear();
    LastVersion().clear();
    LastNotices().clear();
    Opened opened = Guarded(path, errorNumber, [&] { return OpenFiles(path, feedback, {}, {}); });
    return Guarded(path, errorNumber, [&] { return FinishOpening(path, opened, feedback); });
}

std::shared_ptr<IRun> RunLoadHelper::LoadRunOffWindow(const QString& path, long& errorNumber,
                                                      foundation::frmWait* form)
{
    LastDetail().clear();
    LastVersion().clear();
    LastNotices().clear();
    QThread* home = QThread::currentThread();
    Opened opened;
    QStringList heldLog;
    const auto writeHeldLog = [&] {
        for (const QString& line : std::exchange(heldLog, {}))
            Log(line);
    };
    try {
        foundation::WaitHelpers::RunOffWindow(
            form, [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
                t_heldLog = &heldLog;
                try {
                    opened = Guarded(path, errorNumber, [&] { return OpenFiles(path, nullptr, goOn, progress); });
                    // The report the window shows first is built from its
                    // template, read here rather than on the window's thread.
                    if (opened.Run && goOn())
                        ReadReportTemplate(opened.Run->ProblemCategory());
                } catch (...) {
                    t_heldLog = nullptr;
                    throw;
                }
                t_heldLog = nullptr;
                // A Cancel that came after the last question still stops
                // the opening: the run goes with its working copy.
                if (opened.Run && !goOn()) {
                    opened = {};
                    errorNumber = core::errors::kCancelled;
                }
                // The run joins the window's thread before the worker ends.
                if (opened.Run)
                    opened.Run->moveToThread(home);
                return 0L;
            });
    } catch (...) {
        writeHeldLog();
        throw;
    }
    writeHeldLog();
    return Guarded(path, errorNumber, [&] { return FinishOpening(path, opened, form); });
}

QString RunLoadHelper::LoadFailureMessage(const QString& path, long errorNumber)
{
    return QStringLiteral("Invalid gep file.\n") + LoadFailureCause(path, errorNumber);
}

void RunLoadHelper::CopyAndReload(IRun& run, const QString& source, const QString& target)
{
    auto* database = dynamic_cast<IRunDatabase*>(&run);
    if (!database)
        throw MrvnError(91, "RunLoadHelper::CopyAndReload", "Object variable not set: the run has no database");
    core::RunFiles::CopyAndReload(*database, source, target);
}

RunLoadHelper::SaveEnd RunLoadHelper::SaveToFile(IRun& run, const QString& target, long kind, QWidget* owner)
{
    auto* persist = dynamic_cast<IRunPersist*>(&run);
    if (!persist)
        throw MrvnError(91, "RunLoadHelper::SaveToFile", "Object variable not set: the run cannot be saved");
    std::unique_ptr<IRunSaveWrite> save = persist->BeginSave(kind);
    // A save that cannot be split is quick, or writes nothing.
    if (!save)
        persist->Save(run.Path(), kind);
    const QString source = run.Path();
    // The write counts (or raises) on the run's own thread before anything
    // is copied: the worker asks the window's thread and waits.
    QObject window;
    std::exception_ptr failure;
    bool stopped = false, replaced = false, cancelled = false;
    foundation::WaitHelpers::RunBehindLateWait(
        QStringLiteral("Save"), QStringLiteral("Saving the run..."), owner,
        [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            progress(0.0);
            if (save) {
                save->WriteUnlessStopped(goOn);
                QMetaObject::invokeMethod(
                    &window,
                    [&] {
                        try {
                            stopped = !foundation::WaitHelpers::FinishUnlessStopped(*save);
                        } catch (...) {
                            failure = std::current_exception();
                        }
                    },
                    Qt::BlockingQueuedConnection);
                if (stopped || failure)
                    return 0L;
            }
            progress(kWritten);
            // The whole copy tells kCopied itself, just before it takes the
            // file's place. A Stop ends the wait for the copy at once: the
            // copy cleans up after itself.
            replaced = core::RunFiles::ReplaceWithRunFileStoppingAtOnce(source, target, goOn, [&](double share) {
                progress(share >= 1.0 ? kCopied : kWritten + (kCopied - kWritten) * share);
            });
            return 0L;
        },
        cancelled);
    if (failure)
        std::rethrow_exception(failure);
    return replaced ? SaveEnd::Saved : SaveEnd::Stopped;
}

void RunLoadHelper::UpgradeFitnessParameters(IRun* run) { settings::SettingsPresenter::UpgradeFitnessParameters(run); }

} // namespace document
