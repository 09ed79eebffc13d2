#pragma once
#include "library/data/IDataPanelChartAdapter.h"
#include "platform/core/runfile/ModelProbability.h"

#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

// The choices, lists and rules of the Data panel that hold no widget: what
// each selector lists for a run, the view index, the help query, the
// highlight rules and the record-ID validation of the deletion dialog.
namespace datapanel {

// Codes of the Data choice.
namespace datachoice {
inline constexpr long kTraining = 0;
inline constexpr long kValidation = 1; // "Time Series" in a time-series run
inline constexpr long kBoth = 2;
inline constexpr long kOriginal = 3;
} // namespace datachoice

// Codes of the Variables choice.
namespace variableschoice {
inline constexpr long kOriginal = 1;
inline constexpr long kDerived = 2;
inline constexpr long kHistoryModels = 3;
inline constexpr long kOriginalAndDerived = 4;
inline constexpr long kAll = 5;
inline constexpr long kModelVariables = 6;
} // namespace variableschoice

// Model output types.
namespace outputtype {
inline constexpr long kRaw = 0;
inline constexpr long kProbability = 1;
inline constexpr long kMostLikelyClass = 2;
} // namespace outputtype

// Highlight and records-filter criteria (0 is "Point" / "All").
namespace criterion {
inline constexpr long kPoint = 0;
inline constexpr long kMisclassifications = 1;
inline constexpr long kHits = 2;
inline constexpr long kTruePositives = 3;
inline constexpr long kTrueNegatives = 4;
inline constexpr long kFalsePositives = 5;
inline constexpr long kFalseNegatives = 6;
inline constexpr long kPositives = 7;
inline constexpr long kNegatives = 8;
inline constexpr long kOutliersPercentage = 9;
inline constexpr long kHitsPercentage = 10;
inline constexpr long kOutliersAbsolute = 11;
inline constexpr long kHitsAbsolute = 12;
} // namespace criterion

// Scatter record options of the record scatter plot.
namespace scatterrecord {
inline constexpr long kPoint = 0;
inline constexpr long kPrototype = 1;
} // namespace scatterrecord

struct Choice {
    QString Text;
    long Code = 0;
};
using ChoiceList = std::vector<Choice>;

bool IsRegressionLike(long category);

// The data grid's first record after one notch of the mouse wheel: one
// record later for a turn towards the user (negative), one earlier
// otherwise, within the scroll bar's range, whatever the size of the turn.
long GridWheelValue(long value, long minimum, long maximum, long rotation);
// The width of a data-grid column (twips) whose longest text has `longest`
// characters, mWidth being the width of that many capital M (twips): a
// tenth more than that for long texts, half more for short ones but never
// below 650, nothing for an empty column.
long GridColumnWidth(long longest, double mWidth);

ChoiceList DataChoices(long category); // cmbData
ChoiceList DataChoicesNoValidation();  // cmbDataNoValidation
ChoiceList VariablesChoices();
ChoiceList OutputTypeChoices();
ChoiceList HighlightChoices(long category);
ChoiceList RecordsFilterChoices(long category);
ChoiceList ChartChoices(bool shortList); // Variables charts
ChoiceList RecordChartChoices();
ChoiceList ScatterRecordTypeChoices();
ChoiceList ScatterRecordOptionChoices(long category);

// 3 * (variables - 1) + data + 1 for data 0..2 and variables 1..6, else 0.
int ViewIndex(long dataChoice, long variablesChoice);
inline constexpr int kViewCount = 20;

// The views whose column controls count from 1.
bool CountsFromOne(long variablesChoice);

// The log source of a failed click on an entry of a chart's context menu:
// the menu of the chart kind, or its points list.
QString ChartMenuLogSource(int chartKind, bool pointsEntry);

// The help query of the current view.
QString HelpQuery(long dataChoice, long variablesChoice, bool variablesCharts, long chartKind, int highlightState,
                  long highlightOption);

// The legend name of the highlight marks; pointText is the record number box.
QString HighlightOptionName(long criterion, const QString& pointText);
// The criterion's name in the no-model warning; empty when it needs no model.
QString CriterionModelName(long criterion);
bool CriterionNeedsModel(long criterion);
QString NoModelMessage(long criterion);

// At or above the threshold: differ by less than 1e-14, or greater.
bool AtOrAbove(double value, double threshold);

// The predicted class of an output by the output type.
double PredictedClass(long outputType, double output, double roundingThreshold, double lower, double upper);

// Error of a regression output against its target.
double ErrorPercentage(double target, double output);

// What the highlight rules read of the records: the point number, target and
// (criteria that need a model) the model output of each row.
struct HighlightInput {
    std::span<const long> PointNumbers;
    std::span<const double> Targets;
    std::span<const double> Outputs; // empty without a model
    long OutputType = outputtype::kRaw;
    double RoundingThreshold = 0.5;
    double Threshold = 0; // criteria 9 to 12
    // A logistic-regression model's class rule, its fitted line: a falling
    // line's raw outputs are of class 1 at the threshold and below. Unset
    // for a classification model, whose class is RoundingThreshold's.
    std::optional<runfile::ClassRule> LogisticLine = std::nullopt;
};
// The records a criterion (1 to 12) picks, point number -> target. The class
// values are the smallest and largest target.
HighlightNumbers CollectHighlights(long criterion, const HighlightInput& input);

// ceil((max - min) / 5) in single precision, as text.
QString DefaultAbsoluteThreshold(double minimum, double maximum);

// 2 x Sturges for variable charts, Sturges for record charts, the minimum
// for an empty data set.
long DefaultBins(long count, bool variablesCharts, long minimum);

// The record IDs typed into the deletion dialog.
struct RecordIdCheck {
    bool Ok = false;
    std::vector<long> Ids; // as typed: in order, a repeated ID as often as typed
    QString Message;       // why the text was refused
};
RecordIdCheck CheckRecordIds(const QString& text, long maximum, const QString& decimalSeparator);

} // namespace datapanel
