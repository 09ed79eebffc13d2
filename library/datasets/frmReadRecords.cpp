/*
 * Runs a caller's reading function, either at once or behind a modal form that turns its reported
 * share into bar steps and its Cancel into a stop answer. The static entry point picks the way by
 * the size of the data and the presence of an owner. Success needs both a finished reading and no
 * stop request.
 */
#include "frmReadRecords.h"

#include "interfaces/IDataSet.h"
#include "library/results/ResultsControlHelper.h"

#include <algorithm>

namespace datasets {

namespace {

// The bar's steps.
constexpr long kBarSteps = 1000;

} // namespace

frmReadRecords::frmReadRecords(Reading reading, QWidget* owner)
    : CalculationProgressForm(tr(" Reading Records..."), owner)
    , m_reading(std::move(reading))
{
    setObjectName(QStringLiteral("frmReadRecords"));
    ShowStatus(tr("Reading the records..."));
    SetBarRange(0, kBarSteps);
    SetBarValue(0);
}

std::function<void(double)>& frmReadRecords::ProgressProbe()
{
    static std::function<void(double)> probe;
    return probe;
}

// The direct way passes empty callbacks, so a reading has to test them before calling: an empty
// std::function throws when called.
bool frmReadRecords::Read(const IDataSet& data, const Reading& reading, QWidget* owner)
{
    if (!reading)
        return false;
    // A small data set is read sooner than the form would show.
    if (!owner || !results::ResultsControlHelper::NeedsDataProgress(&data))
        return reading({}, {});
    frmReadRecords form(reading, owner);
    form.exec();
    if (form.RunError())
        throw *form.RunError();
    return form.Completed();
}

void frmReadRecords::Run()
{
    // Cleared first, so a reading that ends in an error leaves the form not completed.
    SetCompleted(false);
    if (!m_reading) {
        hide();
        return;
    }
    bool finished = false;
    // A copy is taken, so replacing the probe during a reading affects only later runs.
    const std::function<void(double)> probe = ProgressProbe();
    const work::ProgressCallback progress = [this, &probe](double share) {
        if (probe)
            probe(share);
        // A share of 0.25 becomes step 250; shares outside 0 to 1 are held at the ends of the bar.
        SetBarValue(static_cast<long>(std::clamp(share, 0.0, 1.0) * kBarSteps));
    };
    const work::ContinueCallback goOn = [this] { return !StopRequested(); };
    if (isVisible())
        RunOffWindow([&] { finished = m_reading(progress, goOn); });
    else
        finished = m_reading(progress, goOn);
    // A Cancel pressed after the last step still counts: the user asked
    // for nothing of it.
    SetCompleted(finished && !StopRequested());
    hide();
}

} // namespace datasets
