#pragma once
#include <QVariant>

namespace foundation {

class ArrayHelpers final {
public:
    ArrayHelpers() = delete;

    // True for anything that is not an array with at least one element.
    static bool IsArrayEmpty(const QVariant& array);
};

} // namespace foundation
