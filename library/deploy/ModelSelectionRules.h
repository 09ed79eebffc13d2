#pragma once
#include <QString>
#include <QStringList>

#include <random>
#include <vector>

namespace deploy {

// The rules that choose the models of an ensemble from the rows of the model
// list, in their display order (position 1 at the top).
namespace ModelSelectionRules {

enum Rule {
    kDefault = 0,
    kBestOfHistories = 1,
    kAll = 2,
    kRandomN = 3,
    kTopN = 4,
    kTopHalf = 5,
    kTopQuartile = 6,
    kTopDecile = 7,
    kBottomN = 8,
    kBottomHalf = 9,
    kBottomQuartile = 10,
    kBottomDecile = 11,
};
inline constexpr int kRuleCount = 12;
inline constexpr long kDefaultModels = 10;

QStringList Captions();
// Whether the rule takes the n of the number box.
bool TakesNumber(int rule);
// The number the box shows when a fixed rule is chosen; -1 for the rules
// that keep the box's text. historyCount: the largest run number.
long BoxCount(int rule, long rows, long modelCount, long historyCount);
// The box's text made a usable n: empty, not a whole number, 0 or less ->
// "1"; above the model count -> the model count.
QString RepairCount(const QString& text, long modelCount);

// The selected positions (one flag per row, top first) of a rule. For
// kDefault the rows must be in training-fitness order (DefaultOrder) and for
// kBestOfHistories in model-number order, highest first; runNumbers are the
// rows' run numbers in display order. n is clamped to 1..rows, so "Random n"
// always ends with exactly n rows.
std::vector<bool> Select(int rule, long rows, long n, const std::vector<long>& runNumbers, std::mt19937& random);

// The display order for "Default": positions sorted by training fitness,
// highest first, ties keeping their order.
std::vector<long> DefaultOrder(const std::vector<double>& trainingFitness);

} // namespace ModelSelectionRules
} // namespace deploy
