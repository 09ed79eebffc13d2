#pragma once
#include "interfaces/IDisposable.h"
#include "platform/charts/ChartControl.h"

#include <cstdint>
#include <span>
#include <vector>

namespace charts {

// How the model values of a classifier's records are spread, stacked by
// the records' true class: the records fall into equal bins of the model
// value (Sturges' number of bins, at most 50); each bar is the count of
// negatives with the count of positives on top. The positive class is the
// largest target value. Target-only shows the spread of the target values
// instead, one bar per bin. Series 0 is the stack's top (positives),
// series 1 the negatives drawn over its foot.
class StackedDistributionControl : public ChartControl, public IDisposable {
    Q_OBJECT
public:
    explicit StackedDistributionControl(QWidget* parent = nullptr);

    void TemplateLoaded();

    // Kept for the jitter of point views; the bars do not use it.
    void CreateRandomValues(std::int32_t n) { m_randomValues = n; }
    std::int32_t RandomValueCount() const { return m_randomValues; }
    void SetLabelsVisible(bool visible);
    // First and last record shown, from 1; 0 for the last means all.
    void SetFirstShown(long position);
    void SetLastShown(long position);
    void SetTargetOnly(bool on);
    bool TargetOnly() const { return m_targetOnly; }

    // MrvnError 9 when an array holds fewer than count elements.
    void SetData(std::int32_t count, std::span<const double> model, std::span<const double> target,
                 std::span<const std::int32_t> recordIds);
    void Clear();

    struct Bin {
        double Lower = 0, Upper = 0;
        int Negatives = 0, Positives = 0;
    };
    const std::vector<Bin>& Bins() const { return m_bins; }
    // "Bin", "Lower Bound", "Upper Bound", "Negatives", "Positives" (or
    // "Records" when target-only), one line per bin.
    QString DataText() const;

    void Dispose(bool isDisposing) override;

private:
    void EnsureLayout();
    void Rebuild();

    std::vector<double> m_model, m_target;
    std::vector<std::int32_t> m_ids;
    std::vector<Bin> m_bins;
    long m_first = 0, m_last = 0;
    std::int32_t m_randomValues = 0;
    bool m_targetOnly = false;
};

} // namespace charts
