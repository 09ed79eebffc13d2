/*
 * Stands between the scoring view and a ScoringJob. Init takes the run and its stored settings;
 * Start validates the choices, saves the run, generates the model program and launches the job on
 * a thread. Poll then has to be called repeatedly: it copies progress into the fields the view
 * shows and, once the job is done, joins the thread and calls Finish. Check leaves the matched
 * columns in m_sourceColumns or m_tableColumns, from which Start builds the job's setup. m_job is
 * set only while a job is under way, and Start refuses to run during that time.
 */
#include "library/scoring/ScoringPresenter.h"
#include "platform/automation/NumberText.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IResources.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/RunParameterType.h"
#include "library/datasel/RecordReaders.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "library/model/ScoringHelpers.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <map>

namespace scoring {

namespace {

namespace keys = runfile::keys;
using foundation::RunHelper;

const QString kSettingsSection = QStringLiteral("Scoring");
const QString kModeKey = QStringLiteral("Mode");

// The English texts of the resource keys, used when the shell's resources
// are not wired (tests) or lack a key.
const std::map<QString, QString>& Fallbacks()
{
    // Built once and returned by reference, so the find and end iterators that Text compares
    // belong to the same map. Placeholders are numbered from {0}.
    static const std::map<QString, QString> texts = {
        {QStringLiteral("CALC_MSG_002"), QStringLiteral("Choose the text file to score.")},
        {QStringLiteral("CALC_MSG_003"), QStringLiteral("Enter the path of the output file.")},
        {QStringLiteral("CALC_MSG_004"), QStringLiteral("Select the one variable that the model takes as input.")},
        {QStringLiteral("CALC_MSG_005"), QStringLiteral("Select the {0} variables that the model takes as inputs.")},
        {QStringLiteral("CALC_MSG_004_TXT"),
         QStringLiteral("The records of the file must hold one value: the model takes one input.")},
        {QStringLiteral("CALC_MSG_005_TXT"),
         QStringLiteral("The records of the file must hold {0} values: the model takes {0} inputs.")},
        {QStringLiteral("CALC_MSG_013"),
         QStringLiteral("The file does not hold the model's variables {0}. Name the variables in the file's first "
                        "line, or give its records exactly {1} values in the order of the model's inputs.")},
        {QStringLiteral("CALC_MSG_014"),
         QStringLiteral("The selected columns do not include the model's variables {0}. Select the {1} columns that "
                        "are named as the model's inputs.")},
        {QStringLiteral("CALC_MSG_006"), QStringLiteral("Choose the content of the output file.")},
        {QStringLiteral("CALC_MSG_007"), QStringLiteral("Choose the separator of the output file.")},
        {QStringLiteral("CALC_MSG_008"),
         QStringLiteral("The output file is the file being scored. Choose another output file.")},
        {QStringLiteral("CALC_MSG_009"), QStringLiteral("The output file could not be written.")},
        {QStringLiteral("CALC_MSG_010"),
         QStringLiteral("Numbers are written with a decimal comma here: choose a separator other than Comma, so that "
                        "the lines of the output file can be read back.")},
        {QStringLiteral("CALC_MSG_011"), QStringLiteral("The model could not be written as a program. {0}")},
        {QStringLiteral("CALC_MSG_012"), QStringLiteral("Scoring failed: {0}")},
        {QStringLiteral("CALC_OUTPUT_FILE_EXISTS"), QStringLiteral("The file {0} exists. Do you want to replace it?")},
        {QStringLiteral("CALC_OUTPUT_FILE"), QStringLiteral("Output File")},
        {QStringLiteral("FILTER_TXT_DAT_CSV_AND_ALL_FILES"),
         QStringLiteral("Text files (*.txt *.dat *.csv);;All files (*)")},
        {QStringLiteral("OUTPUT"), QStringLiteral("OUTPUT")},
    };
    return texts;
}

} // namespace

ScoringPresenter::ScoringPresenter(IScoringView& view) : m_view(view) {}

// Joins the thread because destroying a joinable one terminates the program. Unlike Dispose, it
// does not go through Poll and Finish, so the view gets no calls.
ScoringPresenter::~ScoringPresenter()
{
    if (m_job) {
        m_job->Stop();
        if (m_thread.joinable())
            m_thread.join();
    }
}

// Looks in the resources first, then in the fallbacks, and finally returns the key itself. A
// resource that throws is logged and treated as lacking. In a fallback text each occurrence of a
// placeholder is filled: {0} with 3 makes "hold 3 values: the model takes 3 inputs".
QString ScoringPresenter::Text(const QString& key, const QVariantList& arguments)
{
    if (IResources* resources = foundation::LibraryServices::Resources()) {
        try {
            return arguments.isEmpty() ? resources->Text(key) : resources->Format(key, arguments);
        } catch (const std::exception&) {
            foundation::Logger::LogCurrentException(QStringLiteral("ScoringPresenter::Text"));
        }
    }
    const auto it = Fallbacks().find(key);
    QString text = it == Fallbacks().end() ? key : it->second;
    for (qsizetype i = 0; i < arguments.size(); ++i)
        text.replace(QStringLiteral("{%1}").arg(i), arguments[i].toString());
    return text;
}

// A missing or non-numeric setting gives the fallback, but any integer passes, zero and negatives
// included; a caller that needs a range has to enforce it.
int ScoringPresenter::ConfigInt(const char* key, int fallback)
{
    if (IConfiguration* configuration = foundation::LibraryServices::Configuration()) {
        bool ok = false;
        const int value = configuration->AppSettings().Value(QLatin1String(key)).trimmed().toInt(&ok);
        if (ok)
            return value;
    }
    return fallback;
}

// Canonical paths resolve links and relative parts, so two spellings of one existing file compare
// equal. Qt returns an empty canonical path for a file that does not exist, which is why the name
// is then joined to its folder. An empty path matches nothing.
bool ScoringPresenter::SamePath(const QString& a, const QString& b)
{
    const auto canonical = [](const QString& path) {
        const QFileInfo info(path);
        const QString full = info.canonicalFilePath();
        if (!full.isEmpty())
            return full;
        // A file that does not exist yet: its folder's canonical path.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
    };
    return !a.isEmpty() && !b.isEmpty() && canonical(a) == canonical(b);
}

void ScoringPresenter::Init(const std::shared_ptr<IRun>& run)
{
    m_run = run;
    const long category = run ? run->ProblemCategory() : 0;
    // The default output type follows the problem category; only the two categories named here let
    // the user change it.
    OutputType = category == categories::kClassification       ? model::outputtype::kMostLikelyClass
                 : category == categories::kLogisticRegression ? model::outputtype::kProbability
                                                               : model::outputtype::kRaw;
    m_outputTypeEnabled = category == categories::kClassification || category == categories::kLogisticRegression;
    Content = content::kInputsAndOutput;
    Separator = datasel::separator::kSpace;
    OutputPath.clear();
    OutputPathStored = false;
    // Comes after the defaults, as it overwrites a field only when the run holds a usable value
    // for it.
    LoadSettings();
    // A stored -1 for the content is turned back into the default here, whereas a separator of -1
    // stays and is caught by Check.
    if (Content < 0)
        Content = content::kInputsAndOutput;
    StopEnabled = false;
}

// Wait ends in Finish, so the view receives the finished event while m_run is still set; only then
// is the run released.
void ScoringPresenter::Dispose()
{
    if (m_job) {
        m_job->Stop();
        Wait();
    }
    m_run.reset();
}

// Zero stands for both no run and no training data.
int ScoringPresenter::InputCount() const
{
    if (!m_run)
        return 0;
    const auto training = m_run->GetDataset(IRun::kTraining);
    return training ? training->TerminalCount() : 0;
}

void ScoringPresenter::LoadSettings()
{
    IRun* run = m_run.get();
    if (!run || !run->Parameters())
        return;
    // Accepts -1 for no choice, or an index below count. With two contents, 0 and 1 are taken,
    // while 2, a missing value or text that is no number leaves the default in place.
    const auto pick = [&](const char* key, int& target, int count) {
        const QVariant value = RunHelper::GetParam(QLatin1String(key), run, QVariant());
        bool ok = false;
        const long long stored = value.toLongLong(&ok);
        if (!value.isValid() || !ok)
            return;
        if (stored == -1)
            target = -1;
        else if (stored >= 0 && stored < count)
            target = int(stored);
    };
    pick(keys::kCodeOutputType, OutputType, int(model::ScoringHelpers::OutputTypeCaptions().size()));
    pick(keys::kScoringOutputContent, Content, 2);
    pick(keys::kScoringSeparator, Separator, datasel::separator::kCount);
    const QVariant path = RunHelper::GetParam(QLatin1String(keys::kScoringPath), run, QVariant());
    // The invalid default makes an absent parameter distinguishable from a path stored as empty.
    OutputPathStored = path.isValid();
    if (OutputPathStored)
        OutputPath = path.toString();
}

// Writes only values that differ, so that starting again with the same settings does not mark the
// run as changed.
void ScoringPresenter::SaveSettings()
{
    IRun* run = m_run.get();
    if (!run || !run->Parameters())
        return;
    bool changed = false;
    const auto store = [&](const char* key, const QVariant& value, long type) {
        const QVariant old = RunHelper::GetParam(QLatin1String(key), run, QVariant());
        // A parameter that was never stored counts as different. Numbers are compared as integers,
        // so a stored text "1" equals the value 1.
        const bool same =
            old.isValid()
            && (type == kParamString ? old.toString() == value.toString() : old.toLongLong() == value.toLongLong());
        if (!same) {
            RunHelper::StoreParam(QLatin1String(key), value, type, run);
            changed = true;
        }
    };
    store(keys::kCodeOutputType, qlonglong(OutputType), kParamLong);
    store(keys::kScoringPath, OutputPath, kParamString);
    store(keys::kScoringOutputContent, qlonglong(Content), kParamLong);
    store(keys::kScoringSeparator, qlonglong(Separator), kParamLong);
    if (changed)
        run->SetChanged(true);
}

int ScoringPresenter::StoredTab()
{
    bool ok = false;
    const int tab =
        foundation::RegistryLib::GetSettingValue(kSettingsSection, kModeKey, QStringLiteral("0")).toInt(&ok);
    // Anything but the two known tabs, including text that is no number, falls back to the
    // databases tab.
    return ok && (tab == sourcetab::kDatabases || tab == sourcetab::kTextFiles) ? tab : sourcetab::kDatabases;
}

void ScoringPresenter::StoreTab(int tab)
{
    foundation::RegistryLib::SaveSettingValue(kSettingsSection, kModeKey, QString::number(tab));
}

// Compares the number of variables only; whether their names fit the model is settled in Check.
QString ScoringPresenter::VariablesLabel(long count, QString& tooltip, bool& matches) const
{
    const int inputs = InputCount();
    matches = count == inputs;
    tooltip = matches ? QString() : QStringLiteral("You must select %1 variables.").arg(inputs);
    return QStringLiteral("Selected Vars: %1").arg(count);
}

QString ScoringPresenter::LegendText(int previewRows, int maxRows, const QString& sampleNo, bool outputOnlyPreview,
                                     const QLocale& locale)
{
    // Poll stores the sample number with a leading blank, which would spoil the comparison with
    // "1".
    const QString n = sampleNo.trimmed();
    QString text;
    // True once the preview is full. With a maximum of 100 and 2500 records, the text names 100
    // shown and 2500 evaluated; below the maximum every record is shown, so one number serves for
    // both.
    if (previewRows + 1 >= maxRows + 1)
        text = QStringLiteral("Showing %1 records; %2 evaluated and saved to file.").arg(locale.toString(maxRows), n);
    else if (n != QLatin1String("1"))
        text = QStringLiteral("Showing %1 records; %1 evaluated and saved to file.").arg(n);
    else
        text = QStringLiteral("Showing 1 record; 1 evaluated and saved to file.");
    if (outputOnlyPreview)
        text.prepend(QStringLiteral("Preview showing the model output only. "));
    return text;
}

QString ScoringPresenter::StoppedText(long records)
{
    if (records <= 0)
        return QStringLiteral("Stopped before the first record; no record was saved to file.");
    if (records == 1)
        return QStringLiteral("Stopped after 1 record; 1 record evaluated and saved to file.");
    const QString n = automation::NumberText::FormatCount(records);
    return QStringLiteral("Stopped after %1 records; %1 evaluated and saved to file.").arg(n);
}

// Progress in thousandths, or -1 while the total is unknown. One of three records gives 333. An
// empty source counts as finished, which also avoids dividing by zero.
int ScoringPresenter::Permille(long done, long total)
{
    if (total < 0)
        return -1;
    if (total == 0 || done >= total)
        return 1000;
    // Widened before multiplying, because long has 32 bits on some platforms and 3 million records
    // times 1000 would overflow it.
    return done <= 0 ? 0 : int((static_cast<long long>(done) * 1000) / total);
}

QString ScoringPresenter::Context() const { return QStringLiteral("sel=%1").arg(Tab); }

void ScoringPresenter::Prompt(const QString& key, const QVariantList& arguments)
{
    m_view.PromptInfo(Text(key, arguments));
}

// Finds the column of each input, in the order of the inputs. With file names y, b, a and inputs
// a, b the columns are {2, 1}. True with empty columns means the records can be used as they
// stand, so callers must not read empty as nothing found. A fileColumns of -1 switches off both
// that shortcut and the match by count, and a success then lists every input's column.
bool ScoringPresenter::MatchSourceColumns(const QStringList& fileNames, int fileColumns, const QStringList& inputs,
                                          std::vector<int>& columns, QStringList& missing)
{
    columns.clear();
    missing.clear();
    if (!fileNames.isEmpty()) {
        std::vector<int> found;
        for (const QString& input : inputs) {
            // The exact name wins, so columns X and x stay distinct; only without one does the
            // first match that ignores case and outer blanks count.
            qsizetype at = fileNames.indexOf(input);
            for (qsizetype i = 0; at < 0 && i < fileNames.size(); ++i)
                if (fileNames[i].trimmed().compare(input.trimmed(), Qt::CaseInsensitive) == 0)
                    at = i;
            if (at < 0)
                missing.append(input);
            else
                found.push_back(static_cast<int>(at));
        }
        if (missing.isEmpty()) {
            // The inputs alone, in their order: nothing to pick.
            bool inOrder = fileColumns == inputs.size();
            // Order alone is not enough, as the width must agree too: inputs a, b in a file a, b,
            // y still give {0, 1}, so that y is dropped.
            for (std::size_t i = 0; inOrder && i < found.size(); ++i)
                inOrder = found[i] == static_cast<int>(i);
            if (!inOrder)
                columns = std::move(found);
            return true;
        }
    }
    // Records of the inputs alone, whatever their names.
    if (fileColumns == inputs.size()) {
        // Names that did not match no longer matter here: the values are taken by position, in the
        // order of the inputs.
        missing.clear();
        return true;
    }
    // Without names nothing was looked up, so every input is reported as missing.
    if (fileNames.isEmpty())
        missing = inputs;
    return false;
}

// Compares the file with the model's inputs and leaves the columns to pick in m_sourceColumns for
// Start.
bool ScoringPresenter::ValidateTextSource()
{
    m_sourceColumns.clear();
    // In this layout the file is not read here; the columns stay empty, and a record with a wrong
    // number of values fails on its own during scoring.
    if (TextLayout == datasel::layout::kRecordsInColumns)
        return true;
    if (!TextSource || !QFileInfo::exists(TextSource->FilePath()))
        return false;
    long code = datasel::separator::kComma;
    TextSource->GetSeparator(code);
    QStringList names;
    QStringList first;
    try {
        datasel::TextRecordReader reader(TextSource->FilePath(), int(code), TextSource->HasNames());
        names = reader.Names();
        // The first record supplies the width of a file that has no names line.
        reader.Next(first);
    } catch (const std::exception&) {
        first.clear();
    }
    const QStringList inputs = InputLabels();
    QStringList missing;
    // The wider of the two counts: three names over records of four values make four columns, so
    // the match by count is not fooled by a short names line.
    const int columns = int(std::max(first.size(), names.size()));
    if (MatchSourceColumns(names, columns, inputs, m_sourceColumns, missing))
        return true;
    const int n = int(inputs.size());
    // With names the message can list the missing inputs; without them only the expected number of
    // values helps.
    if (!names.isEmpty())
        Prompt(QStringLiteral("CALC_MSG_013"), {missing.join(QStringLiteral(", ")), n});
    else if (n == 1)
        Prompt(QStringLiteral("CALC_MSG_004_TXT"));
    else
        Prompt(QStringLiteral("CALC_MSG_005_TXT"), {n});
    return false;
}

// Relies on DatabaseSource being set, which Check tests before calling it.
bool ScoringPresenter::ValidateMemorySource()
{
    m_sourceColumns.clear();
    QString data, header;
    DatabaseSource->GetMemoryData(data, header);
    // Splitting an empty header would give a list with one empty name, which would pass for a
    // column.
    const QStringList names = header.isEmpty() ? QStringList() : header.split(QLatin1Char('\t'));
    const QStringList inputs = InputLabels();
    QStringList missing;
    if (MatchSourceColumns(names, int(names.size()), inputs, m_sourceColumns, missing))
        return true;
    Prompt(QStringLiteral("CALC_MSG_013"), {missing.join(QStringLiteral(", ")), int(inputs.size())});
    return false;
}

// Fills m_tableColumns with the columns to read, in the order of the model's inputs.
bool ScoringPresenter::ValidateTableColumns()
{
    m_tableColumns.clear();
    const QStringList inputs = InputLabels();
    // A table's columns always have names: every input is found by its name,
    // never taken by its position, whatever order the table keeps them in.
    std::vector<int> columns;
    QStringList missing;
    const QStringList names = DatabaseColumns->Names();
    // The -1 forces a match by name, and on success a complete column list even if the table is
    // already in order. The size test holds the result to one column per input.
    if (!MatchSourceColumns(names, -1, inputs, columns, missing) || columns.size() != std::size_t(inputs.size())) {
        if (missing.isEmpty())
            missing = inputs;
        Prompt(QStringLiteral("CALC_MSG_014"), {missing.join(QStringLiteral(", ")), int(inputs.size())});
        return false;
    }
    // Takes the table's own spelling, since the match may have ignored case or blanks: for an
    // input Age found as AGE, the table has to be asked for AGE.
    for (int c : columns)
        m_tableColumns.append(names[c]);
    return true;
}

QStringList ScoringPresenter::InputLabels() const
{
    const auto training = m_run ? m_run->GetDataset(IRun::kTraining) : nullptr;
    QStringList inputs;
    for (int i = 0; training && i < training->TerminalCount(); ++i)
        inputs.append(training->GetLabel(i));
    return inputs;
}

// Stops at the first problem and tells the user. The question about replacing the file comes last,
// so it is asked only once all else is in order. The columns found on the way are kept for Start.
bool ScoringPresenter::Check()
{
    const bool text = Tab == sourcetab::kTextFiles;
    if (text && !TextSource) {
        Prompt(QStringLiteral("CALC_MSG_002"));
        return false;
    }
    if (OutputPath.trimmed().isEmpty()) {
        Prompt(QStringLiteral("CALC_MSG_003"));
        m_view.Focus(QStringLiteral("cmdFileOutput"));
        return false;
    }
    const auto training = m_run ? m_run->GetDataset(IRun::kTraining) : nullptr;
    // One column of the training data is not an input, hence the one less.
    const int n = training ? training->Columns() - 1 : 0;
    if (text) {
        if (!ValidateTextSource())
            return false;
    } else if (DatabaseSource && DatabaseSource->Kind() == datasel::sourcekind::kMemoryRows) {
        if (!ValidateMemorySource())
            return false;
    } else if (!DatabaseSource || !DatabaseColumns || DatabaseColumns->Count() != n) {
        // The count is tested before the names, so the message can first say how many variables
        // are needed.
        QString message = n == 1 ? Text(QStringLiteral("CALC_MSG_004")) : Text(QStringLiteral("CALC_MSG_005"), {n});
        // With a table chosen, the inputs its checked columns leave out are
        // named after the count.
        if (DatabaseSource) {
            const QStringList checked = DatabaseColumns ? DatabaseColumns->Names() : QStringList();
            std::vector<int> unused;
            QStringList missing;
            // Only the list of missing inputs is wanted; the result and the columns are ignored.
            MatchSourceColumns(checked, -1, InputLabels(), unused, missing);
            if (!missing.isEmpty())
                message += QStringLiteral("\n\nNot selected: %1.").arg(missing.join(QStringLiteral(", ")));
        }
        m_view.PromptInfo(message);
        return false;
    } else if (!ValidateTableColumns()) {
        return false;
    }
    if (Content < 0) {
        Prompt(QStringLiteral("CALC_MSG_006"));
        m_view.Focus(QStringLiteral("cmbContent"));
        return false;
    }
    if (Separator < 0) {
        Prompt(QStringLiteral("CALC_MSG_007"));
        m_view.Focus(QStringLiteral("cmbSepOut"));
        return false;
    }
    // A decimal comma in the outputs must not be taken for a separator.
    if (Separator == datasel::separator::kComma && QLocale().decimalPoint() == QStringLiteral(",")) {
        Prompt(QStringLiteral("CALC_MSG_010"));
        m_view.Focus(QStringLiteral("cmbSepOut"));
        return false;
    }
    const auto source = text ? TextSource : DatabaseSource;
    // The finished output replaces whatever is at its path, which here would be the source itself.
    // A source without a file path has nothing to compare.
    if (source && !source->FilePath().isEmpty() && SamePath(OutputPath, source->FilePath())) {
        Prompt(QStringLiteral("CALC_MSG_008"));
        return false;
    }
    if (QFileInfo::exists(OutputPath)
        && !m_view.PromptQuestion(Text(QStringLiteral("CALC_OUTPUT_FILE_EXISTS"), {QFileInfo(OutputPath).fileName()})))
        return false;
    return true;
}

// True only when the job's thread is running. Once the view has let the start go ahead, the
// failures handled here raise the finished event as well, so the host can undo what it did for the
// start.
bool ScoringPresenter::Start()
{
    // m_job covers a job under way, m_starting the time of the save before there is a job.
    if (m_job || !m_run || m_starting)
        return false;
    if (!Check())
        return false;
    // The view can veto the start by setting the first element to true.
    QVariantList cancel{false};
    m_view.Raise(scoringevent::kBeforeScoringStarts, cancel);
    if (cancel.value(0).toBool())
        return false;
    QCoreApplication::processEvents();
    // Goes before the save, so that the settings are written with the run.
    SaveSettings();
    // The save's write runs off the window's thread; a second Start meanwhile
    // does nothing. The host has locked the run, so the write may read the
    // models' outputs itself rather than have this thread copy them.
    m_starting = true;
    try {
        // A run that does not implement IRunPersist is scored without being saved.
        if (auto* persist = dynamic_cast<IRunPersist*>(m_run.get()))
            foundation::WaitHelpers::SaveLockedRunOffWindow(persist, m_run->Path(),
                                                            foundation::InterfaceHelpers::SaveBeforeChange);
    } catch (...) {
        // Left set, the flag would make every later Start return false.
        m_starting = false;
        // The host's lock taken for the start is given back.
        QVariantList none;
        m_view.Raise(scoringevent::kFinishedScoring, none);
        throw;
    }
    m_starting = false;
    StartEnabled = false;
    StopEnabled = true;
    Legend.clear();
    // Must be empty for a new job, because Poll uses its size as the index of the next row to
    // fetch.
    Preview.clear();
    SampleNo.clear();
    RecordsDone = 0;
    // -1 means not yet counted, which Permille passes on as unknown.
    TotalRecords = -1;
    LastOutput.clear();
    m_outcome = ScoringOutcome();

    QString script;
    QString reason;
    // The program is generated on this thread before the job exists; the job receives only its
    // text and never touches the run.
    try {
        script = model::ScoringHelpers::GenerateJavaScriptModel(m_run, OutputType);
    } catch (const MrvnError& e) {
        reason = QString::fromStdString(e.Description());
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    // Covers both a caught exception and a generator that returned nothing; in the second case the
    // reason is empty and trim removes the blank it leaves.
    if (script.trimmed().isEmpty()) {
        m_outcome.Error = Text(QStringLiteral("CALC_MSG_011"), {reason}).trimmed();
        // Finish raises the finished event and enables Start again, as after a real job.
        Finish();
        return false;
    }

    const auto training = m_run->GetDataset(IRun::kTraining);
    ScoringSetup setup;
    const bool text = Tab == sourcetab::kTextFiles;
    // Check has made sure that the chosen source is set.
    const auto source = text ? TextSource : DatabaseSource;
    setup.SourceKind = text ? datasel::sourcekind::kTextFile : source->Kind();
    setup.SourcePath = source->FilePath();
    long code = datasel::separator::kComma;
    source->GetSeparator(code);
    setup.SourceSeparator = int(code);
    setup.HasNames = source->HasNames();
    setup.Layout = text ? TextLayout : datasel::layout::kRecordsInRows;
    setup.Table = source->TableName();
    // The table's columns in the order of the model's inputs: the records
    // and the output's header follow the model.
    if (!text && setup.SourceKind == datasel::sourcekind::kDatabaseTable)
        setup.Columns = m_tableColumns;
    if (!text) {
        setup.Database = source->Connection();
        QString data, header;
        if (source->GetMemoryData(data, header)) {
            setup.MemoryData = data;
            setup.MemoryHeader = header;
        }
    }
    // Not set for a table: its reader already delivers m_tableColumns in input order, and picking
    // again would rearrange them.
    if (text || setup.SourceKind == datasel::sourcekind::kMemoryRows)
        setup.SourceColumns = m_sourceColumns;
    // Made absolute so that a later change of the current folder cannot redirect the output.
    setup.OutputPath = QFileInfo(OutputPath).absoluteFilePath();
    setup.Content = Content;
    setup.Separator = Separator;
    setup.OutputTitle = Text(QStringLiteral("OUTPUT"));
    setup.Script = script;
    setup.InputCount = training ? training->TerminalCount() : 0;
    setup.InputLabels = InputLabels();
    setup.TextValues = m_run->UsesUdfs() || m_run->UsesDdfs();
    setup.LogicValues = m_run->ProblemCategory() == categories::kLogicSynthesis;
    // At least one millisecond, whatever the configuration says.
    setup.RecordLimit = std::chrono::milliseconds(
        std::max(1, ConfigInt(config::kRecordTimeLimit, int(RecordScorer::kDefaultRecordLimit.count()))));
    setup.Locale = QLocale();
    // Kept in a member too, since Finish needs it for the legend once the job is gone.
    m_maxRows = ConfigInt(config::kGridMaxRows, config::kDefaultMaxRows);
    const int maxColumns = ConfigInt(config::kGridMaxColumns, config::kDefaultMaxColumns);
    setup.PreviewRows = m_maxRows;
    setup.PreviewColumns = maxColumns;
    m_outputOnlyPreview = training && training->Columns() > maxColumns && Content == content::kInputsAndOutput;

    m_job = std::make_unique<ScoringJob>(setup);
    // Set before the thread starts, since the job reads it without a lock. The observer is
    // therefore called on the job's thread.
    m_job->BatchDone = [this](long records) {
        if (BatchObserver)
            BatchObserver(records);
    };
    // Cleared before the thread is created; afterwards it could wipe out the signal of a job that
    // ended at once.
    m_jobDone.store(false);
    m_thread = std::thread([this] {
        // The outcome is written before the flag is raised, so whoever sees the flag can read it.
        m_jobOutcome = m_job->Run();
        m_jobDone.store(true);
    });
    m_view.StateChanged();
    return true;
}

// Only asks for the stop and returns at once; the job remains until Poll or Wait has taken its
// outcome.
void ScoringPresenter::Stop()
{
    if (m_job)
        m_job->Stop();
}

// Returns true while the job runs. The call that finds it done completes it and returns false.
bool ScoringPresenter::Poll()
{
    if (!m_job)
        return false;
    // Read before the progress: if the job is already done, everything copied below is final. Read
    // afterwards, the flag could be set while the last rows were still missing.
    const bool done = m_jobDone.load();
    const long records = m_job->RecordsDone();
    RecordsDone = records;
    TotalRecords = m_job->TotalRecords();
    if (records > 0) {
        SampleNo = QStringLiteral(" ") + automation::NumberText::FormatCount(records);
        LastOutput = QStringLiteral(" ") + m_job->LastOutput();
    }
    // Titles stay empty until the job has read the source's names, so they are fetched again until
    // rows arrive. This also replaces the titles of an earlier run.
    if (PreviewTitles.isEmpty() || Preview.empty())
        PreviewTitles = m_job->PreviewTitles();
    // The argument is evaluated once, before the loop, so growing Preview inside it does not shift
    // the request.
    for (PreviewRow& row : m_job->PreviewFrom(Preview.size()))
        Preview.push_back(std::move(row));
    if (done) {
        if (m_thread.joinable())
            m_thread.join();
        m_outcome = m_jobOutcome;
        // Released before Finish, so that a Start made from the finished event is not refused on
        // account of the old job.
        m_job.reset();
        Finish();
        return false;
    }
    m_view.StateChanged();
    return true;
}

// Blocks until the job ends by itself; call Stop first to cut it short. After the join the done
// flag is set, so the single Poll takes the outcome and finishes.
void ScoringPresenter::Wait()
{
    if (!m_job)
        return;
    if (m_thread.joinable())
        m_thread.join();
    Poll();
}

// Shared end of a job and of a start that failed while generating the model. A stop is no error
// and gets its own text.
void ScoringPresenter::Finish()
{
    if (!m_outcome.Error.isEmpty()) {
        foundation::Logger::Log(QStringLiteral("ApplyModel"), m_outcome.Error);
        Legend = Text(QStringLiteral("CALC_MSG_012"), {m_outcome.Error});
    } else {
        Legend = m_outcome.Stopped ? StoppedText(m_outcome.Records)
                                   : LegendText(int(Preview.size()), m_maxRows, SampleNo, m_outputOnlyPreview);
        // Timed-out records do not fail the run; they are only counted in the legend.
        if (m_outcome.TimedOut > 0)
            Legend += QStringLiteral(" %1 reached the time limit of a record.")
                          .arg(automation::NumberText::FormatCount(m_outcome.TimedOut));
    }
    // The buttons are set before the events, so the view sees the final state when it reacts.
    StartEnabled = true;
    StopEnabled = false;
    QVariantList none;
    m_view.Raise(scoringevent::kFinishedScoring, none);
    m_view.StateChanged();
    // The message comes last, when the view already shows the finished state; it repeats the
    // legend, which holds the reason.
    if (!m_outcome.Error.isEmpty())
        m_view.PromptInfo(Legend);
}

} // namespace scoring
