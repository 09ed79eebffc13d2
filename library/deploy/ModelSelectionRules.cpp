/*
 * Turns a model-selection rule into a row count and into one flag per row saying whether it is
 * picked. Top rules take the first rows and bottom rules the last, so the rows must already be
 * ranked; DefaultOrder gives such a ranking by descending fitness. The functions keep no state
 * between calls, and only the random rule advances the caller's generator.
 */
#include "library/deploy/ModelSelectionRules.h"
#include "platform/automation/NumberText.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace deploy {
namespace ModelSelectionRules {

namespace {
// Ties go to the even integer: half of 5 rows is 2.5 and gives 2, half of 7 is 3.5 and gives 4.
long RoundEven(double x) { return static_cast<long>(automation::NumberText::RoundHalfEvenToInteger(x)); }
} // namespace

QStringList Captions()
{
    return {QStringLiteral("Default"),
            QStringLiteral("Best of Histories"),
            QStringLiteral("All"),
            QStringLiteral("Random n"),
            QStringLiteral("Top n"),
            QStringLiteral("Top Half"),
            QStringLiteral("Top Quartile"),
            QStringLiteral("Top Decile"),
            QStringLiteral("Bottom n"),
            QStringLiteral("Bottom Half"),
            QStringLiteral("Bottom Quartile"),
            QStringLiteral("Bottom Decile")};
}

bool TakesNumber(int rule) { return rule == kRandomN || rule == kTopN || rule == kBottomN; }

long BoxCount(int rule, long rows, long modelCount, long historyCount)
{
    const double n = static_cast<double>(rows);
    switch (rule) {
    case kDefault: return std::min(modelCount, kDefaultModels);
    case kBestOfHistories: return historyCount;
    case kAll: return rows;
    case kTopHalf:
    case kBottomHalf: return RoundEven(n / 2);
    case kTopQuartile:
    case kBottomQuartile: return RoundEven(n / 4);
    case kTopDecile:
    case kBottomDecile: return RoundEven(n / 10);
    // The rules that take a typed number land here, since their count cannot be derived from the
    // rows; so does an unknown rule.
    default: return -1;
    }
}

// Text that is not a whole number, overflows or is below 1 becomes "1". The upper cap applies only
// when modelCount is positive: "12" with 8 models gives "8".
QString RepairCount(const QString& text, long modelCount)
{
    bool ok = false;
    const long n = text.trimmed().toLong(&ok);
    if (!ok || n <= 0)
        return QStringLiteral("1");
    if (modelCount > 0 && n > modelCount)
        return QString::number(modelCount);
    return QString::number(n);
}

std::vector<bool> Select(int rule, long rows, long n, const std::vector<long>& runNumbers, std::mt19937& random)
{
    std::vector<bool> selected(static_cast<std::size_t>(std::max(0L, rows)), false);
    if (rows <= 0)
        return selected;
    // Must follow the empty-table return, because clamp needs its lower bound not to exceed rows.
    n = std::clamp(n, 1L, rows);
    const double nn = static_cast<double>(rows);
    // Clips to the table, and a last below first selects nothing: the top decile of 4 rows rounds
    // 0.4 to 0.
    auto range = [&](long first, long last) { // 1-based, inclusive
        for (long p = std::max(1L, first); p <= std::min(rows, last); ++p)
            selected[static_cast<std::size_t>(p - 1)] = true;
    };
    switch (rule) {
    case kDefault: range(1, std::min(rows, kDefaultModels)); break;
    case kBestOfHistories: {
        long last = 0;
        for (long p = 1; p <= rows && p <= static_cast<long>(runNumbers.size()); ++p) {
            const long run = runNumbers[static_cast<std::size_t>(p - 1)];
            // Picks the first row of each stretch of equal run numbers: 1, 1, 2, 2, 3 selects
            // positions 1, 3 and 5.
            if (run != last) {
                selected[static_cast<std::size_t>(p - 1)] = true;
                last = run;
            }
        }
        break;
    }
    case kAll: range(1, rows); break;
    case kTopN: range(1, n); break;
    case kTopHalf: range(1, RoundEven(nn / 2)); break;
    case kTopQuartile: range(1, static_cast<long>(std::floor(nn / 4))); break;
    case kTopDecile: range(1, RoundEven(nn / 10)); break;
    case kBottomN: range(rows - n + 1, rows); break;
    case kBottomHalf: range(rows - RoundEven(nn / 2) + 1, rows); break;
    case kBottomQuartile: range(static_cast<long>(std::ceil(nn - nn / 4)) + 1, rows); break;
    case kBottomDecile: range(RoundEven(nn - nn / 10 + 1), rows); break;
    case kRandomN: {
        // n distinct positions drawn uniformly.
        std::vector<long> positions(static_cast<std::size_t>(rows));
        std::iota(positions.begin(), positions.end(), 0L);
        std::shuffle(positions.begin(), positions.end(), random);
        for (long i = 0; i < n; ++i)
            selected[static_cast<std::size_t>(positions[static_cast<std::size_t>(i)])] = true;
        break;
    }
    default: break;
    }
    return selected;
}

// Returns 0-based indices, with ties in their original order: 0.5, 0.9, 0.5 gives 1, 0, 2.
std::vector<long> DefaultOrder(const std::vector<double>& fitness)
{
    std::vector<long> order(fitness.size());
    std::iota(order.begin(), order.end(), 0L);
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) {
        return fitness[static_cast<std::size_t>(a)] > fitness[static_cast<std::size_t>(b)];
    });
    return order;
}

} // namespace ModelSelectionRules
} // namespace deploy
