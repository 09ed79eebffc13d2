/*
 * Looks up a problem category's code, name and colour in one fixed table, where an unlisted number
 * gives an empty string.
 */
#include "Utility.h"

namespace foundation {

namespace {

struct CategoryInfo {
    long Category;
    const char* Code;
    const char* Name;
    const char* Color;
};

// The no-category row has a code and a colour but an empty name, so an empty name alone does not
// tell that a category is unlisted.
constexpr CategoryInfo kCategories[] = {
    {0, "FF", "Function Finding", "SteelBlue"},  {1, "CL", "Classification", "#FF97604E"},
    {2, "TS", "Time Series", "#779626"},         {3, "LS", "Logic Synthesis", "#C758D0"},
    {4, "LR", "Logistic Regression", "#EC9F38"}, {Utility::NoProblemCategory, "UK", "", "DarkGray"},
};

const CategoryInfo* Find(long category)
{
    for (const auto& info : kCategories) {
        if (info.Category == category)
            return &info;
    }
    // The callers test for this null before they read a field.
    return nullptr;
}

} // namespace

QString Utility::GetProblemCategoryCode(long category)
{
    const auto* info = Find(category);
    return info ? QString::fromLatin1(info->Code) : QString();
}

QString Utility::GetProblemCategoryName(long category)
{
    const auto* info = Find(category);
    return info ? QString::fromLatin1(info->Name) : QString();
}

QString Utility::GetProblemCategoryColor(long category)
{
    const auto* info = Find(category);
    return info ? QString::fromLatin1(info->Color) : QString();
}

} // namespace foundation
