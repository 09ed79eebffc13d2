#pragma once
#include "platform/oldruns/JetReader.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace foundation {

// Display names of the numeric ids stored in a run (fitness functions,
// rounding-threshold methods, reference models) and the probe that tells what
// kind of file a run file is before the run loader opens it.
class RunHelpersLib final {
public:
    RunHelpersLib() = delete;

    // Run-file kinds answered by GetRunFileFormat besides an old Jet version.
    static constexpr short FileFormatUnknown = 0;
    static constexpr short FileFormatXml = 2;
    static constexpr short FileFormatSqlite = 4;

    // Empty for an id outside 0..132; the parsimony form appends
    // " with Parsimony Pressure" (alone for an unknown id).
    static QString GetFitnessFunctionName(long id, bool parsimony = false);
    static QString GetRoundingThresholdName(long id);
    static QString GetReferenceModelName(long id, long variableIndex);

    // The one probe of a run file's kind before it is opened: 2 old XML run
    // file, 4 SQLite 3 run file, for an old run database the version stored
    // in its TemplateInfo rounded to a whole number (halves to even; 3 for
    // the databases of version 3), 0 when not recognised: a missing, empty or
    // unreadable file, or an old database whose version cannot be read.
    // Never fails.
    static short GetRunFileFormat(const QString& path);

    // Runs one SELECT on an old run database (read with libmdb); nothing when
    // the file is no such database or the query fails.
    static std::optional<oldruns::JetTable> ExecuteJetQuery(const QString& sql, const QString& path);
    // Opens old run databases for ExecuteJetQuery and the converter; tests
    // put a reader of their own in place (empty: libmdb).
    using JetOpener = std::function<std::unique_ptr<oldruns::IJetReader>(const std::string& path)>;
    static void SetJetOpener(JetOpener opener);
    static std::unique_ptr<oldruns::IJetReader> OpenJetDatabase(const QString& path);
    // The password of the old Jet run databases, from the configuration key
    // "Jet.DatabasePassword". Raises when the library has no configuration or
    // the key is missing. Never log or show it.
    static QString JetDatabasePassword();
};

} // namespace foundation
