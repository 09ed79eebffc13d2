#pragma once
#include "interfaces/StopCondition.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace runner {

// What the stop inputs tell the user.
class IStopInputsView {
public:
    virtual ~IStopInputsView() = default;
    // A message to the user.
    virtual void Inform(const QString& text) = 0;
};

// When the engine stops and how many runs a series holds: the stop
// condition list, the stop value, the bounds of the random conditions and
// the number of runs, with their defaults, limits and the value handed to
// the engine.
class StopInputs {
public:
    static constexpr double kMaxStopValue = 2000000000.0;

    // The conditions of the list in their order, for a regression-like run
    // (categories 0 and 2) or not.
    static std::vector<std::pair<long, QString>> Conditions(bool regressionLike);

    // The run's maximum training fitness (IRun::MaxFitness(1)).
    std::function<double()> MaxFitness = [] { return 1000.0; };
    void SetView(IStopInputsView* view) { m_view = view; }

    long Condition() const { return m_condition; }
    // A condition chosen in the list: its defaults, then AdjustStopValue.
    void Choose(long condition);
    // A condition restored from the run: no defaults, AdjustStopValue.
    void Restore(long condition, const QString& value, const QString& from, const QString& to, const QString& runs);

    const QString& ValueText() const { return m_value; }
    const QString& FromText() const { return m_from; }
    const QString& ToText() const { return m_to; }
    const QString& RunsText() const { return m_runs; }
    // Edits by the user, with the limits applied at once.
    void EditValue(const QString& text);
    void EditFrom(const QString& text) { m_from = text; }
    void EditTo(const QString& text) { m_to = text; }
    void EditRuns(const QString& text);
    // The boxes lose the focus: a text that is not a number gets a default.
    void LeaveValue();
    void LeaveRuns();

    // Which boxes the condition shows: the value or the two bounds.
    bool ShowsRange() const;
    bool ValueEnabled() const { return m_condition != stop::kMaximumFitness; }
    bool RangeTakesDigitsOnly() const { return m_condition == stop::kRandomGenerationNumber; }

    // The boxes of the inputs, for their key filters.
    enum Box { ValueBox, FromBox, ToBox, RunsBox };
    // Whether a box takes a typed character (a refused key is dropped): the
    // stop value takes digits only for the generation conditions, the bounds
    // digits only for the random generation number, positive real-number keys
    // otherwise; the number of runs positive real-number keys.
    bool AcceptsKey(Box box, std::uint16_t key) const;

    // The value given to the engine; -1 after a message when the text is
    // empty or not a number. The random conditions draw a new value at each
    // call.
    double StopConditionValue();
    // The number of runs of a series: a text that is not a number becomes "1".
    long RunCount();

    void AdjustStopValue();
    void AdjustRandomRange(double lowerDefault, double upperDefault);

    // For tests: the generator of the random conditions.
    void Seed(unsigned seed) { m_random.seed(seed); }

private:
    void Tell(const QString& text)
    {
        if (m_view)
            m_view->Inform(text);
    }

    IStopInputsView* m_view = nullptr;
    long m_condition = stop::kMaximumFitness;
    QString m_value = QStringLiteral("1000");
    QString m_from, m_to;
    QString m_runs = QStringLiteral("1");
    std::mt19937_64 m_random{std::random_device{}()};
};

// Text to number in the fixed form ("." decimal point); false when the text
// is not a number.
bool ParseNumber(const QString& text, double& value);

} // namespace runner
