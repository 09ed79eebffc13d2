#pragma once
#include "CalculationProgressForm.h"

#include "interfaces/WorkProgress.h"

#include <functional>

class IDataSet;

namespace datasets {

// The reading of a whole data set that a window waits for (the records a
// chart draws from, read and sorted) behind the small progress form with
// Cancel. Shown modally for a large data set, the reading runs on a thread
// of its own while the window's thread turns its event loop (the bar moves,
// Cancel answers within a step of the reading, the window repaints); the
// data set must stay as it is meanwhile, which the modal form sees to.
class frmReadRecords final : public CalculationProgressForm {
    Q_OBJECT
public:
    // Reads the data set and touches nothing the window's thread uses; tells
    // the share done and asks goOn between steps. False when it stopped.
    using Reading = std::function<bool(const work::ProgressCallback& progress, const work::ContinueCallback& goOn)>;

    explicit frmReadRecords(Reading reading, QWidget* owner = nullptr);

    // Runs the reading of the data set: a large data set
    // (ResultsControlHelper::NeedsDataProgress) behind this form shown
    // modally over the owner, off the window's thread; a small one, or any
    // without an owner, at once. False when Cancel was pressed before the
    // form closed, or the reading stopped: nothing read may be used. An error
    // of the reading is raised.
    static bool Read(const IDataSet& data, const Reading& reading, QWidget* owner);

    void Run() override;
    // IFeedback: the reading reports through its own callbacks.
    bool Continue(long, const QString&) override { return !StopRequested(); }

    // When set, called on the reading's thread with each share the reading
    // tells, before the form hears of it: tests hold the reading there to
    // press Cancel while it runs.
    static std::function<void(double)>& ProgressProbe();

private:
    Reading m_reading;
};

} // namespace datasets
