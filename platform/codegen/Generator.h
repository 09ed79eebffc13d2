#pragma once
#include <set>
#include <string>
#include <vector>

#include "platform/codegen/Grammar.h"
#include "platform/codegen/Ir.h"
#include "platform/codegen/ModelSource.h"

namespace codegen {

// The gate grammars of logic-synthesis models: which gates the code is
// written with. "All Gates" writes every function with the language's
// and, or, not and exclusive-or; the others rewrite the model into one kind
// of gate.
inline constexpr const char* kAllGates = "All Gates";
inline constexpr const char* kAndOrNotGates = "AND-OR-NOT Gates";
inline constexpr const char* kNandGates = "NAND Gates";
inline constexpr const char* kNorGates = "NOR Gates";
std::vector<std::string> GateGrammars();

struct Options {
    bool UseLabels = false;
    int OutputType = output::kRaw;
    std::string GrammarType; // gate grammar of logic-synthesis models
    std::string FunctionName = "gepModel";
    // The module, class, package or unit that holds the code, where the
    // language has one.
    std::string UnitName = "GepModel";
};

// Writes a model as a program text of one language. Raises std::runtime_error
// with a reason when the model cannot be read.
std::string Generate(const Grammar& grammar, const ModelSource& source, const Options& options);

// Text as an HTML fragment: escaped, in a preformatted block.
std::string ToHtml(const std::string& text);

// `text` as lines that the grammar's comments hold safely, whatever it
// holds: every kind of line break the language knows ends a line (CR, LF,
// vertical tab, form feed, U+0085, U+2028, U+2029); other control
// characters, bytes that are not UTF-8, byte-order marks, noncharacters and
// bidirectional controls become "?", and every character outside ASCII where
// the grammar's "comment.ascii" is 1; the sequences of "comment.unsafe" (those
// that end a comment or splice lines in the language, space-separated) are
// broken by a space after their first character; a line that would end with
// a character of "comment.noend" (a line continuation) gets a full stop.
// Long lines are broken below 100 characters.
std::vector<std::string> CommentLines(const Grammar& grammar, const std::string& text);

// `text` made into an identifier of the grammar's language: letters, digits
// and single underscores, starting with a letter, not reserved, not in
// `taken` (compared as the language compares names); the result is added to
// `taken`.
std::string MakeIdentifier(const Grammar& grammar, const std::string& text, std::set<std::string>& taken);

} // namespace codegen
