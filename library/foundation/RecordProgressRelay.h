#pragma once
#include <cstdint>
#include <functional>
#include <vector>

class IFeedback;

namespace foundation {

// Turns the engine's per-record testing callback into progress on a form.
// Every result is kept; the form is asked only every 10 records (fewer than
// 1000), every 500 (up to 4999) or every n/100 (from 5000), so a test over
// many records is not slowed down by repainting. Serves one engine call at a
// time: BeginRecordProgress starts over.
class RecordProgressRelay final {
public:
    void BeginRecordProgress(std::int32_t recordCount, IFeedback* form);
    // The callback handed to the engine. goOn is written only on report steps:
    // 1 to go on, 0 when the user asked to stop.
    void OnRecordProgress(std::int32_t record, std::int32_t unused1, double result, std::int32_t unused2,
                          std::int32_t* goOn);
    // The relay in the form of the engine's per-record test callback (record,
    // target, model value, error flag, keep-going flag); the model value is
    // the result kept. The relay must outlive the engine call.
    std::function<void(long, double&, double&, long, long&)> TestRecordCallback();

    // All n results, in the order the engine reported them.
    void GetRecordResults(std::vector<double>& results) const;

    std::int32_t ReportStep() const { return m_step; }
    static std::int32_t ReportStepFor(std::int32_t recordCount);

private:
    std::int32_t m_counter = 0;
    std::int32_t m_step = 10;
    std::vector<double> m_results;
    IFeedback* m_form = nullptr;
};

} // namespace foundation
