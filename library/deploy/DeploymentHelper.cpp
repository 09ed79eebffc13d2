/*
 * Writes the recurring blocks of a deployment's worksheets as labels, fills and formula text, and
 * turns generated model code into a module text with bounded line lengths. The sheet functions
 * keep no state: each writes into the worksheet it is given, so a later fill replaces an earlier
 * one and the order of the calls decides the final look. The code functions form a chain in
 * PrepareModelCode: line endings first, then the renaming, the line breaks and the change of
 * return type. ExceedsVbaLimits is a separate test for the finished text, since breaking a line
 * cannot guarantee that it becomes short enough.
 */
#include "library/deploy/DeploymentHelper.h"

#include "library/deploy/DeploymentData.h"
#include "platform/excel/CellAddress.h"

#include <cctype>
#include <cmath>

namespace deploy {
namespace DeploymentHelper {

namespace {
// Serves as the length from which a line is broken, as the divisor that gives the number of
// breaks, and as the base of the first search position.
constexpr std::size_t kBreakAt = 800;
} // namespace

std::string ColumnLetters(int column) { return excel::ColumnLetters(column); }
// Row comes first here and in Rel, while several of the block writers below take the column first.
std::string Abs(int row, int column) { return excel::CellName(row, column, true, true); }
std::string Rel(int row, int column) { return excel::CellName(row, column); }

void ShadeTurquoise(excel::Worksheet& s, int r1, int c1, int r2, int c2)
{
    s.SetFill(r1, c1, r2, c2, {excel::Fill::Kind::Index, colors::kTurquoise});
}
void ShadeAqua(excel::Worksheet& s, int r1, int c1, int r2, int c2)
{
    s.SetFill(r1, c1, r2, c2, {excel::Fill::Kind::Index, colors::kAqua});
}
void ShadeTan(excel::Worksheet& s, int r1, int c1, int r2, int c2)
{
    s.SetFill(r1, c1, r2, c2, {excel::Fill::Kind::Index, colors::kTan});
}
// The two beiges are RGB values and the fills above are palette indexes, so the fill kind has to
// change together with the constant.
void ShadeDarkBeige(excel::Worksheet& s, int r1, int c1, int r2, int c2)
{
    s.SetFill(r1, c1, r2, c2, {excel::Fill::Kind::Rgb, colors::kDarkBeige});
}
void ShadeLightBeige(excel::Worksheet& s, int r1, int c1, int r2, int c2)
{
    s.SetFill(r1, c1, r2, c2, {excel::Fill::Kind::Rgb, colors::kLightBeige});
}
// Sets the fill as well as the font, so a caller that shades a larger area must do that first or
// the heading loses its aqua.
void StyleHeader(excel::Worksheet& s, int r1, int c1, int r2, int c2)
{
    ShadeAqua(s, r1, c1, r2, c2);
    s.SetFontColor(r1, c1, r2, c2, colors::kHeaderFont);
    s.SetBold(r1, c1, r2, c2, true);
}

void WriteConstantsBlock(excel::Worksheet& s, int r, int c, const std::string& label, double value)
{
    s.SetText(r, c, "Training Data Constants:");
    s.SetText(r + 1, c, label);
    s.SetNumber(r + 1, c + 2, value);
    // The light beige goes over the whole two by three block first. The later fills cover all of
    // it but the value cell at (r + 1, c + 2), which alone stays light.
    ShadeLightBeige(s, r, c, r + 1, c + 2);
    StyleHeader(s, r, c, r, c);
    // Replaces the aqua that StyleHeader has just set on the heading cell; its font colour and
    // bold remain.
    ShadeDarkBeige(s, r, c, r, c + 2);
    ShadeDarkBeige(s, r + 1, c, r + 1, c + 1);
}

void WriteSummaryHeader(excel::Worksheet& s, int r, int c, long modelIndex, const std::string& path)
{
    s.SetText(r, c, "gepModel:");
    s.SetText(r + 1, c, "Model ID:");
    s.SetText(r + 1, c + 1, "Model " + std::to_string(modelIndex));
    s.SetText(r + 2, c, "MRVN File:");
    s.SetText(r + 2, c + 1, path);
    // The block is shaded before its first row is styled, otherwise the turquoise would cover the
    // header's aqua.
    ShadeTurquoise(s, r, c, r + 2, c + 7);
    StyleHeader(s, r, c, r, c + 7);
}

namespace {

// The common frame of both matrices; the column comes before the row in the parameters. It leaves
// the four value cells to the caller and formats them as percentages only on request.
void ConfusionFrame(excel::Worksheet& s, int c, int r, const std::string& title, bool percent)
{
    s.SetText(r, c, title);
    s.SetText(r + 1, c + 1, "Yes (predicted)");
    s.SetText(r + 1, c + 2, "No (predicted)");
    s.SetText(r + 2, c, "Yes (actual)");
    s.SetText(r + 3, c, "No (actual)");
    ShadeAqua(s, r, c, r + 3, c + 2);
    // Lays turquoise over the four value cells only, so that the labels around them keep the aqua
    // of the line before.
    ShadeTurquoise(s, r + 2, c + 1, r + 3, c + 2);
    StyleHeader(s, r, c, r, c);
    if (percent)
        s.SetNumberFormat(r + 2, c + 1, r + 3, c + 2, kPercent);
}

} // namespace

// The match range goes into each COUNTIF as text, and its cells must hold exactly the four words
// counted here. Actual classes are rows and predicted ones columns, so a false positive lands in
// the lower left cell and a false negative in the upper right.
void WriteConfusionCounts(excel::Worksheet& s, int c, int r, const std::string& title, const std::string& m)
{
    ConfusionFrame(s, c, r, title, false);
    s.SetFormula(r + 2, c + 1, "=COUNTIF(" + m + ",\"OK (TP)\")");
    s.SetFormula(r + 3, c + 1, "=COUNTIF(" + m + ",\"Wrong (FP)\")");
    s.SetFormula(r + 2, c + 2, "=COUNTIF(" + m + ",\"Wrong (FN)\")");
    s.SetFormula(r + 3, c + 2, "=COUNTIF(" + m + ",\"OK (TN)\")");
}

// With the counts in columns B and C from row 5 and the totals in column F, the first cell becomes
// =B5/($F$5+$F$6) and the last =C6/($F$5+$F$6). All four share one divisor, so they are shares of
// all records and not of their row.
void WriteConfusionPercents(excel::Worksheet& s, int c, int r, const std::string& title, int countsColumn,
                            int countsRow, int totalColumn)
{
    ConfusionFrame(s, c, r, title, true);
    const std::string yes = ColumnLetters(countsColumn), no = ColumnLetters(countsColumn + 1);
    const std::string first = std::to_string(countsRow), second = std::to_string(countsRow + 1);
    const std::string a = ColumnLetters(totalColumn);
    const std::string total = "/($" + a + "$" + first + "+$" + a + "$" + second + ")";
    s.SetFormula(r + 2, c + 1, "=" + yes + first + total);
    s.SetFormula(r + 3, c + 1, "=" + yes + second + total);
    s.SetFormula(r + 2, c + 2, "=" + no + first + total);
    s.SetFormula(r + 3, c + 2, "=" + no + second + total);
}

// The text is pasted in without brackets, so it has to be a single reference: B2 gives B2*B2, but
// A1+B1 would multiply only the inner terms.
std::string SquareFormula(const std::string& x)
{
    return "=IF(NOT(ISNUMBER(" + x + ")),\"ERROR\"," + x + "*" + x + ")";
}

void LinkRange(const excel::Worksheet& source, excel::Worksheet& target, int firstColumn, int firstRow, int columnCount,
               int rowCount, int targetColumn, int targetRow)
{
    // Within a quoted sheet name an apostrophe is written twice: the sheet Bob's is addressed as
    // 'Bob''s'!A1.
    std::string quoted;
    for (char ch : source.Name()) {
        quoted += ch;
        if (ch == '\'')
            quoted += '\'';
    }
    for (int g = 0; g < columnCount; ++g)
        for (int h = 0; h < rowCount; ++h) {
            // Both blocks move by the same offsets: with firstRow 3 and targetRow 10, the third
            // row links source row 5 into target row 12.
            const int sr = firstRow + h, sc = firstColumn + g;
            const int tr = targetRow + h, tc = targetColumn + g;
            // An empty cell gets no link because Excel shows a reference to a blank cell as 0. A
            // formula cell is linked even while its value displays as nothing.
            if (!source.GetValue(sr, sc).Display().empty() || source.Kind(sr, sc) == excel::CellKind::Formula)
                target.SetFormula(tr, tc, "='" + quoted + "'!" + ColumnLetters(sc) + std::to_string(sr));
            // A copy: setting the target's style may grow the workbook's
            // style table, which holds the source's styles as well.
            const excel::Style style = source.StyleAt(sr, sc);
            target.SetFontColor(tr, tc, tr, tc, style.fontColor);
            target.SetBold(tr, tc, tr, tc, style.bold);
            target.SetFill(tr, tc, tr, tc, style.fill);
        }
}

void LinkColumn(const excel::Worksheet& source, excel::Worksheet& target, int column, int firstRow, int rowCount,
                int targetColumn, int targetRow)
{
    LinkRange(source, target, column, firstRow, 1, rowCount, targetColumn, targetRow);
}

// The formula must already stand in (row, column). With row 2 and n 5, rows 3 to 6 are filled;
// when n + 1 is not below the first row, only the font colour is set.
void FillFormulaDown(excel::Worksheet& s, int column, int row, int n, int fontColor)
{
    // The rows below the first are filled, not stored one by one, unless
    // some of them hold cells already.
    if (n + 1 > row) {
        if (s.CanFill(column, row + 1, n + 1))
            s.FillFormula(column, row + 1, n + 1, s.Formula(row, column), row);
        else
            s.SetFormulaRange(row, column, n + 1, column, s.Formula(row, column));
    }
    s.SetFontColor(row, column, std::max(row, n + 1), column, fontColor);
}

// Each break keeps its space before the underscore and repeats it at the start of the next line,
// so the tokens stay apart. The search runs forward from the wanted position, so a piece can turn
// out longer than planned where no usable space is near.
std::string BreakLongLine(const std::string& line)
{
    if (line.size() < kBreakAt)
        return line;
    // Halves to the even number.
    const double ratio = static_cast<double>(line.size()) / static_cast<double>(kBreakAt);
    // In the default rounding mode 1200 characters give 1.5 and so 2 breaks, and 2000 give 2.5 and
    // also 2. The cap below keeps the count within what one statement may take.
    int breaks = static_cast<int>(std::nearbyint(ratio));
    breaks = std::min(breaks, kMaxVbaContinuations);
    // Which spaces may take a break: outside text literals and before any
    // comment.
    std::vector<char> allowed(line.size(), 0);
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A doubled quote inside a literal flips the state twice, so the scan is still inside the
        // literal after it.
        if (c == '"')
            inString = !inString;
        else if (c == '\'' && !inString)
            break;
        else if (c == ' ' && !inString)
            allowed[i] = 1;
    }
    std::string out;
    std::size_t from = 0;              // start of the part not yet copied
    std::size_t search = kBreakAt - 1; // 0-based
    for (int b = 0; b < breaks; ++b) {
        std::size_t space = search;
        while (space < line.size() && !allowed[space])
            ++space;
        if (space >= line.size())
            break;
        out.append(line, from, space + 1 - from);
        out += "_\r\n";
        from = space; // the continuation starts with the same space
        // Counted from the space just used: a first break at 799 lets the next search start at
        // 1602.
        search = space + 803;
    }
    out.append(line, from, std::string::npos);
    return out;
}

// Lines are found by CR LF alone, so text with bare LF endings would pass through as one last
// piece, unbroken.
std::string BreakLongCodeLines(const std::string& code)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = code.find("\r\n", start);
        if (end == std::string::npos) {
            out.append(code, start, std::string::npos); // the last piece stays whole
            return out;
        }
        out += BreakLongLine(code.substr(start, end - start));
        out += "\r\n";
        start = end + 2;
    }
}

namespace {

// The code with every whole-word use of `word` (not a part of a longer
// name) replaced.
std::string ReplaceWord(const std::string& code, const std::string& word, const std::string& replacement)
{
    const auto inName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at > 0 && inName(code[at - 1])) || (end < code.size() && inName(code[end])))
            continue;
        out.append(code, from, at - from);
        out += replacement;
        from = end;
        // The loop searches on from at + 1, which is then the first character after the replaced
        // word.
        at = end - 1;
    }
    out.append(code, from, std::string::npos);
    return out;
}

} // namespace

std::string WithCrLfLines(const std::string& text)
{
    std::string out;
    // Each bare LF or CR adds one character, so the reserve suffices while lines average 32
    // characters or more.
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Takes a CR LF pair as one ending, so text that already has CR LF comes out
            // unchanged.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

bool ExceedsVbaLimits(const std::string& code)
{
    int continued = 0; // continuation lines of the statement so far
    std::size_t start = 0;
    // The comparison admits start equal to the size, which is the empty last line after a closing
    // CR LF.
    while (start <= code.size()) {
        std::size_t end = code.find("\r\n", start);
        if (end == std::string::npos)
            end = code.size();
        const std::size_t length = end - start;
        if (length > kMaxVbaLine)
            return true;
        // A line ending in " _" goes on in the next one.
        if (length >= 2 && code.compare(end - 2, 2, " _") == 0) {
            // The 24th continuation in a row still passes and the 25th is refused; a line without
            // the mark starts the count again.
            if (++continued > kMaxVbaContinuations)
                return true;
        } else {
            continued = 0;
        }
        if (end == code.size())
            break;
        start = end + 2;
    }
    return false;
}

std::string PrepareModelCode(const std::string& generated, const std::string& f, bool logicSynthesis)
{
    // The generator ends its lines with LF; the office program reads a
    // module's lines by CR LF, and the long lines are found by them too.
    std::string code = WithCrLfLines(generated);
    if (f != kModelHeader)
        code = ReplaceWord(code, kModelHeader, f);
    // Runs after the renaming, because a longer or shorter function name changes the line lengths.
    code = BreakLongCodeLines(code);
    if (logicSynthesis) {
        auto replaceAll = [&code](const std::string& from, const std::string& to) {
            for (std::size_t at = code.find(from); at != std::string::npos; at = code.find(from, at + to.size()))
                code.replace(at, from.size(), to);
        };
        // Both replacements look for the exact text with the new name f, so they have to come
        // after the renaming.
        replaceAll("Function " + f + "(ByRef r As Range) As Boolean", "Function " + f + "(ByRef r As Range) As Long");
        replaceAll(f + " = blTemp", f + " = IIf(blTemp, 1, 0)");
    }
    return code;
}

// Runs of other characters shrink to one underscore and vanish at either end: "a (b) c" gives
// a_b_c, "2nd value" gives _2nd_value, and "%" gives v.
std::string Identifier(const std::string& name)
{
    std::string id;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
            id += c;
        else if (!id.empty() && id.back() != '_')
            id += '_';
    }
    while (!id.empty() && id.back() == '_')
        id.pop_back();
    if (id.empty())
        id = "v";
    if (std::isdigit(static_cast<unsigned char>(id.front())))
        id.insert(id.begin(), '_');
    return id;
}

} // namespace DeploymentHelper
} // namespace deploy
