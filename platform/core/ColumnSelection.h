#pragma once
#include <QObject>
#include <vector>

namespace core {

// A pair of column indexes chosen for a two-variable chart.
struct ColumnPair {
    long XIndex = 0;
    long YIndex = 0;
    long First() const { return XIndex; }
    long Second() const { return YIndex; }
};

// Orders and pairs column indexes for the data charts. Created by class name
// "MRVN5Core.ColumnSelection".
class ColumnSelection final : public QObject {
    Q_OBJECT
public:
    explicit ColumnSelection(QObject* parent = nullptr) : QObject(parent) {}

    // The one rule by which the views order a selection of column numbers
    // (or function ids): ascending, each number once, so a model's variables
    // appear in the order of the data set whatever order the model uses them.
    static std::vector<long> Arrange(std::vector<long> columns);
    ColumnPair SelectPair(long x, long y) const { return {x, y}; }
};

} // namespace core
