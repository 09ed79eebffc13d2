#pragma once
#include <cstdint>
#include <span>
#include <vector>

// What a panel offers the engine testing bridge while one of its models is
// tested: one call per tested record, in the engine's order, then one call
// with the statistics array (45 elements, element i the statistic with id i).
// Each per-record call may stop the engine by setting `keepGoing` to 0; the
// bridge hands it back unchanged otherwise. A sink is called on the thread
// that asked for the test and must not throw (the bridge drops what it
// throws).

// The Results panel.
class IResultsTestingSink {
public:
    virtual ~IResultsTestingSink() = default;
    // model: for classification runs the class value (1 or 0, -9999 for a
    // record whose value could not be computed), otherwise the model's value;
    // rawModel: the model's value as the engine gave it.
    virtual void CalcUpdateScreen(long sampleIndex, double target, double model, double rawModel, long isError,
                                  long& keepGoing) = 0;
    virtual void CalcEnd(std::span<const double> results) = 0;
};

// The Time-series results panel. CalcEnd may come twice for one test, with
// the same array; the second call changes nothing.
class ITimeSeriesTestingSink {
public:
    virtual ~ITimeSeriesTestingSink() = default;
    virtual void CalcUpdateScreen(long sampleIndex, double target, double model, long isError, long& keepGoing) = 0;
    virtual void CalcEnd(std::span<const double> results) = 0;
};

// The History panel.
class IHistoryTestingSink {
public:
    virtual ~IHistoryTestingSink() = default;
    virtual void TestUpdateScreen(long sampleIndex, long& keepGoing) = 0;
    virtual void TestEnd(std::span<const double> results) = 0;
};

// One node of a laid-out expression tree as the tree drawing reads it
// (44 bytes, little-endian, no padding).
struct TreeNodeRecord {
    std::int32_t Gene = -10000; // from 0
    std::int32_t NodeType = -1; // 1 terminal, 2 function, 3 random numerical constant
    std::int32_t FunctionIndex = 0;
    // Terminal: below 2000 an input variable, from 2000 a symbol of the
    // function set; constant: the constant's index.
    std::int32_t SymbolIndex = 0;
    float X = -10000;
    float Y = -10000;                                   // tree level plus the gene's offset
    float ChildX[4] = {-10000, -10000, -10000, -10000}; // -10000: no child
    float Extra = -10000;
};
static_assert(sizeof(TreeNodeRecord) == 44, "the tree drawing reads 44-byte records");

namespace treenode {
inline constexpr std::int32_t kTerminal = 1, kFunction = 2, kConstant = 3;
inline constexpr float kAbsent = -10000.0f;
// The array the drawing hands the bridge: indices 0 to 1000, every record
// pre-filled (gene -10000, type -1, indices 0, every Single -10000).
inline constexpr std::size_t kPrefilledCount = 1001;
inline std::vector<TreeNodeRecord> PrefilledArray() { return std::vector<TreeNodeRecord>(kPrefilledCount); }
} // namespace treenode
