#pragma once
#include <QString>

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

    // 2 old XML run file, 4 SQLite 3 run file, the stored version of an old
    // Jet run database (3), 0 when not recognised. Never fails.
    static short GetRunFileFormat(const QString& path);

    // True when the file starts with the page header of a Jet database. Only
    // the header is read: opening such a database is the converter's work.
    static bool IsJetDatabaseFile(const QString& path);
    // The password of the old Jet run databases, from the configuration key
    // "Jet.DatabasePassword". Raises when the library has no configuration or
    // the key is missing. Never log or show it.
    static QString JetDatabasePassword();
};

} // namespace foundation
