#pragma once
#include <QString>

#include <set>

class IModel;
class IRun;

namespace foundation {

// Which models' stored statistics were computed on data that have changed
// since (the data were partitioned, normalised, mapped, merged, edited or
// replaced, or the run's problem category changed). Such figures are kept,
// so that nothing is lost, but no view shows them as current: each shows
// Text() in their place until the model is tested again on the present data
// (the History panel's Refresh and Test commands).
//
// The marks belong to the run: they are run parameters, saved and opened
// with it, one list of model ids for the training and one for the testing
// data; the run drops the marks of deleted models when it is written.
class StaleStats final {
public:
    StaleStats() = delete;

    static constexpr int kTraining = 1, kTesting = 2;
    // Both data sets, for MarkAll.
    static constexpr int kBoth = 0;

    // What a view shows in place of a stale figure, and its explanation.
    static QString Text();
    static QString ToolTip();

    // The marks of one data set as read once, for views that ask for many
    // models.
    class Marks {
    public:
        Marks() = default;
        Marks(IRun* run, int dataSet);
        bool Contains(const IModel& model) const;
        bool Empty() const { return m_ids.empty(); }

    private:
        std::set<long> m_ids;
    };

    static bool IsStale(IRun* run, const IModel& model, int dataSet);
    // Any model of the run with a stale figure of the data set (kBoth: of
    // either).
    static bool AnyStale(IRun* run, int dataSet = kBoth);

    // Every model of the run now holds figures of data that changed. The
    // marks are written into the run's working file at once, so that a
    // reload of the run from that file keeps them.
    static void MarkAll(IRun* run, int dataSet = kBoth);
    // The model's figures of the data set were computed on the present data.
    static void MarkCurrent(IRun* run, const IModel& model, int dataSet);

    // Formats a figure: Text() when the model's figures of the data set are
    // stale, the given text otherwise.
    static QString Figure(const Marks& marks, const IModel& model, const QString& text);
};

} // namespace foundation
