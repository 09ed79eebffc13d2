#include "platform/engine/LiveRunData.h"

#include <algorithm>
#include <numeric>

#include "platform/engine/Program.h"

namespace engine {
namespace {

struct Store {
    std::mutex Lock;
    bool Ready = false;
    LiveRunData Data;
};

Store& TheStore()
{
    static Store s;
    return s;
}

bool Fits(long first, long last, std::size_t available)
{
    return first >= 0 && last >= first && static_cast<std::size_t>(last) < available;
}

}  // namespace

void PublishLiveRun(LiveRunData data)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Data = std::move(data);
    s.Ready = true;
}

void MeasurePopulation(const GenomeShape& shape, const SymbolSet& symbols, std::span<const Individual> population,
                       std::vector<int>& sizes, std::vector<double>& fitnesses)
{
    sizes.assign(population.size(), 0);
    fitnesses.assign(population.size(), 0.0);
    for (std::size_t i = 0; i < population.size(); ++i) {
        const auto& codes = population[i].Codes;
        fitnesses[i] = population[i].Fitness;
        if (static_cast<int>(codes.size()) < shape.Length())
            continue;
        for (int g = 0; g < shape.Genes; ++g)
            sizes[i] += OrfLength(symbols, std::span<const int>(codes).subspan(shape.GeneStart(g), shape.Head + shape.Tail));
    }
}

long GetTargetValues(long first, long last, std::span<double> targets, std::span<int> indexes)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!s.Ready || !Fits(first, last, std::min({targets.size(), indexes.size(), s.Data.Targets.size()})))
        return -1;
    for (long i = first; i <= last; ++i) {
        targets[i] = s.Data.Targets[i];
        indexes[i] = static_cast<int>(i);
    }
    return 0;
}

long GetAllData(long first, long last, std::span<double> outputs, std::span<double> targets, std::span<int> indexes)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.Lock);
    const std::size_t n = std::min({outputs.size(), targets.size(), indexes.size(), s.Data.BestOutputs.size()});
    if (!s.Ready || !Fits(first, last, n))
        return -1;
    for (long i = first; i <= last; ++i) {
        outputs[i] = s.Data.BestOutputs[i];
        targets[i] = static_cast<std::size_t>(i) < s.Data.Targets.size() ? s.Data.Targets[i] : 0.0;
        indexes[i] = static_cast<int>(i);
    }
    return 0;
}

long GetProgramSizes(long geneCount, double& averageSize, std::span<int> sizes)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.Lock);
    averageSize = -1;
    if (!s.Ready || geneCount < 0 || sizes.size() < static_cast<std::size_t>(geneCount))
        return -1;
    const std::size_t n = std::min<std::size_t>(geneCount, s.Data.BestGeneSizes.size());
    std::fill(sizes.begin(), sizes.begin() + geneCount, 0);
    std::copy_n(s.Data.BestGeneSizes.begin(), n, sizes.begin());
    if (!s.Data.AllSizes.empty())
        averageSize = std::accumulate(s.Data.AllSizes.begin(), s.Data.AllSizes.end(), 0.0) /
                      static_cast<double>(s.Data.AllSizes.size());
    return 0;
}

long GetBestUsage(std::span<int> usage)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!s.Ready)
        return -1;
    std::fill(usage.begin(), usage.end(), 0);
    std::copy_n(s.Data.BestUsage.begin(), std::min(usage.size(), s.Data.BestUsage.size()), usage.begin());
    return 0;
}

long GetAllSizes(long /*geneCount*/, long chromosomeCount, std::span<int> sizes)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!s.Ready || chromosomeCount < 0 || sizes.size() < static_cast<std::size_t>(chromosomeCount))
        return -1;
    const std::size_t n = std::min<std::size_t>(chromosomeCount, s.Data.AllSizes.size());
    std::fill(sizes.begin(), sizes.begin() + chromosomeCount, 0);
    std::copy_n(s.Data.AllSizes.begin(), n, sizes.begin());
    return 0;
}

long GetAllFitnesses(long chromosomeCount, std::span<double> fitnesses)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!s.Ready || chromosomeCount < 0 || fitnesses.size() < static_cast<std::size_t>(chromosomeCount))
        return -1;
    const std::size_t n = std::min<std::size_t>(chromosomeCount, s.Data.AllFitnesses.size());
    std::fill(fitnesses.begin(), fitnesses.begin() + chromosomeCount, 0.0);
    std::copy_n(s.Data.AllFitnesses.begin(), n, fitnesses.begin());
    return 0;
}

}  // namespace engine
