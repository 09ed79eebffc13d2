#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"

// The limits of the settings a run needs before it can start: one table that
// the check before a run (on the run's parameters) and the engine (on the
// problem it reads) both apply, so that both refuse the same settings with
// the same words, naming the setting and what it may be.
namespace runfile::limits {

// A whole-number setting and its range.
struct SettingLimit {
    const char* Key;   // section#key of the run parameters (runfile::keys)
    const char* Label; // the name the settings panel shows
    long Min;
    long Max;
};

inline constexpr SettingLimit kGenesLimit{keys::kGenes, "Number of Genes", 1, 65};
inline constexpr SettingLimit kHeadLimit{keys::kHead, "Head Size", 1, 257};
inline constexpr SettingLimit kPopulationLimit{keys::kChromosomes, "Number of Chromosomes", 1, 4097};
inline constexpr SettingLimit kConstantsLimit{keys::kNCnumconsts, "Constants per Gene", 1, 101};

// A classification run's own rounding threshold (threshold types user
// defined and active model): a number no larger than this either way.
inline constexpr double kThresholdBound = 1e300;

// The problem categories, 0 function finding to 4 logistic regression.
inline constexpr long kFirstCategory = 0, kLastCategory = 4;

// A setting that sizes the engine's memory, as the run file holds it: a
// number, or, where the file holds none (a text that is no finite number, a
// blob, NULL), the value as the file holds it.
struct StoredSetting {
    double Number = 0;
    std::string NotANumber; // the value as SQL writes it ('abc', NULL); empty for a number
    StoredSetting(double number = 0) : Number(number) {}
    bool IsNumber() const { return NotANumber.empty(); }
};

// The one reading of such a setting's row, for the check before a run, the
// engine and the panels alike: the column of the row's type as the file
// holds it. NULL never reads as the column's filler -1, a text such as
// '12abc' never as a number it begins with.
StoredSetting ReadSetting(const ParamEntry& row);

// The settings as a run holds them, before any is narrowed to its type.
struct RunSettings {
    double Category = 0;
    StoredSetting Genes = 3, Head = 8, Population = 30;
    bool WithConstants = false;
    StoredSetting ConstantsPerGene = 10;
    double LinkingFunction = 0;
    double Fitness = 0;
    double ThresholdType = 0, Threshold = 0;
    // Each operator's name (its key without the section) and rate.
    std::vector<std::pair<std::string, double>> Rates;
    // The selected functions that take arguments (not counting static UDFs,
    // which are terminals).
    long Functions = 1;
};

// A number as the messages show it: whole numbers in full and without a
// fraction, others with up to 15 significant digits.
std::string NumberText(double value);
// True for a whole number within the limit (2.5 genes are none).
bool Within(const SettingLimit& limit, double value);
bool Within(const SettingLimit& limit, const StoredSetting& value);
// "<Label> is <value>: it must be between <Min> and <Max>."; a value that
// is no number is quoted as the file holds it ("Head Size is 'abc': ...").
std::string OutOfLimitMessage(const SettingLimit& limit, double value);
std::string OutOfLimitMessage(const SettingLimit& limit, const StoredSetting& value);
// The linking functions genes may be joined by, and their names.
bool IsLinkingFunction(long code);
std::string LinkingFunctionsText();
// Why the settings that size the engine's memory (genes, head, population,
// constants where used) keep a run from starting; empty when they do not.
// The engine refuses them as it reads them, before anything else.
std::string CheckSizedSettings(const RunSettings& settings);
// Why a run with these settings cannot start, naming the setting and what
// it may be; empty when they are within every limit.
std::string CheckRunSettings(const RunSettings& settings);

} // namespace runfile::limits
