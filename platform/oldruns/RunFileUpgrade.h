#pragma once
#include <functional>
#include <string>

namespace runfile {
class SqliteDb;
} // namespace runfile

namespace oldruns {

// The source version of a run file converted from an old run database.
inline constexpr const char* kConvertedSource = "3";
inline constexpr const char* kCurrentVersion = "5.0";

// Reports a step of the upgrade (1 .. 7) with its message.
using UpgradeProgress = std::function<void(long step, const std::string& message)>;

struct UpgradeOutcome {
    // "4.0", "4.3", "4.3.1" or "3" (converted).
    std::string SourceVersion;
    // False when the file's version was already 5 or more: marked, not changed.
    bool Upgraded = false;
    // A function-finding run whose response has two values in the training
    // set became a logistic-regression run.
    bool BecameLogistic = false;
};

// Brings a working copy of a run file of an earlier version (or one just
// converted from an old run database: sourceVersion "3") to the current
// tables, all in one transaction: on any failure the file is as it was and
// the error (MrvnError) names what failed. Texts from the file are bound,
// never written into SQL; identifiers read from it are quoted.
UpgradeOutcome UpgradeRunFile(const std::string& workingCopy, const std::string& sourceVersion,
                              const UpgradeProgress& progress = {});

// The steps, on an open connection inside a transaction of the caller.
// Which older version the file is, decided from its tables; recorded in
// TemplateInfo.description.
std::string MarkSourceVersion(runfile::SqliteDb& db, std::string sourceVersion);
// False when the file's version is 5 or more (nothing changed).
bool UpgradeDatabase(runfile::SqliteDb& db, const std::string& sourceVersion, UpgradeOutcome& outcome,
                     const UpgradeProgress& progress = {});

// The version text read as a number with a decimal point whatever the
// locale; raises when it is not a number.
double ParseVersion(const std::string& text);

} // namespace oldruns
