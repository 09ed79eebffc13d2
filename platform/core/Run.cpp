#include "platform/core/Run.h"
#include "platform/core/runfile/RunFileProbe.h"

#include "interfaces/MrvnError.h"
#include "platform/core/CoreDataSet.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/FunctionSet.h"
#include "platform/core/Model.h"
#include "platform/core/ModelHistory.h"
#include "platform/core/ReleaseElsewhere.h"
#include "platform/core/RunFiles.h"
#include "platform/core/RunParameters.h"
#include "platform/core/SqliteConnection.h"
#include "platform/core/SqliteDamage.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/MissingCounts.h"
#include "platform/core/runfile/ModelStructure.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SettingLimits.h"
#include "platform/core/runfile/ThresholdTypes.h"
#include "platform/core/runfile/SqliteInterrupt.h"
#include "platform/core/runfile/TimeSeriesWindow.h"
#include "platform/core/runfile/WorkStatRates.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/engine/SettingsCheck.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#define XXH_INLINE_ALL
#include <xxhash.h>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace core {

namespace keys = runfile::keys;

namespace {
constexpr const char* kSource = "Run";
// A read the user stopped ends as a stopped opening does.
static_assert(runfile::kReadStopped == errors::kCancelled);
// A save the user stopped ends as a stopped read does.
static_assert(runfile::writer::kWriteStopped == errors::kCancelled);
} // namespace

namespace {
// A digest of everything WriteAll puts into the file but the data sets
// (written only when they changed): two equal digests mean the same rows.
// Every member of the rows is taken; a new member must be added here (the
// size checks below catch a row that grew).
class ContentDigest {
public:
    void Add(std::int64_t v) { m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v)); }
    void Add(double v) { m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v)); }
    void Add(bool v) { Add(static_cast<std::int64_t>(v ? 1 : 0)); }
    void Add(int v) { Add(static_cast<std::int64_t>(v)); }
    void Add(const std::string& v)
    {
        Add(static_cast<std::int64_t>(v.size()));
        m_hash.addData(QByteArrayView(v.data(), static_cast<qsizetype>(v.size())));
    }
    template <typename T>
    void Add(const std::vector<T>& v)
    {
        Add(static_cast<std::int64_t>(v.size()));
        for (const T& x : v)
            Add(x);
    }
    void Add(const runfile::ParamEntry& p)
    {
        Add(p.Section);
        Add(p.Name);
        Add(p.Value.Type);
        Add(p.Value.Int);
        Add(p.Value.Float);
        Add(p.Value.Text);
        Add(p.Value.IntReal.has_value());
        Add(p.Value.IntReal.value_or(0.0));
        Add(p.Stored.has_value());
        if (p.Stored)
            for (const auto* cell : {&p.Stored->ValType, &p.Stored->IntValue, &p.Stored->FloatValue,
                                     &p.Stored->LongText}) {
                Add(cell->Of);
                Add(cell->Whole);
                Add(cell->Number);
                Add(cell->Characters);
                Add(cell->Blob);
            }
    }
    void Add(const runfile::FunctionRow& f)
    {
        Add(f.Index);
        Add(f.Type);
        Add(f.Name);
        Add(f.Arity);
        Add(f.Selected);
        Add(f.Editable);
        Add(f.ShortDef);
        Add(f.Symbol);
        Add(f.Weight);
        Add(f.ItemType);
        Add(f.ParamList);
        Add(f.Definition);
    }
    void Add(const runfile::VariableImportance& v)
    {
        Add(v.ColumnIndex);
        Add(v.Importance);
        Add(v.Type);
    }
    void Add(const runfile::StoredModel& m)
    {
        for (std::int64_t v : {m.Id, static_cast<std::int64_t>(m.Index), static_cast<std::int64_t>(m.Generation),
                               static_cast<std::int64_t>(m.Selected), static_cast<std::int64_t>(m.Tested),
                               static_cast<std::int64_t>(m.RunIndex), static_cast<std::int64_t>(m.Genes),
                               static_cast<std::int64_t>(m.Head), static_cast<std::int64_t>(m.GeneLength),
                               static_cast<std::int64_t>(m.LinkingFunction), static_cast<std::int64_t>(m.EngineKind),
                               static_cast<std::int64_t>(m.ConstantsPerGene)})
            Add(v);
        Add(m.Chromosome);
        Add(m.Constants);
        Add(m.Sizes);
        for (double v : {m.TrainFitness,      m.TestFitness,   m.TrainMaxFitness, m.TestMaxFitness,  m.TrainRSquare,
                         m.TestRSquare,       m.TrainAccuracy, m.TestAccuracy,    m.TrainCorreCoeff, m.TestCorreCoeff,
                         m.RoundingThreshold, m.Slope,         m.Intercept,       m.TargetMax,       m.TargetMin,
                         m.TrainAverage,      m.TrainStdev,    m.TrainMin,        m.TrainMax,        m.TrainWorkStats,
                         m.TestWorkStats})
            Add(v);
        for (long v : {m.TrainTP, m.TrainTN, m.TrainFP, m.TrainFN, m.TestTP, m.TestTN, m.TestFP, m.TestFN,
                       m.TargetNoOfMaxVals, m.TrainCalcErrors, m.TestCalcErrors})
            Add(v);
        // The outputs (a million on a large run) go in through their own
        // digest (ResultDigests).
        Add(m.Importances);
    }
    void AddBytes(const QByteArray& bytes) { m_hash.addData(bytes); }
    QByteArray Result() const { return m_hash.result(); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Blake2b_256};
};

// A digest of each model's outputs on its training records, in the models'
// order, read where the models hold them. Saves compare it with the one of
// the last write to leave unchanged outputs in the file; it is taken on the
// window's thread at every save, so it is a fast 128-bit hash (milliseconds
// for a million outputs, where a cryptographic one took tens) and needs no
// more than telling a change.
QByteArray OutputsDigest(const std::vector<double>& results)
{
    const XXH128_hash_t hash = XXH3_128bits(results.data(), results.size() * sizeof(double));
    const std::uint64_t parts[] = {hash.low64, hash.high64, static_cast<std::uint64_t>(results.size())};
    return QByteArray(reinterpret_cast<const char*>(parts), static_cast<qsizetype>(sizeof parts));
}

std::vector<QByteArray> ResultDigests(const ModelHistory& models)
{
    const std::size_t count = static_cast<std::size_t>(std::max(0L, models.Count()));
    std::vector<QByteArray> digests;
    digests.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        digests.push_back(OutputsDigest(models.OutputsAt(i)));
    return digests;
}

// The outputs of the models whose rows a write puts into the file (all but
// those `kept` names), put into the rows taken without them. A copy made
// elsewhere of the same values is moved in (`offered`, its digests
// `offeredDigests`, those of the models `digests`); the others are copied
// from the models here. Copying a million values a model into fresh memory
// is most of what a save's start costs the thread that owns the run: with
// `later`, the models left to copy are only listed there (by position), for
// the write to copy on its own thread.
void CopyWrittenOutputs(const ModelHistory& models, std::vector<runfile::StoredModel>& stored,
                        const std::set<std::int64_t>& kept, const std::vector<QByteArray>& digests,
                        std::vector<std::vector<double>>& offered, std::vector<std::size_t>* later = nullptr)
{
    std::vector<QByteArray> offeredDigests;
    offeredDigests.reserve(offered.size());
    for (const auto& outputs : offered)
        offeredDigests.push_back(OutputsDigest(outputs));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i].Id > 0 && kept.count(stored[i].Id) != 0)
            continue;
        const std::vector<double>& own = models.OutputsAt(i);
        bool moved = false;
        for (std::size_t k = 0; k < offered.size() && !moved; ++k)
            // The digest finds the copy; only the same values are taken.
            if (i < digests.size() && offeredDigests[k] == digests[i] && offered[k] == own) {
                stored[i].Results = std::move(offered[k]);
                offered[k].clear();
                offeredDigests[k].clear();
                moved = true;
            }
        if (moved)
            continue;
        if (later)
            later->push_back(i);
        else
            stored[i].Results = own;
    }
}

QByteArray DigestOf(const std::vector<runfile::ParamEntry>& parameters,
                    const std::vector<runfile::FunctionRow>& functions, const std::vector<runfile::StoredModel>& stored,
                    const std::vector<QByteArray>& results)
{
    ContentDigest digest;
    digest.Add(parameters);
    digest.Add(functions);
    digest.Add(static_cast<std::int64_t>(stored.size()));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        digest.Add(stored[i]);
        digest.AddBytes(results[i]);
    }
    return digest.Result();
}

// The outputs' digests by model id, once the models have their ids.
std::map<std::int64_t, QByteArray> ResultsById(const std::vector<runfile::StoredModel>& stored,
                                               const std::vector<QByteArray>& results)
{
    std::map<std::int64_t, QByteArray> byId;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (stored[i].Id > 0)
            byId[stored[i].Id] = results[i];
    return byId;
}

void WriteRows(runfile::SqliteDb& db, const std::vector<runfile::ParamEntry>& parameters,
               const std::vector<runfile::FunctionRow>& functions, std::vector<runfile::StoredModel>& stored,
               const std::set<std::int64_t>& keepResults, const std::function<bool()>& goOn = {},
               const std::function<void(double)>& share = {})
{
    runfile::writer::WriteParameters(db, parameters);
    runfile::writer::WriteFunctionSet(db, functions);
    runfile::writer::WriteModels(db, stored, keepResults, goOn, share);
}

// A working copy made for the run is written without waiting for the disk
// at every commit: a program that is killed leaves it whole (the journal
// undoes an unfinished write when the file is next opened), and after a
// crash of the system it is a leftover that is never read again. The user's
// own file gets its sync when the run is saved to it (RunFiles).
void SkipSyncs(runfile::SqliteDb& db) { db.Exec("PRAGMA synchronous = OFF"); }

// A write of new models' outputs (tens of megabytes of pages on a large run)
// keeps the pages it changes in memory up to this much, so that they reach
// the file once, at the commit, rather than in spills along the way.
constexpr int kWriteCacheKb = 65536;
void KeepPagesForCommit(runfile::SqliteDb& db)
{
    db.Exec("PRAGMA cache_size = -" + std::to_string(kWriteCacheKb));
}

#if defined(__x86_64__) && defined(__GLIBCXX__)
static_assert(sizeof(runfile::ParamValue) == 72, "a stored parameter changed: update ContentDigest");
static_assert(sizeof(runfile::StoredCell) == 64, "a stored cell changed: update ContentDigest");
static_assert(sizeof(runfile::FunctionRow) == 232, "a function row changed: update ContentDigest");
static_assert(sizeof(runfile::StoredModel) == 464, "a stored model changed: update ContentDigest");
static_assert(sizeof(runfile::VariableImportance) == 24, "a variable importance changed: update ContentDigest");
#endif
} // namespace

namespace {
// Largest number of arguments of a function of a function set.
constexpr long kMaxFunctionArity = 4;

[[noreturn]] void Damaged(const std::string& why)
{
    throw MrvnError(errors::kNotRunFile, kSource, "The run file is damaged: " + why);
}

// Refuses a file that fails SQLite's quick integrity check: such a file can
// read back altered data.
void CheckIntegrity(runfile::SqliteDb& db)
{
    std::string problem;
    if (!db.QuickCheck(problem))
        Damaged("its database fails the integrity check (" + problem + ").");
}
} // namespace

struct Run::Content {
    std::string Version;
    std::string TemplateName;
    std::vector<runfile::ParamEntry> Parameters;
    std::vector<runfile::FunctionRow> Functions;
    std::vector<runfile::StoredModel> Models;
    runfile::DataMatrix Training, Validation, TestingSeries, TimeSeries;
    bool HasValidation = false;
    bool HasTestingSeries = false;
};

Run::Run(QObject* parent)
    : QObject(parent)
    , m_connection(new SqliteConnection(this))
    , m_parameters(std::make_unique<RunParameters>())
    , m_functions(std::make_unique<core::FunctionSet>())
    , m_models(std::make_unique<ModelHistory>([this](Model& m) { BindModel(m); }))
    , m_rollbacks(std::make_shared<RollbackGate>())
{}

Run::~Run()
{
    CloseRun();
    // The data sets go on a thread of their own: closing a million-record
    // run never holds the thread that closed it.
    ReleaseElsewhere(std::vector<std::shared_ptr<CoreDataSet>>{std::move(m_training), std::move(m_validation),
                                                               std::move(m_testingSeries)});
}

void Run::CloseRun()
{
    SettleWrite();
    m_offeredOutputs.clear();
    m_connection->Close();
    // Only the copy this run made is deleted: never a path set from outside.
    if (!m_ownedWorkingCopy.isEmpty()) {
        QFile::remove(m_ownedWorkingCopy);
        QFile::remove(m_ownedWorkingCopy + QStringLiteral("-journal"));
        QFile::remove(m_ownedWorkingCopy + QStringLiteral("-wal"));
        QFile::remove(m_ownedWorkingCopy + QStringLiteral("-shm"));
        m_ownedWorkingCopy.clear();
    }
}

runfile::SqliteDb& Run::Db()
{
    SettleWrite();
    if (!m_connection->IsOpen())
        throw MrvnError(91, kSource, "The run has no open run file.");
    return m_connection->Db();
}

void Run::BindModel(Model& model)
{
    core::FunctionSet* functions = m_functions.get();
    model.BindArity([functions](long index) { return functions->ArityOf(index); });
    model.BindSymbols(
        [functions](long index) { return functions->ArityOf(index) < 0 ? QString() : functions->Symbol(index); });
    model.BindRunPath([this] { return Path(); });
}

// ------------------------------------------------------------------ identity

QString Run::Name() const
{
    const QString path = m_originalPath.isEmpty() ? m_path : m_originalPath;
    if (!path.isEmpty())
        return QFileInfo(path).completeBaseName();
    return m_templateName;
}

void Run::SetOriginalPath(const QString& path)
{
    const bool renamed = path != m_originalPath;
    m_originalPath = path;
    if (renamed)
        emit Retitled();
}

void Run::SetChanged(bool changed)
{
    const bool flipped = changed != m_changed;
    m_changed = changed;
    if (flipped)
        emit Retitled();
}

QString Run::Author() const
{
    return m_parameters->Exists(QString::fromLatin1(keys::kAuthor)) ? m_parameters->Item().Value.toString() : QString();
}

void Run::SetAuthor(const QString& author)
{
    m_parameters->Add(RunParameters::SplitKey(QString::fromLatin1(keys::kAuthor)), {author, kParamString});
}

QString Run::Comments() const
{
    return m_parameters->Exists(QString::fromLatin1(keys::kComments)) ? m_parameters->Item().Value.toString()
                                                                      : QString();
}

void Run::SetComments(const QString& comments)
{
    m_parameters->Add(RunParameters::SplitKey(QString::fromLatin1(keys::kComments)), {comments, kParamString});
}

// ------------------------------------------------------------------ settings

IRunParameters* Run::Parameters() { return m_parameters.get(); }

long Run::ParamLong(const char* key, long fallback) const
{
    const long v = m_parameters->GetParamLong(QString::fromLatin1(key));
    return v == IRunParameters::kMissingLong ? fallback : v;
}

double Run::ParamDouble(const char* key, double fallback) const
{
    const QString k = QString::fromLatin1(key);
    if (!m_parameters->Exists(k))
        return fallback;
    bool ok = false;
    const QVariant v = m_parameters->Item().Value;
    const double d = v.typeId() == QMetaType::QString ? QLocale::c().toDouble(v.toString(), &ok) : v.toDouble(&ok);
    return ok ? d : fallback;
}

long Run::ProblemCategory() const { return ParamLong(keys::kProblemCategory, 0); }

long Run::EngineKind() const
{
    const long kind = ParamLong(keys::kEngineKind, -1);
    if (kind >= 0 && kind <= 3)
        return kind;
    // Runs with random numerical constants need the engine that carries them.
    return ParamLong(keys::kNCuse, 0) != 0 ? 2 : 0;
}

long Run::FitnessFunction() const { return ParamLong(keys::kErrorType, 0); }

void Run::SetFitnessFunction(long id)
{
    m_parameters->Add(RunParameters::SplitKey(QString::fromLatin1(keys::kErrorType)),
                      {QVariant(static_cast<int>(id)), kParamLong});
}

long Run::ThresholdType() const { return ParamLong(keys::kThresholdType, 0); }

long Run::GeneSize() const
{
    // A head the file holds as no whole number ('abc', NULL, 2.5) has no
    // gene size: the check before a run refuses it as it stands, and nothing
    // is sized from a stand-in.
    const auto head = m_parameters->SizedSetting(QString::fromLatin1(keys::kHead), 0);
    if (!head.IsNumber() || head.Number != std::trunc(head.Number))
        return 0;
    return runfile::codes::GeneLength(EngineKind(), ParamLong(keys::kHead, 0), std::max(1L, m_functions->MaxArity()));
}

double Run::MaxFitness(int dataSet) const
{
    return ParamDouble(dataSet == 2 ? keys::kTestMaxFitness : keys::kTrainMaxFitness, 1000.0);
}

bool Run::AppendToHistory() const { return ParamLong(keys::kAppendToHistory, 0) != 0; }

void Run::SetAppendToHistory(bool value)
{
    m_parameters->Add(RunParameters::SplitKey(QString::fromLatin1(keys::kAppendToHistory)), {value, kParamBoolean});
}

void Run::SetLogisticSetting(long value)
{
    m_parameters->Add(RunParameters::SplitKey(keys::kLogisticSetting), {QVariant(static_cast<int>(value)), kParamLong});
}

void Run::SetClassificationSetting(long value)
{
    m_parameters->Add(RunParameters::SplitKey(keys::kClassificationSetting),
                      {QVariant(static_cast<int>(value)), kParamLong});
}

bool Run::UsesCostGainMatrix(long id) const { return runfile::fitness::UsesCostGainMatrix(id); }
bool Run::UsesBounds(long id) const { return runfile::fitness::UsesBounds(id); }
bool Run::UsesIncrement(long id) const { return runfile::fitness::UsesIncrement(id); }
bool Run::UsesRelativeSimpleModel(long id) const { return runfile::fitness::UsesRelativeSimpleModel(id); }
bool Run::UsesReward(long id) const { return runfile::fitness::UsesReward(id); }

bool Run::ValidateSettings(QString& reason) const
{
    // The limits the engine applies, read from the parameters as the engine
    // reads them.
    runfile::limits::RunSettings settings;
    settings.Category = ParamDouble(keys::kProblemCategory, 0);
    const auto sized = [&](const char* key, const runfile::limits::StoredSetting& fallback) {
        return m_parameters->SizedSetting(QString::fromLatin1(key), fallback.Number);
    };
    settings.Genes = sized(keys::kGenes, settings.Genes);
    settings.Head = sized(keys::kHead, settings.Head);
    settings.Population = sized(keys::kChromosomes, settings.Population);
    settings.WithConstants = EngineKind() >= 2;
    settings.ConstantsPerGene = sized(keys::kNCnumconsts, settings.ConstantsPerGene);
    settings.LinkingFunction = ParamDouble(keys::kLinkingFunction, settings.Category == 3 ? 10001 : 0);
    settings.Fitness = ParamDouble(keys::kErrorType, runfile::fitness::kRMSE);
    settings.ThresholdType = ParamDouble(keys::kThresholdType, runfile::thresholdtype::kRoc);
    settings.Threshold = ParamDouble(keys::kThreshold, 0.5);
    const auto rate = [&](const char* key) {
        settings.Rates.emplace_back(runfile::SplitParamKey(key).second, ParamDouble(key, 0));
    };
    for (const char* key : keys::kGeneOperatorRates)
        rate(key);
    if (settings.WithConstants)
        for (const char* key : keys::kConstantOperatorRates)
            rate(key);
    const auto items = m_functions->GetFunctions();
    settings.Functions = static_cast<long>(
        std::count_if(items.begin(), items.end(), [](const auto& f) { return f.selected && f.itemtype != 2; }));
    // In the engine's order: the settings that size its memory, the
    // function set, then the others.
    if (const std::string why = runfile::limits::CheckSizedSettings(settings); !why.empty()) {
        reason = QString::fromStdString(why);
        return false;
    }
    // The function set in the engine's own words.
    if (const std::string why = engine::CheckFunctionRows(m_functions->ToRows()); !why.empty()) {
        reason = QString::fromStdString(why);
        return false;
    }
    if (const std::string why = runfile::limits::CheckRunSettings(settings); !why.empty()) {
        reason = QString::fromStdString(why);
        return false;
    }
    if (!m_training || m_training->Rows() == 0) {
        reason = QStringLiteral("The run has no training data.");
        return false;
    }
    // Classification, logic synthesis and logistic regression tell two
    // classes apart; the response is the last column of both sets.
    const long category = ProblemCategory();
    if (category == 1 || category == 3 || category == 4) {
        std::set<double> classes;
        for (const auto* set : {m_training.get(), m_validation.get()}) {
            if (!set)
                continue;
            const auto& data = set->Data();
            if (data.Columns > 0)
                classes.insert(data.Column(data.Columns - 1), data.Column(data.Columns - 1) + data.Rows);
        }
        if (classes.size() > 2) {
            // The Data menu makes two classes of them.
            reason = QStringLiteral("The response variable has %1 classes: this problem needs exactly two. Make two "
                                    "classes of them with Data > Merge Classes.")
                         .arg(classes.size());
            return false;
        }
    }
    reason.clear();
    return true;
}

IFunctionSet* Run::FunctionSet() { return m_functions.get(); }

bool Run::UsesUdfs() const
{
    const auto items = m_functions->GetFunctions();
    return std::any_of(items.begin(), items.end(), [](const auto& f) { return f.selected && f.itemtype == 2; });
}

bool Run::UsesDdfs() const
{
    const auto items = m_functions->GetFunctions();
    return std::any_of(items.begin(), items.end(), [](const auto& f) { return f.selected && f.itemtype == 1; });
}

// ------------------------------------------------------------------ models

IModelHistory* Run::Models() { return m_models.get(); }
bool Run::HasModels() const { return m_models->Count() > 0; }

// ------------------------------------------------------------------ data

std::shared_ptr<IDataSet> Run::GetDataset(int code)
{
    switch (code) {
    case kTraining: return m_training;
    case kValidation: return m_validation;
    case kTestingSeries: return m_testingSeries;
    default: return nullptr;
    }
}

bool Run::HasDataSet(int code) const
{
    switch (code) {
    case kTraining: return m_training != nullptr;
    case kValidation: return m_validation != nullptr;
    case kTestingSeries: return m_testingSeries != nullptr;
    default: return false;
    }
}

bool Run::HasTestingSet() const { return m_validation != nullptr && m_validation->Rows() > 0; }

long Run::RecordCount() const
{
    long highest = 0;
    for (const auto* set : {m_training.get(), m_validation.get()}) {
        if (!set)
            continue;
        for (auto id : set->Data().RowIds)
            highest = std::max(highest, static_cast<long>(id));
    }
    return highest;
}

long Run::OriginalDataSetCount() const
{
    if (!m_connection->IsOpen() || !m_connection->Db().TableExists("OriginalDataMetaData"))
        return HasTestingSet() ? 2 : 1;
    auto s = m_connection->Db().Prepare("SELECT COUNT(*) FROM OriginalDataMetaData");
    return s.Step() ? static_cast<long>(s.GetInt64(0)) : 0;
}

namespace {
long MetaRecords(runfile::SqliteDb& db, int setId)
{
    if (!db.IsOpen() || !db.TableExists("OriginalDataMetaData"))
        return -1;
    auto s = db.Prepare("SELECT Records FROM OriginalDataMetaData WHERE SetId = ? ORDER BY Id DESC LIMIT 1");
    s.Bind(1, setId);
    return s.Step() ? static_cast<long>(s.GetInt64(0)) : 0;
}
} // namespace

long Run::OriginalTrainingRecords() const
{
    const long n = MetaRecords(m_connection->Db(), 1);
    return n >= 0 ? n : (m_training ? m_training->Rows() : 0);
}

long Run::OriginalTestingRecords() const
{
    const long n = MetaRecords(m_connection->Db(), 2);
    return n >= 0 ? n : (m_validation ? m_validation->Rows() : 0);
}

void Run::SaveDataSets()
{
    auto& db = Db();
    runfile::SqliteTransaction sp(db);
    if (m_training && m_training->Changed())
        runfile::writer::WriteData(db, runfile::DataTable::Training, m_training->Data());
    if (m_validation && m_validation->Changed())
        runfile::writer::WriteData(db, runfile::DataTable::Testing, m_validation->Data());
    if (m_training && m_training->Changed() && m_training->WindowCount() > 0) {
        runfile::DataMatrix series;
        series.Rows = m_training->WindowCount();
        series.Columns = 1;
        for (int i = 0; i < series.Rows; ++i)
            series.Values.push_back(m_training->Value(0, i));
        runfile::writer::WriteData(db, runfile::DataTable::TimeSeriesTesting, series);
    }
    sp.Commit();
    if (m_training)
        m_training->SetChanged(false);
    if (m_validation)
        m_validation->SetChanged(false);
}

bool Run::SaveStatistics()
{
    auto& db = Db();
    runfile::SqliteTransaction sp(db);
    db.Exec("DELETE FROM DataSetStatistics");
    auto s = db.Prepare("INSERT INTO DataSetStatistics (DataSetId, ColumnIndex, Centroid, Medoid, Minimum, Maximum, "
                        "StandardDeviation) VALUES (?, ?, ?, ?, ?, ?, ?)");
    const std::pair<int, CoreDataSet*> sets[] = {{1, m_training.get()}, {2, m_validation.get()}};
    for (const auto& [id, set] : sets) {
        if (!set)
            continue;
        if (!set->HasGlobalRecordStatistics())
            set->CalculateStatistics(nullptr);
        for (int c = 0; c < set->Columns(); ++c) {
            s.Reset();
            s.Bind(1, id).Bind(2, c).Bind(3, set->GetGlobalCentroid(c)).Bind(4, set->GetGlobalMedoid(c));
            s.Bind(5, set->GetMin(c)).Bind(6, set->GetMax(c)).Bind(7, set->GetStandardDeviation(c));
            s.Run();
        }
    }
    sp.Commit();
    return true;
}

void Run::ForgetStatistics()
{
    auto& db = Db();
    if (db.TableExists("DataSetStatistics"))
        db.Exec("DELETE FROM DataSetStatistics");
}

void Run::ReloadDataSets()
{
    runfile::RunFileReader reader(Db());
    auto content = std::make_unique<Content>();
    ReadDataSets(reader, *content);
    AdoptDataSets(*content);
}

namespace {
// On the run's thread, before it takes what a work away from its thread
// left: raises what the work failed with, or, where it left nothing to take,
// that it did not end (`notEnded`).
void RaiseUnlessEnded(const std::exception_ptr& error, bool ended, const char* notEnded)
{
    if (error)
        std::rethrow_exception(error);
    if (!ended)
        throw MrvnError(5, kSource, notEnded);
}

// The share of a reading of the records, told to `progress` from `from` to
// `to` as they are read and as the memory for them is taken before (each
// counting half), against about `expected` records. Heard from any thread
// that reads a part.
class RecordsShare {
public:
    RecordsShare(std::function<void(double)> progress, double from, double to, std::int64_t expected)
        : m_progress(std::move(progress))
        , m_from(from)
        , m_to(to)
        , m_expected(expected)
    {}
    // The listener of the records read and taken; none without a progress.
    runfile::RunFileReader::RowsRead Listener()
    {
        if (!m_progress)
            return {};
        return [this](std::int64_t rows) {
            const std::lock_guard<std::mutex> lock(m_telling);
            m_done += rows;
            if (m_expected > 0)
                m_progress(
                    m_from
                    + (m_to - m_from)
                          * std::min(1.0, static_cast<double>(m_done) / (2.0 * static_cast<double>(m_expected))));
        };
    }

private:
    const std::function<void(double)> m_progress;
    const double m_from, m_to;
    const std::int64_t m_expected;
    std::mutex m_telling;
    std::int64_t m_done = 0;
};
} // namespace

// The data sets read through a read-only connection of the reading's own
// and made ready there (their extremes worked out), then taken by the run:
// the run's own thread only swaps them in.
class Run::DataSetsRead final : public IDataSetsRead {
public:
    // `expected`: about how many records the file's data tables hold (the
    // shares told follow it).
    DataSetsRead(Run& run, std::string path, std::int64_t expected = 0)
        : m_run(run)
        , m_path(std::move(path))
        , m_expected(expected)
    {}
    void Read() override { ReadUnlessStopped({}); }
    void ReadUnlessStopped(const work::ContinueCallback& goOn) override { ReadTellingShare({}, goOn); }
    void ReadTellingShare(const work::ProgressCallback& progress, const work::ContinueCallback& goOn) override
    {
        // The records read take this share (the memory taken for a record
        // before it is read counting as much as its reading); making the
        // data sets of them (their extremes worked out) the rest.
        constexpr double kRecordsShare = 0.95;
        RecordsShare records(progress, 0.0, kRecordsShare, m_expected);
        const runfile::RunFileReader::RowsRead told = records.Listener();
        try {
            runfile::SqliteDb db(m_path, runfile::SqliteDb::Mode::ReadOnly);
            runfile::RunFileReader reader(db);
            Content content;
            ReadDataSets(reader, content, {}, goOn, told, told);
            work::Report(progress, kRecordsShare, 1.0);
            m_sets = std::make_unique<DataSets>(MakeDataSets(content));
            work::Report(progress, 1.0, 1.0);
        } catch (...) {
            m_error = std::current_exception();
        }
    }
    void Adopt() override
    {
        RaiseUnlessEnded(m_error, m_sets != nullptr, "The data sets were not read.");
        m_run.TakeDataSets(std::move(*m_sets));
        m_sets.reset();
    }

private:
    Run& m_run;
    std::string m_path;
    std::int64_t m_expected;
    std::unique_ptr<DataSets> m_sets;
    std::exception_ptr m_error;
};

std::unique_ptr<IDataSetsRead> Run::BeginReloadDataSets()
{
    std::string file = FileOthersSee();
    if (file.empty())
        return nullptr;
    // The records read again are about those held now (a partition moves
    // them between the sets, a normalisation changes their values).
    std::int64_t held = 0;
    for (const auto* set : {m_training.get(), m_validation.get(), m_testingSeries.get()})
        if (set)
            held += set->Rows();
    return std::make_unique<DataSetsRead>(*this, std::move(file), held);
}

std::string Run::FileOthersSee()
{
    // Another connection sees what the run's own sees only in a file on disk
    // without a write under way in the run's connection.
    sqlite3* handle = Db().Handle();
    const char* file = sqlite3_db_filename(handle, "main");
    if (file == nullptr || *file == '\0' || sqlite3_txn_state(handle, "main") == SQLITE_TXN_WRITE)
        return {};
    return file;
}

std::string Run::FileOthersMayWrite()
{
    // Another connection writes the file only when the run's own holds no
    // transaction: a read of it would keep the writer from its commit.
    return sqlite3_txn_state(Db().Handle(), "main") == SQLITE_TXN_NONE ? FileOthersSee() : std::string();
}

// The training records of a time series formed anew and written through a
// connection of the writing's own, then read back as DataSetsRead reads
// them; the run's own thread only swaps the data sets in.
class Run::SeriesWindowsWrite final : public IDataSetsWrite {
public:
    SeriesWindowsWrite(Run& run, std::string path, std::vector<double> raw, runfile::TimeSeriesWindow window)
        : m_run(run)
        , m_path(std::move(path))
        , m_raw(std::move(raw))
        , m_window(window)
        , m_read(run, m_path)
    {}
    bool Write(const work::ProgressCallback& progress, const work::ContinueCallback& goOn) override
    {
        // The share of each part: forming, writing the records, the series
        // held back, and reading back.
        constexpr double kFormed = 0.05, kWritten = 0.75, kHeld = 0.8;
        const auto part = [&progress](double from, double to) {
            return [&progress, from, to](double share) {
                work::Report(progress, from + (to - from) * share, 1.0);
                return true;
            };
        };
        try {
            if (!work::GoOn(goOn))
                return false;
            runfile::DataMatrix windows = SeriesWindows(m_raw, m_window);
            runfile::DataMatrix held;
            held.Columns = 1;
            held.Values.assign(m_raw.end() - m_window.Held, m_raw.end());
            held.Rows = static_cast<int>(held.Values.size());
            work::Report(progress, kFormed, 1.0);
            runfile::SqliteDb db(m_path, runfile::SqliteDb::Mode::ReadWrite);
            // As the run's own connection writes its working copy.
            db.Exec("PRAGMA synchronous = OFF");
            {
                runfile::SqliteTransaction t(db);
                const auto asking = [&goOn](const std::function<bool(double)>& tell) {
                    return [&goOn, tell](double share) { return tell(share) && work::GoOn(goOn); };
                };
                runfile::writer::WriteData(db, runfile::DataTable::Training, windows, asking(part(kFormed, kWritten)));
                // Only held values replace the series held back, as
                // SaveDataSets writes them.
                if (held.Rows > 0)
                    runfile::writer::WriteData(db, runfile::DataTable::TimeSeriesTesting, held,
                                               asking(part(kWritten, kHeld)));
                if (!work::GoOn(goOn))
                    return false; // the transaction rolls the writing back
                t.Commit();
            }
            m_written = true;
            m_read.Read();
            work::Report(progress, 1.0, 1.0);
            return true;
        } catch (const MrvnError& e) {
            if (e.Number() == runfile::writer::kWriteStopped)
                return false;
            m_error = std::current_exception();
        } catch (...) {
            m_error = std::current_exception();
        }
        return false;
    }
    void Adopt() override
    {
        RaiseUnlessEnded(m_error, m_written, "The records of the series were not written.");
        m_run.SetChanged(true);
        // Written but not read back: the run reads them on its own thread.
        try {
            m_read.Adopt();
        } catch (const std::exception&) {
            m_run.ReloadDataSets();
        }
    }

private:
    Run& m_run;
    std::string m_path;
    std::vector<double> m_raw;
    runfile::TimeSeriesWindow m_window;
    DataSetsRead m_read;
    bool m_written = false;
    std::exception_ptr m_error;
};

std::unique_ptr<IDataSetsWrite> Run::BeginSeriesWindows(int embedding, int delay, int held)
{
    const runfile::TimeSeriesWindow window{embedding, delay, held};
    if (m_readOnly || !m_training || m_training->RawSeries().empty() || !window.IsValid()
        || window.Records(static_cast<std::int64_t>(m_training->RawSeries().size())) < 1 || m_inDataEdit
        || DataChanged())
        return nullptr;
    std::string file = FileOthersMayWrite();
    if (file.empty())
        return nullptr;
    return std::make_unique<SeriesWindowsWrite>(*this, std::move(file), m_training->RawSeries(), window);
}

// The rollbacks under way of writes let go of after a stop. Such a
// rollback ends on a thread of its own, holding the file's lock until it
// has put the pages back; a write of the run's own connection meanwhile
// could be refused as busy (one that read before it writes is refused at
// once), so the run's uses of its file wait for it.
struct Run::RollbackGate {
    std::mutex Lock;
    std::condition_variable Changed;
    int Pending = 0;

    void Begin()
    {
        std::lock_guard<std::mutex> guard(Lock);
        ++Pending;
    }
    void End()
    {
        {
            std::lock_guard<std::mutex> guard(Lock);
            --Pending;
        }
        Changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> guard(Lock);
        Changed.wait(guard, [this] { return Pending == 0; });
    }
};

// A mapping (the replacements of missing values, or the numbers of
// categories) recorded and written into the records through a connection
// of the writing's own, and the data sets read back through it before its
// transaction is committed: a stop anywhere before the commit leaves the
// file as it was, and the run takes the data sets on its own thread only
// once they are in the file.
class Run::MappingsWrite final : public IDataSetsWrite {
public:
    // Records the mapping and writes the records inside the open
    // transaction: `recorded` is called once the mapping is recorded (before
    // the first record is written); goOn is asked between statements and
    // progress told the share of the records written; false at a no.
    using Writing = std::function<bool(runfile::SqliteDb& db, const std::function<void()>& recorded,
                                       const std::function<bool()>& goOn,
                                       const std::function<void(double)>& progress)>;
    MappingsWrite(Run& run, std::string path, Writing writing, const char* notDone)
        : m_run(run)
        , m_path(std::move(path))
        , m_writing(std::move(writing))
        , m_notDone(notDone)
        , m_rollbacks(run.m_rollbacks)
    {}
    bool Write(const work::ProgressCallback& progress, const work::ContinueCallback& goOn) override
    {
        // The share of each part: the mapping recorded, the records
        // written, the data sets read back.
        constexpr double kRecorded = 0.02, kWritten = 0.4, kRead = 0.95;
        // Asked between the statements that change the records (a stretch
        // of rows each), and from inside SQLite while the data sets are read
        // back: a no is answered within a few milliseconds, the transaction
        // left open for its rollback elsewhere.
        runfile::WorkStop stop(goOn);
        Abandoned open;
        try {
            if (stop.Stopped())
                return false;
            open.Db = std::make_unique<runfile::SqliteDb>(m_path, runfile::SqliteDb::Mode::ReadWrite);
            runfile::SqliteDb& db = *open.Db;
            // As the run's own connection writes its working copy.
            db.Exec("PRAGMA synchronous = OFF");
            // The changed pages stay in memory until the commit: the file is
            // never written before it, and the rollback after a stop drops
            // them without writing pages back from the journal, which took
            // twice as long on a large run.
            db.Exec("PRAGMA cache_spill = OFF");
            // The right to write taken at once, waiting for a writing let go
            // of before to have rolled back (a deferred one would be refused
            // the upgrade from reading without waiting).
            db.Exec("BEGIN IMMEDIATE");
            DataSets sets;
            if (!WriteAndRead(db, stop, progress, sets, open, kRecorded, kWritten, kRead)) {
                // The rollback and the letting go of what was read take
                // long for a large run: elsewhere, so that the stop is
                // answered at once; the run's uses of the file wait for the
                // rollback.
                LetGo(std::move(open));
                return false;
            }
            // From here on the mapping is kept: a no comes too late.
            db.Commit();
            m_sets = std::make_unique<DataSets>(std::move(sets));
            work::Report(progress, 1.0, 1.0);
            return true;
        } catch (const MrvnError&) {
            // An interrupted statement fails as SQLite's interruption.
            if (stop.WasStopped()) {
                LetGo(std::move(open));
                return false;
            }
            m_error = std::current_exception();
        } catch (...) {
            m_error = std::current_exception();
        }
        return false;
    }
    void Adopt() override
    {
        RaiseUnlessEnded(m_error, m_sets != nullptr, m_notDone);
        m_run.TakeDataSets(std::move(*m_sets));
        m_sets.reset();
        m_run.SetChanged(true);
    }

private:
    // A writing let go of: its transaction rolled back and its connection
    // closed when it is destroyed, then the gate told, then what it read
    // freed.
    struct Abandoned {
        Abandoned() = default;
        Abandoned(Abandoned&&) = default;
        Abandoned& operator=(Abandoned&&) = default;
        ~Abandoned()
        {
            if (Gate)
                if (const std::function<void()> probe = RollbackProbe())
                    probe();
            try {
                if (Db && Db->IsOpen() && Db->InTransaction())
                    Db->Rollback();
            } catch (const MrvnError&) {
                // Closing the connection rolls back what is left.
            }
            Db.reset();
            if (Gate)
                Gate->End();
        }
        std::unique_ptr<Content> Read;
        std::unique_ptr<runfile::SqliteDb> Db;
        std::shared_ptr<RollbackGate> Gate; // told once the rollback ended
    };

    // Rolls the writing back on a thread of its own; the run waits for it
    // before it uses the file again.
    void LetGo(Abandoned open)
    {
        if (open.Db) {
            m_rollbacks->Begin();
            open.Gate = m_rollbacks;
        }
        ReleaseElsewhere(std::move(open));
    }

    // The writing and the reading back inside the open transaction, the
    // question asked from inside SQLite meanwhile; false at a no.
    bool WriteAndRead(runfile::SqliteDb& db, runfile::WorkStop& stop, const work::ProgressCallback& progress,
                      DataSets& sets, Abandoned& open, double recorded, double written, double read)
    {
        // The changes are asked between their statements, never from
        // inside one: SQLite rolls the whole transaction back inside an
        // interrupted change, which the stop would wait for.
        if (!m_writing(
                db, [&] { work::Report(progress, recorded, 1.0); }, [&stop] { return !stop.Stopped(); },
                [&](double share) { work::Report(progress, recorded + (written - recorded) * share, 1.0); }))
            return false;
        // An interrupted read rolls nothing back: the reading back is asked
        // from inside SQLite.
        const runfile::StatementInterrupt interrupt(db, stop);
        // Read inside the transaction: what it wrote, uncommitted.
        runfile::RunFileReader reader(db);
        open.Read = std::make_unique<Content>();
        ReadDataSets(reader, *open.Read,
                     [&](double share) { work::Report(progress, written + (read - written) * share, 1.0); });
        // A reader that took the interruption for an answer read less than
        // there is.
        if (stop.Stopped())
            return false;
        sets = MakeDataSets(*open.Read);
        if (stop.Stopped()) {
            ReleaseElsewhere(std::move(sets));
            return false;
        }
        return true;
    }

    Run& m_run;
    std::string m_path;
    Writing m_writing;
    const char* m_notDone;
    std::shared_ptr<RollbackGate> m_rollbacks;
    std::unique_ptr<DataSets> m_sets;
    std::exception_ptr m_error;
};

std::unique_ptr<IDataSetsWrite> Run::BeginMissingMappings(std::vector<MissingChange> changes)
{
    if (m_readOnly || m_inDataEdit || DataChanged())
        return nullptr;
    std::string file = FileOthersMayWrite();
    if (file.empty())
        return nullptr;
    MappingsWrite::Writing writing = [changes = std::move(changes)](
                                         runfile::SqliteDb& db, const std::function<void()>& recorded,
                                         const std::function<bool()>& goOn,
                                         const std::function<void(double)>& progress) {
        std::vector<int> columns;
        for (const MissingChange& c : changes) {
            RecordMissingMapping(db, c.Column, c.Representation, c.Value, c.Type);
            if (std::find(columns.begin(), columns.end(), c.Column) == columns.end())
                columns.push_back(c.Column);
        }
        if (!goOn())
            return false;
        recorded();
        return WriteMissingMappings(db, columns, goOn, progress);
    };
    return std::make_unique<MappingsWrite>(*this, std::move(file), std::move(writing),
                                           "The missing values were not mapped.");
}

std::unique_ptr<IDataSetsWrite> Run::BeginCategoryMappings(std::vector<CategoryChange> changes)
{
    if (m_readOnly || m_inDataEdit || DataChanged())
        return nullptr;
    std::string file = FileOthersMayWrite();
    if (file.empty())
        return nullptr;
    MappingsWrite::Writing writing = [changes = std::move(changes)](
                                         runfile::SqliteDb& db, const std::function<void()>& recorded,
                                         const std::function<bool()>& goOn,
                                         const std::function<void(double)>& progress) {
        return WriteCategoryMappings(db, changes, recorded, goOn, progress);
    };
    return std::make_unique<MappingsWrite>(*this, std::move(file), std::move(writing),
                                           "The categories were not mapped.");
}

void Run::ReadDataSets(runfile::RunFileReader& reader, Content& content,
                       const std::function<void(double)>& progress, const work::ContinueCallback& goOn,
                       const std::function<void(std::int64_t)>& rowsRead,
                       const std::function<void(std::int64_t)>& rowsTaken)
{
    content.Training = reader.ReadData(runfile::DataTable::Training, goOn, rowsRead, rowsTaken);
    if (progress)
        progress(0.85);
    content.HasValidation = reader.HasData(runfile::DataTable::Testing);
    if (content.HasValidation)
        content.Validation = reader.ReadData(runfile::DataTable::Testing, goOn, rowsRead, rowsTaken);
    if (progress)
        progress(0.95);
    content.HasTestingSeries = reader.HasData(runfile::DataTable::TimeSeriesTesting);
    if (content.HasTestingSeries)
        content.TestingSeries = reader.ReadData(runfile::DataTable::TimeSeriesTesting, goOn, rowsRead, rowsTaken);
    if (reader.HasData(runfile::DataTable::TimeSeries))
        content.TimeSeries = reader.ReadData(runfile::DataTable::TimeSeries, goOn, rowsRead, rowsTaken);
}

Run::DataSets Run::MakeDataSets(Content& content)
{
    DataSets sets;
    sets.Training = std::make_shared<CoreDataSet>(kTraining, std::move(content.Training));
    if (content.HasValidation)
        sets.Validation = std::make_shared<CoreDataSet>(kValidation, std::move(content.Validation));
    // The series of a time-series run are the last columns of their tables.
    if (content.HasTestingSeries) {
        const auto& m = content.TestingSeries;
        if (m.Columns > 0)
            sets.Training->SetSeries(std::vector<double>(m.Column(m.Columns - 1), m.Column(m.Columns - 1) + m.Rows));
        sets.TestingSeries = std::make_shared<CoreDataSet>(kTestingSeries, std::move(content.TestingSeries));
    }
    if (content.TimeSeries.Columns > 0) {
        const auto& t = content.TimeSeries;
        sets.Training->SetRawSeries(std::vector<double>(t.Column(t.Columns - 1), t.Column(t.Columns - 1) + t.Rows));
    }
    return sets;
}

void Run::TakeDataSets(DataSets sets)
{
    m_editReadSets = m_editReadSets || m_inDataEdit;
    std::swap(m_training, sets.Training);
    std::swap(m_validation, sets.Validation);
    std::swap(m_testingSeries, sets.TestingSeries);
    // The data sets let go of are freed on a thread of their own (those no
    // one else holds): a million records take a while to free.
    ReleaseElsewhere(std::vector<std::shared_ptr<CoreDataSet>>{std::move(sets.Training), std::move(sets.Validation),
                                                               std::move(sets.TestingSeries)});
}

void Run::AdoptDataSets(Content& content) { TakeDataSets(MakeDataSets(content)); }

// A change of the working file made through a connection of its own in one
// transaction, what the run reads of the file read back through the same
// connection before the commit, then taken by the run on its own thread.
class Run::FileChangeWrite final : public IDataSetsWrite {
public:
    FileChangeWrite(Run& run, std::string path, FileChange change)
        : m_run(run)
        , m_path(std::move(path))
        , m_change(std::move(change))
    {}
    bool Write(const work::ProgressCallback& progress, const work::ContinueCallback& goOn) override
    {
        // The share of each part: the change, reading back, the commit.
        constexpr double kChanged = 0.45, kRead = 0.9;
        runfile::WorkStop stop(goOn);
        const auto stopped = [&stop] { return stop.Stopped(); };
        try {
            work::Report(progress, 0.0, 1.0);
            if (stopped())
                return false;
            runfile::SqliteDb db(m_path, runfile::SqliteDb::Mode::ReadWrite);
            // As the run's own connection writes its working copy.
            db.Exec("PRAGMA synchronous = OFF");
            {
                const runfile::StatementInterrupt interrupt(db, stop);
                runfile::SqliteTransaction t(db);
                if (m_change.Change)
                    m_change.Change(db, stop.GoOn());
                work::Report(progress, kChanged, 1.0);
                if (stopped())
                    return false; // the transaction rolls the change back
                if (m_change.Read == Reread::DataSets) {
                    runfile::RunFileReader reader(db);
                    Content content;
                    ReadDataSets(reader, content);
                    if (stopped())
                        return false;
                    m_sets = std::make_unique<DataSets>(MakeDataSets(content));
                } else if (m_change.Read == Reread::Everything || m_change.Read == Reread::Models) {
                    const bool dataSets = m_change.Read == Reread::Everything;
                    m_content = ReadContent(db, {}, dataSets);
                    if (stopped())
                        return false;
                    if (dataSets)
                        m_sets = std::make_unique<DataSets>(MakeDataSets(*m_content));
                }
                work::Report(progress, kRead, 1.0);
                if (stopped())
                    return false;
                t.Commit();
            }
            m_written = true;
            // What follows the commit may be cut short by a stop: the change stays.
            if (m_change.Committed)
                m_change.Committed(db, stop.GoOn());
            work::Report(progress, 1.0, 1.0);
            return true;
        } catch (...) {
            // A statement the stop interrupted failed: the change was rolled back.
            if (m_written || !stop.WasStopped())
                m_error = std::current_exception();
            // Once committed, what was read is what the file holds.
            if (!m_written) {
                m_sets.reset();
                m_content.reset();
            }
        }
        return m_written;
    }
    void Adopt() override
    {
        if (m_error && !m_written)
            std::rethrow_exception(m_error);
        if (!m_written)
            throw MrvnError(errors::kCancelled, kSource, "The change of the run's file was stopped.");
        if (m_content) {
            m_run.m_version = QString::fromStdString(m_content->Version);
            m_run.m_templateName = QString::fromStdString(m_content->TemplateName);
            m_run.m_parameters->LoadRows(m_content->Parameters);
            m_run.m_functions->LoadRows(m_content->Functions);
            m_run.m_models->Load(std::move(m_content->Models));
            m_run.m_resultsAcrossDataChange.reset();
            m_content.reset();
        }
        if (m_sets) {
            m_run.TakeDataSets(std::move(*m_sets));
            m_sets.reset();
        }
        m_run.SetChanged(true);
    }

private:
    Run& m_run;
    std::string m_path;
    FileChange m_change;
    std::unique_ptr<Content> m_content;
    std::unique_ptr<DataSets> m_sets;
    bool m_written = false;
    std::exception_ptr m_error;
};

std::unique_ptr<IDataSetsWrite> Run::BeginFileChange(FileChange change)
{
    if (m_readOnly || m_inDataEdit || DataChanged())
        return nullptr;
    std::string file = FileOthersMayWrite();
    if (file.empty())
        return nullptr;
    return std::make_unique<FileChangeWrite>(*this, std::move(file), std::move(change));
}

void Run::NotifyDataSetsChanged() { SetChanged(true); }

void Run::DeleteValidationSet(const ProgressCallback& progress, const ContinueCallback& goOn)
{
    auto& db = Db();
    runfile::SqliteTransaction sp(db);
    runfile::writer::DropData(db, runfile::DataTable::Testing);
    // The missing values of the validation records no longer count; a stop
    // leaves the validation set as it was.
    if (!runfile::RecountMissing(
            db, runfile::MissingCountColumns(db), [&](double share) { work::Report(progress, share, 1.0); }, goOn))
        return;
    sp.Commit();
    m_validation = nullptr;
    m_editReadSets = m_editReadSets || m_inDataEdit;
    m_parameters->Add(RunParameters::SplitKey(QString::fromLatin1(keys::kTestSamples)), {0, kParamLong});
    SetChanged(true);
    work::Report(progress, 1, 1);
}

long Run::DeleteRecords(const std::vector<long>& recordIds, const ProgressCallback& progress,
                        const ContinueCallback& goOn)
{
    const std::set<long> ids(recordIds.begin(), recordIds.end());
    if (ids.empty() || !m_training)
        return 0;
    // Refuse when the training response would be left constant.
    const auto& train = m_training->Data();
    const int y = train.Columns - 1;
    std::set<double> remaining;
    for (int r = 0; r < train.Rows && remaining.size() < 2; ++r) {
        if (!ids.count(static_cast<long>(train.RowIds[r])))
            remaining.insert(train.At(y, r));
    }
    if (remaining.size() < 2)
        return kDeleteRefused;

    auto& db = Db();
    runfile::SqliteTransaction sp(db);
    long deleted = 0;
    long step = 0;
    // The missing-value counts follow the records left: a third of the work
    // when the file keeps any.
    const std::vector<int> missing = runfile::MissingCountColumns(db);
    const double total = static_cast<double>(ids.size()) * (missing.empty() ? 2 : 3);
    for (const char* table : {"TrainingSet", "TestingSet"}) {
        if (!db.TableExists(table))
            continue;
        auto s = db.Prepare(std::string("DELETE FROM ") + table + " WHERE row = ?");
        for (long id : ids) {
            if (goOn && !goOn())
                return 0; // the savepoint rolls the deletions back
            s.Reset();
            s.Bind(1, id).Run();
            deleted += db.Changes();
            work::Report(progress, static_cast<double>(++step), total);
        }
    }
    const auto counted = [&](double share) {
        work::Report(progress, static_cast<double>(step) + share * static_cast<double>(ids.size()), total);
    };
    if (!missing.empty() && !runfile::RecountMissing(db, missing, counted, goOn))
        return 0; // the savepoint rolls the deletions back
    sp.Commit();
    ReloadDataSets();
    m_parameters->Add(RunParameters::SplitKey(QString::fromLatin1(keys::kTrainSamples)),
                      {m_training->Rows(), kParamLong});
    if (m_validation)
        m_parameters->Add(RunParameters::SplitKey(QString::fromLatin1(keys::kTestSamples)),
                          {m_validation->Rows(), kParamLong});
    // The working file changed: the user must be asked before it is dropped.
    SetChanged(true);
    return deleted;
}

void Run::BeginDataEdit()
{
    if (m_inDataEdit)
        throw MrvnError(3034, kSource, "A data edit is already open.");
    Db().Begin();
    m_inDataEdit = true;
    m_editReadSets = false;
    m_changedBeforeEdit = m_changed;
    m_categorySnapshots.clear();
}

bool Run::EndDataEditInFile(bool keep)
{
    if (!m_inDataEdit)
        return false;
    // A commit that fails leaves the edit open; a rollback ends it whatever
    // becomes of it.
    if (keep)
        Db().Commit();
    m_inDataEdit = false;
    m_categorySnapshots.clear();
    if (!keep)
        Db().Rollback();
    return true;
}

void Run::CommitDataEdit()
{
    if (!EndDataEditInFile(true))
        return;
    ReloadDataSets();
    SetChanged(true);
}

void Run::CancelDataEdit()
{
    // A second cancel, or one without an edit, does nothing.
    if (EndDataEditInFile(false))
        ReloadDataSets();
}

void Run::KeepDataEditInFile()
{
    if (EndDataEditInFile(true))
        SetChanged(true);
}

void Run::UndoDataEditInFile()
{
    if (!EndDataEditInFile(false))
        return;
    // Nothing of the edit is left to keep.
    SetChanged(m_changedBeforeEdit);
    // The data sets the run holds were read before the edit began, unless
    // the edit had them read again.
    if (m_editReadSets)
        ReloadDataSets();
}

// ------------------------------------------------------------------ file

void Run::LoadFrom(runfile::SqliteDb& db, bool readOnly, const std::function<void(double)>& progress)
{
    std::unique_ptr<Content> content = ReadContent(db, progress);
    m_readOnly = readOnly;
    Adopt(std::move(content));
}

std::unique_ptr<Run::Content> Run::ReadContent(runfile::SqliteDb& db, const std::function<void(double)>& progress,
                                               bool dataSets)
{
    // The shares told: the parameters, functions and models read, then the
    // records read; the rest is checking what was read.
    constexpr double kContentShare = 0.1;
    constexpr double kRecordsShare = 0.95;
    runfile::RunFileReader reader(db);
    auto content = std::make_unique<Content>();
    try {
        content->Version = reader.Version();
    } catch (const MrvnError&) {
        content->Version.clear();
    }
    if (content->Version.empty())
        throw MrvnError(errors::kNotRunFile, kSource,
                        "The file is not a run file or is damaged: it names no run-file version.");
    // A version that reads as this library's ("5.00") is current as well.
    bool ok = false;
    const double value = QLocale::c().toDouble(QString::fromStdString(content->Version), &ok);
    if (content->Version != "5.0" && !(ok && value == runfile::schema::kLibraryVersion)) {
        if (ok && value > runfile::schema::kLibraryVersion)
            throw MrvnError(errors::kNewerVersion, kSource, errors::kNewerVersionMessage);
        throw MrvnError(errors::kOlderVersion, kSource,
                        "The run file has version \"" + content->Version + "\" and must be upgraded to 5.0 first.");
    }
    try {
        content->TemplateName = reader.TemplateName();
        content->Parameters = reader.ReadParameterRows();
        content->Functions = reader.ReadFunctionSet();
        content->Models = reader.ReadModels();
        runfile::SettleRateWorkStats(content->Parameters, content->Models);
        if (progress)
            progress(kContentShare);
        if (dataSets) {
            // The records are nearly all of the reading: the share follows
            // them.
            std::int64_t expected = 0;
            if (progress)
                for (const auto table : {runfile::DataTable::Training, runfile::DataTable::Testing,
                                         runfile::DataTable::TimeSeriesTesting, runfile::DataTable::TimeSeries})
                    expected += reader.HighestRowId(table);
            RecordsShare records(progress, kContentShare, kRecordsShare, expected);
            const runfile::RunFileReader::RowsRead told = records.Listener();
            ReadDataSets(reader, *content, {}, {}, told, told);
        }
    } catch (const MrvnError& e) {
        throw MrvnError(errors::kNotRunFile, kSource, "The run file is damaged: " + e.Description());
    }
    if (progress)
        progress(1.0);
    if (dataSets && content->Training.Columns == 0)
        Damaged("it has no training data.");
    CheckContent(*content);
    return content;
}

void Run::CheckContent(const Content& c)
{
    // Every model reader indexes the chromosome by these numbers.
    for (std::size_t i = 0; i < c.Models.size(); ++i) {
        const std::string why = runfile::CheckModelStructure(c.Models[i]);
        if (!why.empty())
            Damaged("model " + std::to_string(c.Models[i].Index) + " (entry " + std::to_string(i + 1)
                    + " of the history): " + why + ".");
    }
    // Gene lengths are computed from the largest arity.
    for (const auto& f : c.Functions) {
        if (f.Arity < 0 || f.Arity > kMaxFunctionArity)
            Damaged("the function \"" + f.Name + "\" has " + std::to_string(f.Arity) + " arguments (at most "
                    + std::to_string(kMaxFunctionArity) + ").");
    }
    // Records are read across the two sets by the same column numbers. The
    // windows of a time-series run are rebuilt from its series, and the
    // engine checks them against any validation table when it starts.
    if (c.HasValidation && c.TimeSeries.Columns == 0 && c.Validation.Columns != c.Training.Columns)
        Damaged("its validation data have " + std::to_string(c.Validation.Columns)
                + " columns where its training data have " + std::to_string(c.Training.Columns) + ".");
}

void Run::Adopt(std::unique_ptr<Content> c)
{
    m_version = QString::fromStdString(c->Version);
    m_templateName = QString::fromStdString(c->TemplateName);
    m_parameters->LoadRows(c->Parameters);
    m_functions->LoadRows(c->Functions);
    m_models->Load(std::move(c->Models));
    m_resultsAcrossDataChange.reset();

    AdoptDataSets(*c);
    SetChanged(false);
}

void Run::Load(const QString& path, bool, bool& success)
{
    success = false;
    Load(path, LoadWatch{});
    success = true;
}

namespace {
[[noreturn]] void LoadStopped()
{
    throw MrvnError(errors::kCancelled, kSource, "The opening of the run was stopped.");
}

// SQLite's quick check of a file, on a thread and a read-only connection of
// its own (on the caller's thread when no thread is to be had), stopped as
// `stop` tells.
class IntegrityCheck {
public:
    IntegrityCheck(std::string path, runfile::WorkStop& stop) : m_path(std::move(path)), m_stop(stop)
    {
        try {
            m_thread = std::thread([this] { Check(); });
        } catch (const std::system_error&) {
            Check();
        }
    }
    ~IntegrityCheck()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    IntegrityCheck(const IntegrityCheck&) = delete;
    IntegrityCheck& operator=(const IntegrityCheck&) = delete;

    // Waits for the check; raises unless the file passed it.
    void Verdict()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_error)
            std::rethrow_exception(m_error);
        if (m_stopped)
            LoadStopped();
        if (!m_sound)
            Damaged("its database fails the integrity check (" + m_problem + ").");
    }

private:
    void Check()
    {
        try {
            runfile::SqliteDb db(m_path, runfile::SqliteDb::Mode::ReadOnly);
            runfile::WatchingStep(db, m_stop, [&] { m_sound = db.QuickCheck(m_problem); });
            m_stopped = m_stop.WasStopped();
        } catch (...) {
            m_error = std::current_exception();
        }
    }

    const std::string m_path;
    runfile::WorkStop& m_stop;
    bool m_sound = false;
    bool m_stopped = false;
    std::string m_problem;
    std::exception_ptr m_error;
    std::thread m_thread;
};
} // namespace

void Run::Load(const QString& path, const LoadWatch& watch)
{
    SettleWrite();
    // SQLite reads the bytes a file lost at its end as empty, and its checks
    // pass it: the header's page count tells.
    RunFiles::RequireWholeFile(path);
    auto connection = new SqliteConnection(this);
    try {
        connection->Db().Open(path.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        if (!m_ownedWorkingCopy.isEmpty() && path == m_ownedWorkingCopy)
            SkipSyncs(connection->Db());
        // The load's go-on question is asked from inside SQLite every few
        // thousand steps of its machine; a no stops the statement under way.
        runfile::WorkStop stop(watch.GoOn);
        const runfile::StatementInterrupt interrupt(connection->Db(), stop);
        try {
            // The check of a large file reads every page of it in one step
            // of SQLite's, which tells nothing as it goes: it runs beside the
            // reading, and its verdict comes before anything read is taken.
            IntegrityCheck check(path.toStdString(), stop);
            std::unique_ptr<Content> content;
            try {
                content = ReadContent(connection->Db(), [&](double share) {
                    // A reader that took the interruption for an answer read
                    // less than there is: nothing of it is taken.
                    if (share >= 1.0 && stop.WasStopped())
                        LoadStopped();
                    if (watch.Progress)
                        watch.Progress(share);
                });
            } catch (...) {
                // A damaged file is told as such, whatever its reading made
                // of it.
                check.Verdict();
                throw;
            }
            check.Verdict();
            m_readOnly = false;
            Adopt(std::move(content));
        } catch (const MrvnError&) {
            // An interrupted read looks like a damaged file to its reader.
            if (stop.WasStopped())
                LoadStopped();
            throw;
        }
    } catch (const MrvnError& e) {
        delete connection;
        if (e.Number() == errors::kNewerVersion || e.Number() == errors::kOlderVersion
            || e.Number() == errors::kNotRunFile || e.Number() == errors::kCancelled)
            throw;
        if (TellsDamage(e.Number()))
            Damaged(SqliteWords(e.Description()) + ".");
        throw MrvnError(errors::kNotRunFile, kSource,
                        "The file is not a run file or cannot be read: " + e.Description());
    }
    delete m_connection;
    m_connection = connection;
    m_path = path;
}

ISqliteConnection* Run::DataStore()
{
    SettleWrite();
    return m_connection && m_connection->IsOpen() ? m_connection : nullptr;
}

void Run::OpenFile(const QString& path, const work::ContinueCallback& goOn)
{
    SettleWrite();
    RunFiles::RequireRegularFile(path, kSource);
    switch (runfile::ProbeFileHead(QFile::encodeName(path).toStdString())) {
    case runfile::FileHead::Sqlite: break;
    case runfile::FileHead::JetDatabase:
        throw MrvnError(errors::kOldDatabase, kSource, "The file was made by version 3.0 or earlier.");
    default:
        throw MrvnError(errors::kNotRunFile, kSource, "The file is not a run file or is damaged: " + path.toStdString());
    }
    // A file with a journal of an interrupted change, or in WAL mode, is read
    // as an opening reads it: from a private copy where SQLite undoes or
    // merges what lies beside it. Read in place, SQLite would refuse the
    // one and leave files beside the other.
    QString readFrom = path;
    QString copy;
    if (RunFiles::NeedsSettling(path)) {
        copy = RunFiles::NewWorkingCopyPath();
        RunFiles::CopySettled(path, copy, goOn);
        readFrom = copy;
    }
    const auto dropCopy = [&] {
        for (const char* made : {"", "-journal", "-wal", "-shm"})
            if (!copy.isEmpty())
                QFile::remove(copy + QLatin1String(made));
    };
    auto connection = new SqliteConnection(this);
    try {
        RunFiles::RequireWholeFile(readFrom);
        connection->Db().Open(readFrom.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
        // The question is asked from inside SQLite every few thousand steps
        // of its machine, and by a watcher during the steps that take long
        // alone (the check of a large file is one): the check and the
        // reading of the records stop within a frame.
        runfile::WorkStop stop(goOn);
        runfile::StatementInterrupt interrupt(connection->Db(), stop);
        try {
            std::unique_ptr<Content> content;
            interrupt.Watching([&] {
                CheckIntegrity(connection->Db());
                content = ReadContent(connection->Db(), [&](double share) {
                    // A reader that took the interruption for an answer read
                    // less than there is: nothing of it is taken.
                    if (share >= 1.0 && stop.WasStopped())
                        LoadStopped();
                });
            });
            if (stop.Stopped())
                LoadStopped();
            m_readOnly = true;
            Adopt(std::move(content));
        } catch (const MrvnError&) {
            // An interrupted read looks like a damaged file to its reader.
            if (stop.WasStopped())
                LoadStopped();
            throw;
        }
    } catch (const MrvnError& e) {
        delete connection;
        dropCopy();
        // Pages that make no sense to SQLite are the file's damage.
        if (TellsDamage(e.Number()))
            Damaged(SqliteWords(e.Description()) + ".");
        throw;
    } catch (...) {
        delete connection;
        dropCopy();
        throw;
    }
    delete m_connection;
    m_connection = connection;
    if (!copy.isEmpty()) {
        // The copy goes when the run lets go of it.
        if (!m_ownedWorkingCopy.isEmpty() && m_ownedWorkingCopy != copy)
            for (const char* made : {"", "-journal", "-wal", "-shm"})
                QFile::remove(m_ownedWorkingCopy + QLatin1String(made));
        m_ownedWorkingCopy = copy;
    }
    // Whatever reads the run's file later reads the copy.
    m_path = readFrom;
    m_originalPath = path;
}

bool Run::DataChanged() const
{
    return (m_training && m_training->Changed()) || (m_validation && m_validation->Changed());
}

bool Run::FileUntouched(runfile::SqliteDb& db) const
{
    return m_lastWrite.OpenId == db.OpenId() && m_lastWrite.OpenId != 0 && m_lastWrite.TotalChanges == db.TotalChanges()
           && m_lastWrite.DataVersion == db.DataVersion();
}

bool Run::FileHolds(const QByteArray& content, runfile::SqliteDb& db) const
{
    return FileUntouched(db) && m_lastWrite.Content == content;
}

std::set<std::int64_t> Run::KeptResults(const std::vector<runfile::StoredModel>& stored,
                                        const std::vector<QByteArray>& results, runfile::SqliteDb& db) const
{
    std::set<std::int64_t> kept;
    if (!FileUntouched(db))
        return kept;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto it = m_lastWrite.Results.find(stored[i].Id);
        if (stored[i].Id > 0 && it != m_lastWrite.Results.end() && it->second == results[i])
            kept.insert(stored[i].Id);
    }
    return kept;
}

void Run::RememberWrite(const QByteArray& content, std::map<std::int64_t, QByteArray> results, runfile::SqliteDb& db)
{
    m_lastWrite.Content = content;
    m_lastWrite.Results = std::move(results);
    m_lastWrite.OpenId = db.OpenId();
    m_lastWrite.TotalChanges = db.TotalChanges();
    m_lastWrite.DataVersion = db.DataVersion();
    m_resultsAcrossDataChange.reset();
}

void Run::BeginDataTablesChange()
{
    m_resultsAcrossDataChange.reset();
    auto& db = Db();
    if (!db.InTransaction() && FileUntouched(db))
        m_resultsAcrossDataChange = m_lastWrite.Results;
}

void Run::EndDataTablesChange()
{
    if (!m_resultsAcrossDataChange)
        return;
    std::map<std::int64_t, QByteArray> results = std::move(*m_resultsAcrossDataChange);
    m_resultsAcrossDataChange.reset();
    auto& db = Db();
    // A reopened connection may be on another file.
    if (db.InTransaction() || m_lastWrite.OpenId != db.OpenId())
        return;
    // The models' outputs are where the last write left them; the rest of
    // the file (the parameters among them) counts as changed, so the next
    // save writes it.
    m_lastWrite.Content.clear();
    m_lastWrite.Results = std::move(results);
    m_lastWrite.TotalChanges = db.TotalChanges();
    m_lastWrite.DataVersion = db.DataVersion();
}

void Run::PruneStaleMarks()
{
    // A mark of a model the history no longer holds goes before the write:
    // the write may give its id to a new model.
    std::set<long> present;
    for (const auto& model : m_models->Items())
        present.insert(model->ModelId());
    for (const char* key : {runfile::keys::kStaleTrainingStats, runfile::keys::kStaleTestingStats}) {
        const QString k = QLatin1String(key);
        if (!m_parameters->Exists(k))
            continue;
        const RunParameter entry = m_parameters->ItemByKey(k);
        const QStringList ids = entry.Value.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList kept;
        for (const QString& id : ids)
            if (present.count(id.toLong()) > 0)
                kept << id;
        if (kept.size() != ids.size())
            m_parameters->Update(k, entry.Type, kept.join(QLatin1Char(' ')));
    }
}

void Run::WriteAll(runfile::SqliteDb& db)
{
    PruneStaleMarks();
    const std::vector<runfile::ParamEntry> parameters = m_parameters->ToRows();
    const std::vector<runfile::FunctionRow> functions = m_functions->ToRows();
    // The outputs are copied only for the rows written.
    auto stored = m_models->ToStored(false);
    // A save that would write the rows the file got from the last one, on a
    // file nobody changed since, writes nothing: starting a run saves the run
    // several times in a row, and each write is a full rewrite with a sync.
    // Saves inside an open transaction (a data edit) always write and are
    // not remembered: that transaction may still be rolled back.
    const bool standalone = !db.InTransaction();
    const std::vector<QByteArray> results = ResultDigests(*m_models);
    // Offered copies serve this save only.
    std::vector<std::vector<double>> offered = std::exchange(m_offeredOutputs, {});
    if (standalone && !DataChanged() && FileHolds(DigestOf(parameters, functions, stored, results), db)) {
        ++m_skippedWrites;
    } else {
        // The outputs of the models the file holds unchanged stay: on a
        // large run they are most of what a save would write.
        const std::set<std::int64_t> kept = standalone ? KeptResults(stored, results, db) : std::set<std::int64_t>{};
        CopyWrittenOutputs(*m_models, stored, kept, results, offered);
        m_lastWrite = {};
        m_resultsAcrossDataChange.reset();
        runfile::SqliteTransaction sp(db);
        WriteRows(db, parameters, functions, stored, kept);
        if (m_training && m_training->Changed())
            runfile::writer::WriteData(db, runfile::DataTable::Training, m_training->Data());
        if (m_validation && m_validation->Changed())
            runfile::writer::WriteData(db, runfile::DataTable::Testing, m_validation->Data());
        sp.Commit();
        // New models got their ids in the write: the digest of what the
        // file now holds takes them.
        if (standalone)
            RememberWrite(DigestOf(parameters, functions, stored, results), ResultsById(stored, results), db);
    }
    m_models->AdoptIds(stored);
    m_models->SetChanged(false);
    m_functions->SetChanged(false);
    m_parameters->SetChanged(false);
    if (m_training)
        m_training->SetChanged(false);
    if (m_validation)
        m_validation->SetChanged(false);
}

namespace {
// A failed write as the user reads it, for a full disk and a failed write;
// nothing for the other failures.
std::optional<MrvnError> SaveFailure(const MrvnError& e, const QString& path)
{
    // SQLite's primary result codes for a full disk and a failed write.
    constexpr long kSqliteIoError = 10;
    constexpr long kSqliteFull = 13;
    if (e.Number() == kSqliteFull)
        return MrvnError(errors::kDiskFull, kSource,
                         "The run cannot be saved: the disk is full. Free some space on the disk of "
                             + QFileInfo(path).absolutePath().toStdString() + " and save again; nothing was changed.");
    if ((e.Number() & 0xff) == kSqliteIoError)
        return MrvnError(errors::kDeviceIoError, kSource,
                         "The run cannot be saved: writing to the disk failed; nothing was changed.");
    return std::nullopt;
}
} // namespace

// Whether the write of a save begun in parts has ended; the run's uses of
// its file wait for it. The save itself, until it is finished or dropped
// (read and cleared on the run's thread only).
struct Run::WriteGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Ended = false;
    BackgroundSave* Save = nullptr;

    void End()
    {
        {
            std::lock_guard<std::mutex> guard(Lock);
            Ended = true;
        }
        Changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> guard(Lock);
        Changed.wait(guard, [this] { return Ended; });
    }
};

// What a save begun in parts writes: the rows taken on the run's thread,
// written through a connection of its own on any thread.
class Run::BackgroundSave final : public IRunSaveWrite {
public:
    BackgroundSave(Run& run, std::shared_ptr<WriteGate> gate)
        : m_run(run)
        , m_gate(std::move(gate))
        , m_path(run.m_path.toStdString())
    {}
    // A write that never ran lets the run's file go.
    ~BackgroundSave() override
    {
        m_gate->End();
        m_gate->Save = nullptr;
    }

    void Write() override { WriteUnlessStopped({}); }

    void WriteUnlessStopped(const std::function<bool()>& goOn) override { WriteTellingShare(goOn, {}); }

    void WriteTellingShare(const std::function<bool()>& goOn, const std::function<void(double)>& share) override
    {
        if (m_written)
            return;
        m_written = true;
        try {
            // Outputs left to this thread: the caller keeps the models'
            // outputs as they are until the write has ended.
            for (const auto& [position, model] : OutputsToRead)
                Stored[position].Results = model->ResultValues();
            OutputsToRead.clear();
            // A connection of this write alone, used on this thread only:
            // without SQLite's lock around every call, of which the outputs
            // of a large run's new model make a million.
            runfile::SqliteDb db(m_path, runfile::SqliteDb::Mode::ReadWrite, runfile::SqliteDb::Threads::OneAtATime);
            if (WorkingCopy)
                SkipSyncs(db);
            KeepPagesForCommit(db);
            runfile::SqliteTransaction sp(db);
            // A stopped write raises here: the transaction undoes it, and
            // Finish raises before the models take any id given meanwhile.
            WriteRows(db, Parameters, Functions, Stored, KeepResults, goOn, share);
            sp.Commit();
            // New models got their ids in the write.
            m_writtenContent = DigestOf(Parameters, Functions, Stored, Results);
            m_writtenResults = ResultsById(Stored, Results);
        } catch (...) {
            m_error = std::current_exception();
        }
        m_gate->End();
    }

    void Finish() override
    {
        if (!m_written)
            throw MrvnError(91, kSource, "The run was not written to its working file.");
        if (m_finished)
            return;
        m_gate->Wait();
        m_run.FinishSave(*this);
    }

    std::vector<runfile::ParamEntry> Parameters;
    std::vector<runfile::FunctionRow> Functions;
    std::vector<runfile::StoredModel> Stored;
    std::vector<QByteArray> Results;    // the digests of the models' outputs (ResultDigests)
    std::set<std::int64_t> KeepResults; // models whose outputs the file holds as they are
    bool WorkingCopy = false;           // the file is the run's own working copy (SkipSyncs)
    std::vector<const IModel*> Owners; // the history's models the stored ones were taken from
    // The models whose outputs the write reads itself, by position in Stored.
    std::vector<std::pair<std::size_t, std::shared_ptr<const IModel>>> OutputsToRead;

private:
    friend class Run;
    Run& m_run;
    std::shared_ptr<WriteGate> m_gate;
    std::string m_path;
    bool m_finished = false; // FinishSave ran (a save finished early keeps no fault)
    bool m_written = false;
    std::exception_ptr m_error;
    QByteArray m_writtenContent;
    std::map<std::int64_t, QByteArray> m_writtenResults;
};

void Run::SettleWrite()
{
    if (m_pendingWrite)
        m_pendingWrite->Wait();
    m_rollbacks->Wait();
}

std::function<void()>& Run::RollbackProbe()
{
    static std::function<void()> probe;
    return probe;
}

std::unique_ptr<IRunSaveWrite> Run::BeginSave(long) { return BeginSaveOf(false); }

std::unique_ptr<IRunSaveWrite> Run::BeginSaveReadingOutputsLater(long) { return BeginSaveOf(true); }

std::unique_ptr<IRunSaveWrite> Run::BeginSaveOf(bool outputsLater)
{
    if (m_readOnly)
        throw MrvnError(75, kSource, "A run opened for reading cannot be saved.");
    auto& db = Db();
    FinishEndedSave();
    if (db.InTransaction() || m_inDataEdit || DataChanged())
        return nullptr;
    // Offered copies serve this save only.
    std::vector<std::vector<double>> offered = std::exchange(m_offeredOutputs, {});
    PruneStaleMarks();
    auto save = std::make_unique<BackgroundSave>(*this, std::make_shared<WriteGate>());
    save->Parameters = m_parameters->ToRows();
    save->Functions = m_functions->ToRows();
    // The outputs (a million values a model on a large run) are copied on
    // this thread only for the models whose outputs the write puts in the file.
    save->Stored = m_models->ToStored(false);
    save->Results = ResultDigests(*m_models);
    // The file already holds these rows: Save writes nothing.
    if (FileHolds(DigestOf(save->Parameters, save->Functions, save->Stored, save->Results), db))
        return nullptr;
    save->KeepResults = KeptResults(save->Stored, save->Results, db);
    std::vector<std::size_t> later;
    CopyWrittenOutputs(*m_models, save->Stored, save->KeepResults, save->Results, offered,
                       outputsLater ? &later : nullptr);
    save->WorkingCopy = IsWorkingCopy();
    const auto items = m_models->Items();
    for (const auto& model : items)
        save->Owners.push_back(model.get());
    for (std::size_t position : later)
        save->OutputsToRead.emplace_back(position, items.at(position));
    m_lastWrite = {};
    m_resultsAcrossDataChange.reset();
    save->m_gate->Save = save.get();
    m_pendingWrite = save->m_gate;
    return save;
}

void Run::FinishEndedSave()
{
    BackgroundSave* save = m_pendingWrite ? m_pendingWrite->Save : nullptr;
    // Db() waited for its write: whether it ran and how it ended is settled.
    if (save && save->m_written && !save->m_error)
        FinishSave(*save);
}

void Run::FinishSave(BackgroundSave& save)
{
    save.m_finished = true;
    save.m_gate->Save = nullptr;
    if (m_pendingWrite == save.m_gate)
        m_pendingWrite.reset();
    if (save.m_error) {
        try {
            std::rethrow_exception(save.m_error);
        } catch (const MrvnError& e) {
            if (auto failure = SaveFailure(e, m_path))
                throw *failure;
            throw;
        }
    }
    // The new models take the ids the write gave them while the history
    // still holds the same models; the run counts as saved when nothing
    // changed since the rows were taken.
    const auto items = m_models->Items();
    bool sameModels = items.size() == save.Owners.size();
    for (std::size_t i = 0; sameModels && i < items.size(); ++i)
        sameModels = items[i].get() == save.Owners[i];
    if (!sameModels)
        return;
    m_models->AdoptIds(save.Stored);
    auto& db = Db();
    if (DataChanged() || db.InTransaction())
        return;
    const auto stored = m_models->ToStored(false);
    if (DigestOf(m_parameters->ToRows(), m_functions->ToRows(), stored, ResultDigests(*m_models))
        != save.m_writtenContent)
        return;
    RememberWrite(save.m_writtenContent, std::move(save.m_writtenResults), db);
    m_models->SetChanged(false);
    m_functions->SetChanged(false);
    m_parameters->SetChanged(false);
}

void Run::OfferOutputsToWrite(std::vector<std::vector<double>> outputs)
{
    for (auto& copy : outputs)
        m_offeredOutputs.push_back(std::move(copy));
}

bool Run::Save(const QString& path, long)
{
    if (m_readOnly)
        throw MrvnError(75, kSource, "A run opened for reading cannot be saved.");
    auto& db = Db();
    FinishEndedSave();
    try {
        WriteAll(db);
    } catch (const MrvnError& e) {
        if (auto failure = SaveFailure(e, m_path))
            throw *failure;
        throw;
    }
    if (!path.isEmpty() && QFileInfo(path).absoluteFilePath() != QFileInfo(m_path).absoluteFilePath()) {
        // Another file receives a copy; this run stays on its working file.
        RunFiles::ReplaceFile(m_path, path);
    }
    return true;
}

void Run::Reload()
{
    Db();
    LoadFrom(m_connection->Db(), m_readOnly);
}

void Run::ReloadModel(long modelId)
{
    runfile::RunFileReader reader(Db());
    auto stored = reader.ReadModel(modelId);
    auto model = m_models->ItemById(modelId);
    if (!stored || !model)
        return;
    auto* core = dynamic_cast<Model*>(model.get());
    if (!core)
        return;
    const std::string why = runfile::CheckModelStructure(*stored);
    if (!why.empty())
        Damaged("model " + std::to_string(stored->Index) + ": " + why + ".");
    const bool selected = core->Selected();
    core->Data() = std::move(*stored);
    core->SetSelected(selected);
}

void Run::AfterSave() {}

// ------------------------------------------------------------------ database

void Run::Open(ISqliteConnection*, const QString& path)
{
    SettleWrite();
    m_connection->Db().Open(path.toStdString(),
                            m_readOnly ? runfile::SqliteDb::Mode::ReadOnly : runfile::SqliteDb::Mode::ReadWrite);
    m_path = path;
}

void Run::SetPath(const QString& path)
{
    SettleWrite();
    if (!m_connection->IsOpen() || path.isEmpty()
        || QFileInfo(path).absoluteFilePath() == QFileInfo(m_path).absoluteFilePath()) {
        const bool renamed = path != m_path;
        m_path = path;
        if (renamed)
            emit Retitled();
        return;
    }
    if (m_inDataEdit)
        throw MrvnError(5, kSource, "The run's file cannot change while its data is being edited.");
    auto connection = new SqliteConnection(this);
    try {
        connection->Db().Open(path.toStdString(),
                              m_readOnly ? runfile::SqliteDb::Mode::ReadOnly : runfile::SqliteDb::Mode::ReadWrite);
    } catch (...) {
        delete connection;
        throw;
    }
    m_connection->Close();
    delete m_connection;
    m_connection = connection;
    m_path = path;
    emit Retitled();
}

void Run::Close(long)
{
    SettleWrite();
    if (m_inDataEdit) {
        m_inDataEdit = false;
        m_connection->Db().Rollback();
    }
    m_connection->Close();
}

bool Run::IsOpen() const { return m_connection->IsOpen(); }
ISqliteConnection* Run::Connection()
{
    SettleWrite();
    return m_connection->IsOpen() ? m_connection : nullptr;
}

} // namespace core
