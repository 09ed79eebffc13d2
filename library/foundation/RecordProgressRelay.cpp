/*
 * Collects one result per tested record and asks a form now and then whether to go on.
 * BeginRecordProgress must come first, as it sizes the result list and sets the report step;
 * OnRecordProgress then stores by its own running counter, not by the record number it is given.
 */
#include "library/foundation/RecordProgressRelay.h"

#include "interfaces/IFeedback.h"
#include "platform/automation/NumberText.h"

#include <QString>

#include <cmath>
#include <exception>

namespace foundation {

std::int32_t RecordProgressRelay::ReportStepFor(std::int32_t recordCount)
{
    if (recordCount < 1000)
        return 10;
    if (recordCount < 5000)
        return 500;
    // 12345 records give 123.45 and so a report every 123 records, about 100 reports in all.
    return std::int32_t(automation::NumberText::RoundHalfEven(recordCount / 100.0));
}

void RecordProgressRelay::BeginRecordProgress(std::int32_t recordCount, IFeedback* form)
{
    m_counter = 0;
    // A negative count leaves the list empty instead of turning into a huge size.
    m_results.assign(std::size_t(std::max<std::int32_t>(recordCount, 0)), 0.0);
    m_form = form;
    m_step = ReportStepFor(recordCount);
}

void RecordProgressRelay::OnRecordProgress(std::int32_t record, std::int32_t, double result, std::int32_t,
                                           std::int32_t* goOn)
{
    // A record beyond the announced count is not stored but still counted.
    if (m_counter >= 0 && std::size_t(m_counter) < m_results.size())
        m_results[std::size_t(m_counter)] = result;
    ++m_counter;
    if (m_step <= 0 || m_counter % m_step != 0)
        return;
    bool answer = true;
    if (m_form) {
        // Runs inside the engine's call: nothing may be thrown back into it.
        try {
            answer = m_form->Continue(record, QStringLiteral("Record ") + QString::number(record));
        } catch (const std::exception&) {
            answer = true;
        }
    }
    if (goOn)
        *goOn = answer ? 1 : 0;
}

std::function<void(long, double&, double&, long, long&)> RecordProgressRelay::TestRecordCallback()
{
    return [this](long record, double&, double& model, long isError, long& keepGoing) {
        // The flag goes in with its current value, so between report steps the engine gets it back
        // unchanged.
        std::int32_t goOn = std::int32_t(keepGoing);
        OnRecordProgress(std::int32_t(record), 0, model, std::int32_t(isError), &goOn);
        keepGoing = goOn;
    };
}

void RecordProgressRelay::GetRecordResults(std::vector<double>& results) const { results = m_results; }

} // namespace foundation
