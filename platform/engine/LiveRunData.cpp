/*
 * Keeps the latest results of an evolution behind one mutex and copies ranges of them into arrays
 * the caller owns. Targets and their positions are copied in by one call, a generation's data is
 * swapped in by another, and either of them marks the run as ready. Each reader holds the lock for
 * its whole call, so it sees one generation and not a mix of two; it checks readiness and sizes
 * first and copies afterwards. The mutex is not recursive, so code that holds it must not call
 * Ready or another reader.
 */
#include "platform/engine/LiveRunData.h"

#include <algorithm>
#include <numeric>

namespace engine {
namespace {

// Both ends are included: with 10 records 0..9 fits and 0..10 does not. The first two tests make
// sure last is not negative before it is cast to unsigned.
bool Fits(long first, long last, std::size_t available)
{
    return first >= 0 && last >= first && static_cast<std::size_t>(last) < available;
}

} // namespace

void LiveRun::PublishTargets(std::span<const double> targets, std::span<const std::size_t> positions)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_targets.assign(targets.begin(), targets.end());
    m_positions.assign(positions.begin(), positions.end());
    // Targets alone make the run ready, so GetTargetValues can answer before the first generation.
    // GetAllData still answers -1 then, because BestOutputs is empty.
    m_ready = true;
}

int LiveRun::Position(std::size_t i) const
{
    // Takes no lock, since the readers call it while they hold m_lock. A record without a
    // published position counts as standing at its own index.
    return static_cast<int>(i < m_positions.size() ? m_positions[i] : i);
}

void LiveRun::Publish(LiveRunData& data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Exchanging the vectors takes the same short time for a population of any size, so readers
    // hardly wait. Targets and positions stay as they were.
    std::swap(m_data, data);
    m_ready = true;
}

void LiveRun::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_data = LiveRunData();
    m_targets.clear();
    m_positions.clear();
    m_ready = false;
}

bool LiveRun::Ready() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ready;
}

void MeasurePopulation(std::span<const Individual> population, std::vector<int>& sizes, std::vector<double>& fitnesses)
{
    sizes.resize(population.size());
    fitnesses.resize(population.size());
    for (std::size_t i = 0; i < population.size(); ++i) {
        sizes[i] = population[i].Size;
        fitnesses[i] = population[i].Fitness;
    }
}

long GetTargetValues(const LiveRun& live, long first, long last, std::span<double> targets, std::span<int> indexes)
{
    std::lock_guard<std::mutex> guard(live.m_lock);
    // The smallest of the three sizes is the limit, so one check covers the caller's arrays and
    // the published targets.
    if (!live.m_ready || !Fits(first, last, std::min({targets.size(), indexes.size(), live.m_targets.size()})))
        return -1;
    for (long i = first; i <= last; ++i) {
        // The index is not shifted by first: asking for 5..9 needs arrays of at least 10 elements.
        targets[i] = live.m_targets[i];
        indexes[i] = live.Position(static_cast<std::size_t>(i));
    }
    return 0;
}

long GetAllData(const LiveRun& live, long first, long last, std::span<double> outputs, std::span<double> targets,
                std::span<int> indexes)
{
    std::lock_guard<std::mutex> guard(live.m_lock);
    const std::size_t n = std::min({outputs.size(), targets.size(), indexes.size(), live.m_data.BestOutputs.size()});
    if (!live.m_ready || !Fits(first, last, n))
        return -1;
    for (long i = first; i <= last; ++i) {
        outputs[i] = live.m_data.BestOutputs[i];
        // The number of targets is not part of the limit above, so a record with an output but no
        // target gets 0 and the call still succeeds.
        targets[i] = static_cast<std::size_t>(i) < live.m_targets.size() ? live.m_targets[i] : 0.0;
        indexes[i] = live.Position(static_cast<std::size_t>(i));
    }
    return 0;
}

long GetProgramSizes(const LiveRun& live, long geneCount, double& averageSize, std::span<int> sizes)
{
    std::lock_guard<std::mutex> guard(live.m_lock);
    // Stays -1 on failure, and also on success when no chromosome sizes are published.
    averageSize = -1;
    if (!live.m_ready || geneCount < 0 || sizes.size() < static_cast<std::size_t>(geneCount))
        return -1;
    const std::size_t n = std::min<std::size_t>(geneCount, live.m_data.BestGeneSizes.size());
    // Zeros go in first so that missing genes read as 0: geneCount 5 with three published sizes
    // gives those three, then 0, 0.
    std::fill(sizes.begin(), sizes.begin() + geneCount, 0);
    std::copy_n(live.m_data.BestGeneSizes.begin(), n, sizes.begin());
    // The 0.0 makes the sum a double; the test avoids dividing by zero.
    if (!live.m_data.AllSizes.empty())
        averageSize = std::accumulate(live.m_data.AllSizes.begin(), live.m_data.AllSizes.end(), 0.0)
                      / static_cast<double>(live.m_data.AllSizes.size());
    return 0;
}

long GetBestUsage(const LiveRun& live, std::span<int> usage)
{
    std::lock_guard<std::mutex> guard(live.m_lock);
    if (!live.m_ready)
        return -1;
    // The whole array is cleared, not just a counted part; published entries beyond its end are
    // dropped.
    std::fill(usage.begin(), usage.end(), 0);
    std::copy_n(live.m_data.BestUsage.begin(), std::min(usage.size(), live.m_data.BestUsage.size()), usage.begin());
    return 0;
}

long GetAllSizes(const LiveRun& live, long /*geneCount*/, long chromosomeCount, std::span<int> sizes)
{
    std::lock_guard<std::mutex> guard(live.m_lock);
    if (!live.m_ready || chromosomeCount < 0 || sizes.size() < static_cast<std::size_t>(chromosomeCount))
        return -1;
    // Copies no more than was published; the remaining requested places keep the 0 written next.
    const std::size_t n = std::min<std::size_t>(chromosomeCount, live.m_data.AllSizes.size());
    std::fill(sizes.begin(), sizes.begin() + chromosomeCount, 0);
    std::copy_n(live.m_data.AllSizes.begin(), n, sizes.begin());
    return 0;
}

long GetAllFitnesses(const LiveRun& live, long chromosomeCount, std::span<double> fitnesses)
{
    std::lock_guard<std::mutex> guard(live.m_lock);
    if (!live.m_ready || chromosomeCount < 0 || fitnesses.size() < static_cast<std::size_t>(chromosomeCount))
        return -1;
    const std::size_t n = std::min<std::size_t>(chromosomeCount, live.m_data.AllFitnesses.size());
    std::fill(fitnesses.begin(), fitnesses.begin() + chromosomeCount, 0.0);
    std::copy_n(live.m_data.AllFitnesses.begin(), n, fitnesses.begin());
    return 0;
}

} // namespace engine
