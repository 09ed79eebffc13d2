#pragma once
#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

#include "platform/engine/Genome.h"

namespace engine {

// What the run panel's live charts read while an evolution runs: the engine
// publishes it before every generation callback, and the Get* entry points
// below copy it into the caller's arrays (from inside a callback, or after
// the run for the last generation).
struct LiveRunData {
    std::vector<double> BestOutputs;  // the best model on the first (at most 1000) training records
    std::vector<int> BestGeneSizes;   // expressed length of each gene of the best model
    std::vector<int> BestUsage;       // uses of each input variable by the best model
    std::vector<int> AllSizes;        // program size of each chromosome
    std::vector<double> AllFitnesses; // fitness of each chromosome
};

// The live data of one evolution. The caller of an evolution makes one and
// hands it to the engine with the callbacks (EvolveCallbacks::Live); two
// evolutions with two of them never see each other's data. Publishing and
// reading are safe from any thread.
class LiveRun {
public:
    // Replaces the training targets: once per run, and again when the
    // training records change (mini-batches). `positions`: the place of each
    // record in the run's training set (from 0) when the settings pick some
    // of its records; empty when they are the whole set, in order.
    void PublishTargets(std::span<const double> targets, std::span<const std::size_t> positions = {});
    // Replaces the generation's data by exchanging buffers: `data` comes
    // back holding the previous generation's vectors, so the engine refills
    // them without allocating.
    void Publish(LiveRunData& data);
    // Forgets the published data (the Get* calls answer -1 again).
    void Clear();
    bool Ready() const;

private:
    friend long GetTargetValues(const LiveRun&, long, long, std::span<double>, std::span<int>);
    friend long GetAllData(const LiveRun&, long, long, std::span<double>, std::span<double>, std::span<int>);
    friend long GetProgramSizes(const LiveRun&, long, double&, std::span<int>);
    friend long GetBestUsage(const LiveRun&, std::span<int>);
    friend long GetAllSizes(const LiveRun&, long, long, std::span<int>);
    friend long GetAllFitnesses(const LiveRun&, long, std::span<double>);

    // The place in the run's training set of record i (under the lock).
    int Position(std::size_t i) const;

    mutable std::mutex m_lock;
    bool m_ready = false;
    std::vector<double> m_targets;        // every training target
    std::vector<std::size_t> m_positions; // their places in the training set; empty: 0, 1, 2, ...
    LiveRunData m_data;
};
// The sizes and fitnesses of an evaluated population, for the live data.
void MeasurePopulation(std::span<const Individual> population, std::vector<int>& sizes, std::vector<double>& fitnesses);

// Each answers 0, or -1 when nothing is published or the arguments do not
// fit the published data or the caller's arrays; nothing is written past an
// array's end.

// The fit records' targets before any generation: record i of the
// training data at place i, i = first..last (indexes[i] = its place in the
// run's training set, from 0, as GetAllData numbers them). Published when the run has read its data, before the
// callback that asks for them.
long GetTargetValues(const LiveRun& live, long first, long last, std::span<double> targets, std::span<int> indexes);
// The best model's fit records first..last: outputs, targets, and their places
// in the run's training set (from 0).
long GetAllData(const LiveRun& live, long first, long last, std::span<double> outputs, std::span<double> targets,
                std::span<int> indexes);
// Gene sizes of the best model and the population's average program size.
long GetProgramSizes(const LiveRun& live, long geneCount, double& averageSize, std::span<int> sizes);
long GetBestUsage(const LiveRun& live, std::span<int> usage);
long GetAllSizes(const LiveRun& live, long geneCount, long chromosomeCount, std::span<int> sizes);
long GetAllFitnesses(const LiveRun& live, long chromosomeCount, std::span<double> fitnesses);

} // namespace engine
