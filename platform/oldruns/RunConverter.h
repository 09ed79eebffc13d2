#pragma once
#include <functional>
#include <string>
#include <vector>

namespace oldruns {

class IJetReader;

// The name and symbol of a built-in function by its index; false when the
// catalogue has none of that index.
using NativeFunctionLookup = std::function<bool(long index, std::string& name, std::string& symbol)>;

struct ConversionOutcome {
    bool Ok = false;
    // Why the conversion failed (never holds a password or SQL text).
    std::string Error;
    // Data sets whose stored query could not run: the rest was converted.
    std::vector<std::string> SkippedDataSets;
};

// Copies an old run database into newFile, a copy of the conversion template
// (the version 4.0 tables with default parameters), in one transaction: on
// failure newFile keeps the template's content. Every table is read whole
// and ordered by its Id; every value is bound.
ConversionOutcome ConvertOldRun(IJetReader& old, const std::string& newFile, const NativeFunctionLookup& natives);

} // namespace oldruns
