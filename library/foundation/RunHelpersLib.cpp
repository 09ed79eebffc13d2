/*
 * Turns numeric ids into display names and works out which format a run file has, including old
 * Jet databases that must be queried for their version. Name lookups read fixed tables where the
 * position is the id, or a switch. A Jet request runs from the format check through the query
 * method to the opener, which is either an installed one or the library's own. That installed
 * opener is the one piece of changeable state here, so it has to be set before the first database
 * it should serve. File trouble mostly comes back as an empty result or the unknown format, while
 * a missing configuration raises an error.
 */
#include "RunHelpersLib.h"

#include "LibraryServices.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/MrvnError.h"

#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/RunFileProbe.h"

#include <QFile>
#include <QLocale>

#include <cmath>

#include <array>

namespace foundation {

namespace ref = runfile::fitness::reference;

namespace {

// Ids 0..132. Several ids share a name: the same measure exists for several
// problem categories.
const std::array<const char*, 133> kFitnessFunctionNames = {
    "Relative Error with SR",          // 0
    "Relative Error/Hits",             // 1
    "Absolute Error with SR",          // 2
    "Absolute Error/Hits",             // 3
    "R-square",                        // 4
    "MSE",                             // 5
    "RMSE",                            // 6
    "MAE",                             // 7
    "RSE",                             // 8
    "RRSE",                            // 9
    "RAE",                             // 10
    "Hits with Punishment",            // 11
    "Sensitivity/Specificity",         // 12
    "Custom",                          // 13
    "PPV/NPV",                         // 14
    "Positive Correl",                 // 15
    "Enhanced MSE",                    // 16
    "Entropy",                         // 17
    "Enhanced MAE",                    // 18
    "Enhanced RSE",                    // 19
    "Purity",                          // 20
    "Enhanced RAE",                    // 21
    "SSPN",                            // 22
    "Cost/Gain Matrix",                // 23
    "Dual Margin",                     // 24
    "Margin with Penalty",             // 25
    "Positive Correl",                 // 26
    "Bounded Positive Correl",         // 27
    "Enhanced MSE",                    // 28
    "Bounded R-square",                // 29
    "Enhanced MAE",                    // 30
    "Enhanced RSE",                    // 31
    "Bounded Positive Correl",         // 32
    "Enhanced RAE",                    // 33
    "Hits with Punishment",            // 34
    "Cost/Gain Matrix",                // 35
    "Entropy",                         // 36
    "Purity",                          // 37
    "Entropy with MSE",                // 38
    "Purity with MSE",                 // 39
    "Sensitivity/Specificity",         // 40
    "PPV/NPV",                         // 41
    "SSPN",                            // 42
    "Positive Correl",                 // 43
    "Matthews Correl",                 // 44
    "Enhanced MSE",                    // 45
    "Enhanced MAE",                    // 46
    "Enhanced RSE",                    // 47
    "Enhanced RAE",                    // 48
    "Triple Margin",                   // 49
    "Bounded Triple Margin",           // 50
    "Enhanced Triple Margin",          // 51
    "Bounded Enhanced Triple Margin",  // 52
    "MSE",                             // 53
    "RMSE",                            // 54
    "MAE",                             // 55
    "RSE",                             // 56
    "RRSE",                            // 57
    "RAE",                             // 58
    "R-square",                        // 59
    "Bounded R-square",                // 60
    "Quantile Spread",                 // 61
    "Bounded Quantile Spread",         // 62
    "Quantile Spread with MSE",        // 63
    "Matthews Correl with MSE",        // 64
    "Entropy with MSE",                // 65
    "Purity with MSE",                 // 66
    "Matthews Correl",                 // 67
    "Matthews Correl with MSE",        // 68
    "Symmetric ROC",                   // 69
    "Bounded Symmetric ROC",           // 70
    "ROC Measure",                     // 71
    "Bounded ROC",                     // 72
    "ROC with MSE",                    // 73
    "Rank Measure",                    // 74
    "Bounded Rank",                    // 75
    "Rank with MSE",                   // 76
    "Positive Correl with MSE",        // 77
    "Positive Correl with MSE",        // 78
    "Trends with Punishment",          // 79
    "Weighted MSE",                    // 80
    "Weighted RMSE",                   // 81
    "Weighted MAE",                    // 82
    "Weighted RSE",                    // 83
    "Weighted RRSE",                   // 84
    "Weighted RAE",                    // 85
    "Bounded Trends",                  // 86
    "Quantile MSE",                    // 87
    "Quantile RMSE",                   // 88
    "Quantile MAE",                    // 89
    "Quantile RSE",                    // 90
    "Quantile RRSE",                   // 91
    "Quantile RAE",                    // 92
    "Jaccard Similarity",              // 93
    "Jaccard Similarity",              // 94
    "RSE 2",                           // 95
    "RRSE 2",                          // 96
    "RAE 2",                           // 97
    "Weighted RSE 2",                  // 98
    "Weighted RRSE 2",                 // 99
    "Weighted RAE 2",                  // 100
    "Enhanced RSE 2",                  // 101
    "Enhanced RAE 2",                  // 102
    "Trends R2 with Punishment",       // 103
    "Bounded Trends R2",               // 104
    "RSE 2",                           // 105
    "RRSE 2",                          // 106
    "RAE 2",                           // 107
    "Enhanced RSE 2",                  // 108
    "Enhanced RAE 2",                  // 109
    "Enhanced RSE 2",                  // 110
    "Enhanced RAE 2",                  // 111
    "Maximum Likelihood",              // 112
    "Logistic RMSE",                   // 113
    "Maximum Likelihood",              // 114
    "Logistic RMSE",                   // 115
    "Relative Hits with RMSE",         // 116
    "Relative Hits with RRSE",         // 117
    "Relative Hits with RRSE 2",       // 118
    "Absolute Hits with RMSE",         // 119
    "Absolute Hits with RRSE",         // 120
    "Absolute Hits with RRSE 2",       // 121
    "F Measure",                       // 122
    "F Measure",                       // 123
    "Hinge Loss",                      // 124
    "Hinge Loss",                      // 125
    "Class Variation",                 // 126
    "Unsupervised Free-form Features", // 127
    "Unsupervised Free-form Features", // 128
    "False Balance",                   // 129
    "Enhanced False Balance",          // 130
    "Relative False Balance",          // 131
    "Enhanced Relative False Balance", // 132
};

// The position is the id, so an entry may not be moved or dropped: id 5 is "Class Proportions" and
// id 13 "Large Margin". With one initialiser too few the array would still compile and end in a
// null pointer.
const std::array<const char*, 14> kRoundingThresholdNames = {
    "User Defined",      "ROC",          "Average",  "Midrange",         "Midhinge",
    "Class Proportions", "Active Model", "RMS",      "Interdecile Mean", "Interquartile Mean",
    "Trimean",           "Logistic",     "Gaussian", "Large Margin",
};

// Begins with a space because it is appended straight to the name.
const char* const kParsimonySuffix = " with Parsimony Pressure";

// Holds the opener in a function-local static, so it is constructed on first use, even when a
// static initialiser elsewhere installs one early. The reference lets SetJetOpener assign to the
// same object that OpenJetDatabase reads. Until something is installed it tests false.
RunHelpersLib::JetOpener& InstalledJetOpener()
{
    static RunHelpersLib::JetOpener opener;
    return opener;
}

} // namespace

// Joins the table name and the optional suffix: id 4 with parsimony gives "R-square with Parsimony
// Pressure". Without parsimony, an id outside 0 to 132 gives an empty text.
QString RunHelpersLib::GetFitnessFunctionName(long id, bool parsimony)
{
    QString name;
    // The size is cast to long to keep the comparison signed, and the test for a negative id comes
    // before the cast to an unsigned index, where -1 would become a huge position.
    if (id >= 0 && id < static_cast<long>(kFitnessFunctionNames.size()))
        name = QString::fromLatin1(kFitnessFunctionNames[static_cast<std::size_t>(id)]);
    if (parsimony)
        name += QLatin1String(kParsimonySuffix);
    return name;
}

QString RunHelpersLib::GetRoundingThresholdName(long id)
{
    // Valid ids are 0 to 13; 14 is the first one refused at the upper end.
    if (id < 0 || id >= static_cast<long>(kRoundingThresholdNames.size()))
        return {};
    return QString::fromLatin1(kRoundingThresholdNames[static_cast<std::size_t>(id)]);
}

// The variable index matters for the predictor variable alone and is ignored for the other ids.
// There -1 stands for no particular variable, and another index is appended unchanged: 3 gives
// "Predictor Variable d3".
QString RunHelpersLib::GetReferenceModelName(long id, long variableIndex)
{
    switch (id) {
    case ref::kTargetAverage: return QStringLiteral("Target Average");
    case ref::kAverageSimpleModel: return QStringLiteral("Average Simple Model");
    case ref::kRandomTargetOutput: return QStringLiteral("Random Target Output");
    case ref::kPredictorVariable:
        return variableIndex == -1 ? QStringLiteral("Predictor Variable")
                                   : QStringLiteral("Predictor Variable d") + QString::number(variableIndex);
    case ref::kTargetMidrange: return QStringLiteral("Target Midrange");
    case ref::kTargetMedian: return QStringLiteral("Target Median");
    case ref::kTargetMajority: return QStringLiteral("Target Majority");
    case ref::kMajoritySimpleModel: return QStringLiteral("Majority Simple Model");
    default: return {};
    }
}

// Replaces the earlier opener for later calls; passing an empty one brings back the default
// reader.
void RunHelpersLib::SetJetOpener(JetOpener opener) { InstalledJetOpener() = std::move(opener); }

// The caller owns the reader and has to test it for null. Exceptions from the opener pass through
// here; ExecuteJetQuery is where they are caught.
std::unique_ptr<oldruns::IJetReader> RunHelpersLib::OpenJetDatabase(const QString& path)
{
    // The openers take a byte string, so the path is put into the encoding Qt uses for file names.
    const std::string native = QFile::encodeName(path).toStdString();
    return InstalledJetOpener() ? InstalledJetOpener()(native) : oldruns::OpenJetDatabase(native);
}

// Runs one query with a reader that lives only for this call. An empty optional covers a file that
// is no Jet database, a null reader and a standard exception alike, so the caller can't tell these
// apart.
std::optional<oldruns::JetTable> RunHelpersLib::ExecuteJetQuery(const QString& sql, const QString& path)
{
    try {
        // The head is probed first so that no other kind of file reaches the opener.
        if (runfile::ProbeFileHead(QFile::encodeName(path).toStdString()) != runfile::FileHead::JetDatabase)
            return std::nullopt;
        auto reader = OpenJetDatabase(path);
        if (!reader)
            return std::nullopt;
        return reader->RunSelect(sql.toStdString());
    } catch (const std::exception&) {
        // Only exceptions derived from std::exception end here; another type would go on to the
        // caller.
        return std::nullopt;
    }
}

QString RunHelpersLib::JetDatabasePassword()
{
    IConfiguration* configuration = LibraryServices::Configuration();
    // Raises the same number, 91, that the run readers use for an empty run.
    if (!configuration)
        throw MrvnError(91, "RunHelpersLib::JetDatabasePassword", "Object variable or With block variable not set");
    return configuration->AppSettings().Item(QStringLiteral("Jet.DatabasePassword"));
}

// For XML and SQLite the head alone decides. For a Jet database the result is the version number
// stored inside it, rounded to a whole number.
short RunHelpersLib::GetRunFileFormat(const QString& path)
{
    if (path.isEmpty())
        return FileFormatUnknown;
    switch (runfile::ProbeFileHead(QFile::encodeName(path).toStdString())) {
    case runfile::FileHead::OldXml: return FileFormatXml;
    case runfile::FileHead::Sqlite: return FileFormatSqlite;
    // The one head that leaves the switch and goes on to the query below.
    case runfile::FileHead::JetDatabase: break;
    default: return FileFormatUnknown;
    }
    // An old run database: the version it keeps, read through the reader.
    const auto versions = ExecuteJetQuery(QStringLiteral("SELECT version FROM TemplateInfo"), path);
    // This must come before front(), which is undefined on an empty table.
    if (!versions || versions->Rows.empty())
        return FileFormatUnknown;
    const int column = versions->Column("version");
    // A negative column means the result has no such column, and it is tested before it is used as
    // an index. An empty cell is refused too, since the cell is dereferenced below.
    if (column < 0 || !versions->Rows.front()[static_cast<std::size_t>(column)])
        return FileFormatUnknown;
    bool ok = false;
    // The C locale reads "4.5" with a decimal point whatever the user's regional settings are.
    const double version = QLocale::c().toDouble(
        QString::fromStdString(*versions->Rows.front()[static_cast<std::size_t>(column)]).trimmed(), &ok);
    // The result must fit a short, so 32768 is refused. The finite test is needed as well, because
    // a NaN compares false with the limit and would slip past it.
    if (!ok || !std::isfinite(version) || std::abs(version) > 32767)
        return FileFormatUnknown;
    // In the default rounding mode halves go to the even neighbour: 3.7 gives 4, 4.5 gives 4 and
    // 5.5 gives 6.
    return static_cast<short>(std::nearbyint(version));
}

} // namespace foundation
