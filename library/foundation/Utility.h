#pragma once
#include <QString>

namespace foundation {

// Small per-category facts that the home pages put into resource keys and
// page templates. Category 10000 stands for "no category".
class Utility final {
public:
    Utility() = delete;

    static constexpr long NoProblemCategory = 10000;

    static QString GetProblemCategoryCode(long category);
    static QString GetProblemCategoryName(long category);
    // Colour names and hexadecimal texts are used unchanged in page templates.
    static QString GetProblemCategoryColor(long category);
};

} // namespace foundation
