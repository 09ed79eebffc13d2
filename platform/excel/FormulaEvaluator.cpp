/*
 * Computes worksheet formulas by recursive descent, reading the text and working out its value in
 * one pass. CalculateAll clears the calculation states, then asks CellValue for each formula cell.
 * CellValue runs an EvalContext on the formula, and that parser calls CellValue again for the
 * cells it refers to, so dependencies are computed on demand and cached. Within a run the grammar
 * methods hand Operands upwards, and a reference stays a mere rectangle until an operator or
 * function needs its values. Errors in the data travel as ordinary values, while bad syntax sets a
 * flag that turns the whole result into #NAME?.
 */
#include "platform/excel/FormulaEvaluator.h"

#include "platform/excel/CellAddress.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace excel {

namespace {

const char* const kDiv0 = "#DIV/0!";
const char* const kValueError = "#VALUE!";
const char* const kRefError = "#REF!";
const char* const kNameError = "#NAME?";
const char* const kNa = "#N/A";
const char* const kNumError = "#NUM!";

std::string Upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// What a grammar method hands up. A Scalar uses value, an Array holds computed items, and a Range
// only names a sheet and its corners r1,c1 to r2,c2, 1-based and both included; its cells are read
// when something asks for them.
struct Operand {
    enum class Kind {
        Scalar,
        Range,
        Array
    } kind = Kind::Scalar;
    Value value;
    const Worksheet* sheet = nullptr;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    int rows = 0, cols = 0;
    std::vector<Value> items;

    static Operand Of(Value v)
    {
        Operand o;
        o.value = std::move(v);
        return o;
    }
    static Operand Err(const char* name) { return Of(Value::Err(name)); }
};

// Accepts the text only if strtod uses it up, apart from trailing spaces: "12 " gives 12, "12a"
// fails. Infinity and NaN, which strtod also reads, are refused. On failure out may already have
// been written, so test the result first.
bool ParseNumber(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    while (end && *end == ' ')
        ++end;
    return end && *end == '\0' && std::isfinite(out);
}

Value NumberOrError(double v)
{
    if (std::isnan(v) || std::isinf(v))
        return Value::Err(kNumError);
    return Value::Num(v);
}

// Compares two plain values as a spreadsheet does; 'err' when either is an
// error.
int Compare(const Value& a, const Value& b)
{
    // The kind decides before the content does: a number is less than any text, and a text less
    // than any Boolean, so 999 < "1".
    auto rank = [](const Value& v) {
        switch (v.kind) {
        case Value::Kind::Number: return 0;
        case Value::Kind::Text: return 1;
        case Value::Kind::Boolean: return 2;
        default: return 0;
        }
    };
    Value x = a, y = b;
    // An empty side takes the kind of the other, so an empty cell equals both 0 and FALSE. With
    // two empties x becomes 0 first and y then follows it.
    if (x.IsEmpty())
        x = y.kind == Value::Kind::Text ? Value::Str("")
                                        : (y.kind == Value::Kind::Boolean ? Value::Bool(false) : Value::Num(0));
    if (y.IsEmpty())
        y = x.kind == Value::Kind::Text ? Value::Str("")
                                        : (x.kind == Value::Kind::Boolean ? Value::Bool(false) : Value::Num(0));
    const int rx = rank(x), ry = rank(y);
    if (rx != ry)
        return rx < ry ? -1 : 1;
    if (x.kind == Value::Kind::Text) {
        const std::string ux = Upper(x.text), uy = Upper(y.text);
        return ux < uy ? -1 : (ux > uy ? 1 : 0);
    }
    return x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
}

// Whether the whole text matches the pattern, letters in either case: '*'
// stands for any run of characters (none too), '?' for any one, every other
// character for itself.
bool WildcardMatch(std::string_view text, std::string_view pattern)
{
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    std::size_t t = 0, p = 0;
    // Where the last '*' was and the text position it was tried at: on a
    // mismatch the star takes one more character.
    std::size_t star = std::string_view::npos, starText = 0;
    while (t < text.size()) {
        // A '*' in the pattern is kept out of this test so that it works as a star even where the
        // text itself holds a '*'.
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], text[t])))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starText = t;
        } else if (star != std::string_view::npos) {
            // For "abab" and "*ab" the star is first tried at text position 0; "ab" matches, but
            // the pattern ends with two characters left. The star then takes 'a', which fails at
            // 'b', then 'b' too, and from position 2 the rest matches to the end.
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// A COUNTIF criterion.
class Criterion {
public:
    // Splits the criterion into operator and operand: ">5" becomes '>' with the number 5, and "b*"
    // becomes '=' with a wildcard pattern. A criterion that is not text means equality, and an
    // empty one counts as 0.
    explicit Criterion(const Value& criterion)
    {
        if (criterion.kind != Value::Kind::Text) {
            m_op = "=";
            m_operand = criterion.IsEmpty() ? Value::Num(0) : criterion;
            return;
        }
        std::string text = criterion.text;
        // The longer operators come first; otherwise "<=5" would be taken as '<' with the text
        // "=5".
        for (const char* op : {"<=", ">=", "<>", "<", ">", "="}) {
            const std::string o(op);
            if (text.rfind(o, 0) == 0) {
                m_op = o;
                text = text.substr(o.size());
                break;
            }
        }
        if (m_op.empty())
            m_op = "=";
        double number = 0;
        if (ParseNumber(text, number)) {
            m_operand = Value::Num(number);
        } else {
            m_operand = Value::Str(text);
            if ((m_op == "=" || m_op == "<>") && text.find_first_of("*?") != std::string::npos)
                m_isWild = true;
        }
    }

    bool Matches(const Value& v) const
    {
        if (v.IsError())
            return false;
        if (m_isWild) {
            const bool match = v.kind == Value::Kind::Text && WildcardMatch(v.text, m_operand.text);
            return m_op == "=" ? match : !match;
        }
        if (m_operand.kind == Value::Kind::Number && v.kind != Value::Kind::Number)
            return m_op == "<>";
        if (m_operand.kind == Value::Kind::Text && v.kind != Value::Kind::Text)
            return m_op == "<>" ? true : (m_op == "=" && m_operand.text.empty() && v.IsEmpty());
        const int c = Compare(v, m_operand);
        if (m_op == "=")
            return c == 0;
        if (m_op == "<>")
            return c != 0;
        if (m_op == "<")
            return c < 0;
        if (m_op == ">")
            return c > 0;
        if (m_op == "<=")
            return c <= 0;
        return c >= 0;
    }

private:
    std::string m_op;
    Value m_operand;
    bool m_isWild = false;
};

} // namespace

// One formula's evaluation: a recursive-descent parser that computes as it
// reads (both branches of IF are read; only the chosen one counts).
class EvalContext {
public:
    // The text is only viewed, so the caller must keep it alive until Run returns. The row and
    // column place the formula for implicit intersection and for user functions.
    EvalContext(FormulaEvaluator& ev, const Worksheet& sheet, int row, int column, std::string_view text)
        : m_ev(ev)
        , m_sheet(sheet)
        , m_row(row)
        , m_column(column)
        , m_text(text)
    {}

    // A leading '=' is optional. The expression must use up the text: in "1 2" the 2 is left over,
    // and the answer is #NAME?, as after any syntax error, whatever value was computed.
    Value Run()
    {
        if (!m_text.empty() && m_text.front() == '=')
            ++m_pos;
        Operand result = Comparison();
        Skip();
        if (m_failed || m_pos != m_text.size())
            return Value::Err(kNameError);
        return Scalar(result);
    }

private:
    void Skip()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
    }
    // Takes c only if it comes next after spaces. Otherwise just the spaces are passed, so several
    // Accept and Peek calls can try the same position in turn.
    bool Accept(char c)
    {
        Skip();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    char Peek()
    {
        Skip();
        return m_pos < m_text.size() ? m_text[m_pos] : '\0';
    }

    // The values of a range operand, or the items of an array, copied.
    std::vector<Value> Items(const Operand& o)
    {
        if (o.kind == Operand::Kind::Array)
            return o.items;
        std::vector<Value> values;
        values.reserve(Count(o));
        EachItem(o, [&](const Value& v) {
            values.push_back(v);
            return true;
        });
        return values;
    }

    // How many values an operand has, and the i-th of them row by row. Read
    // cell by cell where a copy is not needed: a million rows of a column are
    // 48 MB as values.
    static std::size_t Count(const Operand& o)
    {
        if (o.kind == Operand::Kind::Array)
            return o.items.size();
        if (o.kind == Operand::Kind::Scalar)
            return 1;
        // Primary puts the corners in order, so both factors are at least 1. The product is formed
        // in size_t because a full sheet has more cells than an int can count.
        return static_cast<std::size_t>(o.r2 - o.r1 + 1) * static_cast<std::size_t>(o.c2 - o.c1 + 1);
    }
    Value ItemAt(const Operand& o, std::size_t i)
    {
        if (o.kind == Operand::Kind::Array)
            return o.items[i];
        if (o.kind == Operand::Kind::Scalar)
            return o.value;
        // In B2:C4 the width is 2, so item 3 lies 3 / 2 = 1 row down and 3 % 2 = 1 column across:
        // C3.
        const auto width = static_cast<std::size_t>(o.c2 - o.c1 + 1);
        return m_ev.CellValue(*o.sheet, o.r1 + static_cast<int>(i / width), o.c1 + static_cast<int>(i % width));
    }
    // Calls `visit` with each value until it answers false; false then.
    template <class Visit>
    bool EachItem(const Operand& o, Visit&& visit)
    {
        const std::size_t n = Count(o);
        for (std::size_t i = 0; i < n; ++i)
            if (!visit(ItemAt(o, i)))
                return false;
        return true;
    }

    // Reduces an operand to one value: an array gives its first item, a single-cell range that
    // cell, on whichever sheet. A longer range gives the cell in line with the formula: A1:A10
    // used in row 5 of the same sheet reads A5, and used in row 12 gives #VALUE!.
    Value Scalar(const Operand& o)
    {
        if (o.kind == Operand::Kind::Scalar)
            return o.value;
        if (o.kind == Operand::Kind::Array)
            return o.items.empty() ? Value::Err(kValueError) : o.items.front();
        if (o.r1 == o.r2 && o.c1 == o.c2)
            return m_ev.CellValue(*o.sheet, o.r1, o.c1);
        // Implicit intersection with the formula's own row or column.
        if (o.c1 == o.c2 && m_row >= o.r1 && m_row <= o.r2 && o.sheet == &m_sheet)
            return m_ev.CellValue(*o.sheet, m_row, o.c1);
        if (o.r1 == o.r2 && m_column >= o.c1 && m_column <= o.c2 && o.sheet == &m_sheet)
            return m_ev.CellValue(*o.sheet, o.r1, m_column);
        return Value::Err(kValueError);
    }

    bool IsMulti(const Operand& o) const
    {
        return o.kind == Operand::Kind::Array || (o.kind == Operand::Kind::Range && (o.r1 != o.r2 || o.c1 != o.c2));
    }

    // Conversion for arithmetic: empty is 0, a Boolean gives its stored number, and text must
    // parse as a whole or becomes #VALUE!. An error passes through unchanged, so callers must test
    // the result before using its number.
    static Value ToNumber(const Value& v)
    {
        switch (v.kind) {
        case Value::Kind::Empty: return Value::Num(0);
        case Value::Kind::Number: return v;
        case Value::Kind::Boolean: return Value::Num(v.number);
        case Value::Kind::Error: return v;
        case Value::Kind::Text: {
            double d = 0;
            return ParseNumber(v.text, d) ? Value::Num(d) : Value::Err(kValueError);
        }
        }
        return v;
    }

    // One operation on two single values. A non-empty cmp selects a comparison, and op is then
    // ignored. Where both sides are errors, the left one is the result.
    static Value ApplyBinary(char op, const std::string& cmp, const Value& a, const Value& b)
    {
        if (!cmp.empty()) {
            if (a.IsError())
                return a;
            if (b.IsError())
                return b;
            const int c = Compare(a, b);
            if (cmp == "=")
                return Value::Bool(c == 0);
            if (cmp == "<>")
                return Value::Bool(c != 0);
            if (cmp == "<")
                return Value::Bool(c < 0);
            if (cmp == ">")
                return Value::Bool(c > 0);
            if (cmp == "<=")
                return Value::Bool(c <= 0);
            return Value::Bool(c >= 0);
        }
        if (op == '&') {
            if (a.IsError())
                return a;
            if (b.IsError())
                return b;
            return Value::Str(a.Display() + b.Display());
        }
        const Value x = ToNumber(a), y = ToNumber(b);
        if (x.IsError())
            return x;
        if (y.IsError())
            return y;
        switch (op) {
        case '+': return NumberOrError(x.number + y.number);
        case '-': return NumberOrError(x.number - y.number);
        case '*': return NumberOrError(x.number * y.number);
        // Division by zero is caught before NumberOrError, which would report the infinity as
        // #NUM!.
        case '/': return y.number == 0.0 ? Value::Err(kDiv0) : NumberOrError(x.number / y.number);
        case '^': return NumberOrError(std::pow(x.number, y.number));
        }
        return Value::Err(kValueError);
    }

    Operand Binary(char op, const std::string& cmp, const Operand& a, const Operand& b)
    {
        if (!IsMulti(a) && !IsMulti(b))
            return Operand::Of(ApplyBinary(op, cmp, Scalar(a), Scalar(b)));
        // Element by element (SUMPRODUCT's arrays).
        const auto x = Items(a), y = Items(b);
        Operand result;
        result.kind = Operand::Kind::Array;
        const std::size_t n = std::max(x.size(), y.size());
        // A side with a single value is repeated for each item of the other; any other difference
        // in length gives #N/A.
        if (x.size() != y.size() && x.size() != 1 && y.size() != 1)
            return Operand::Err(kNa);
        result.items.reserve(n);
        // With 1, 2, 3 in A1:A3 and 10, 20, 30 in B1:B3, (A1:A3>1)*B1:B3 first gives FALSE, TRUE,
        // TRUE and then 0, 20, 30.
        for (std::size_t i = 0; i < n; ++i)
            result.items.push_back(ApplyBinary(op, cmp, x.size() == 1 ? x[0] : x[i], y.size() == 1 ? y[0] : y[i]));
        return result;
    }

    // Top level of the grammar, used for whole formulas, parentheses and arguments. Binding
    // tightens on the way down: comparison, '&', plus and minus, times and divide, '^', sign. In
    // 1+2*3 Term therefore returns 6 before Additive adds the 1.
    Operand Comparison()
    {
        Operand left = Concat();
        for (;;) {
            Skip();
            std::string op;
            for (const char* candidate : {"<=", ">=", "<>", "<", ">", "="}) {
                if (m_text.substr(m_pos, std::char_traits<char>::length(candidate)) == candidate) {
                    op = candidate;
                    break;
                }
            }
            if (op.empty())
                return left;
            m_pos += op.size();
            Operand right = Concat();
            // The result becomes the new left side, so chains group from the left: 3>2=TRUE means
            // (3>2)=TRUE.
            left = Binary('\0', op, left, right);
        }
    }

    Operand Concat()
    {
        Operand left = Additive();
        while (Accept('&'))
            left = Binary('&', {}, left, Additive());
        return left;
    }

    Operand Additive()
    {
        Operand left = Term();
        for (;;) {
            const char c = Peek();
            if (c != '+' && c != '-')
                return left;
            ++m_pos;
            left = Binary(c, {}, left, Term());
        }
    }

    Operand Term()
    {
        Operand left = Power();
        for (;;) {
            const char c = Peek();
            if (c != '*' && c != '/')
                return left;
            ++m_pos;
            left = Binary(c, {}, left, Power());
        }
    }

    Operand Power()
    {
        Operand left = Unary();
        // Chains group from the left: 2^3^2 is 8^2 = 64. Both sides come from Unary, so an
        // exponent may carry a sign, as in 2^-1.
        while (Accept('^'))
            left = Binary('^', {}, left, Unary());
        return left;
    }

    Operand Unary()
    {
        // The sign binds tighter than '^', as spreadsheets have it: -2^2 is (-2)^2 = 4. Negation
        // is done as 0 minus the operand, so arrays and errors are handled by Binary.
        if (Accept('-'))
            return Binary('-', {}, Operand::Of(Value::Num(0)), Unary());
        if (Accept('+'))
            return Unary();
        return Primary();
    }

    // Reads one operand, chosen by its first character. Two kinds of trouble are kept apart:
    // m_failed marks text that cannot be parsed and spoils the whole formula, while an error
    // operand without it, as for an unknown name, is a value that IFERROR can replace.
    Operand Primary()
    {
        Skip();
        if (m_pos >= m_text.size()) {
            m_failed = true;
            return Operand::Err(kNameError);
        }
        const char c = m_text[m_pos];
        if (c == '(') {
            ++m_pos;
            Operand inner = Comparison();
            if (!Accept(')'))
                m_failed = true;
            return inner;
        }
        if (c == '"') {
            std::string s;
            ++m_pos;
            while (m_pos < m_text.size()) {
                // A doubled quote inside the text stands for one quote and does not end it.
                if (m_text[m_pos] == '"') {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                        s += '"';
                        m_pos += 2;
                        continue;
                    }
                    break;
                }
                s += m_text[m_pos++];
            }
            if (!Accept('"'))
                m_failed = true;
            return Operand::Of(Value::Str(std::move(s)));
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            // strtod needs a terminated string, which a view does not promise, so up to 64
            // characters are copied. The length it used then moves m_pos: for 2.5*A1 it stops
            // after 3 characters.
            const std::string copy(m_text.substr(m_pos, 64));
            char* end = nullptr;
            const double v = std::strtod(copy.c_str(), &end);
            const auto len = static_cast<std::size_t>(end - copy.c_str());
            m_pos += len == 0 ? 1 : len;
            return Operand::Of(Value::Num(v));
        }
        if (c == '#') {
            for (const char* e : {kDiv0, kValueError, kRefError, kNameError, kNa, kNumError}) {
                const std::string_view name(e);
                if (m_text.substr(m_pos, name.size()) == name) {
                    m_pos += name.size();
                    return Operand::Err(e);
                }
            }
            m_failed = true;
            return Operand::Err(kNameError);
        }
        // A sheet-qualified reference, a function call, a reference or a name.
        const Worksheet* sheet = &m_sheet;
        // A quoted sheet name may hold spaces and other characters at which Word would stop. A
        // doubled apostrophe stands for one, so 'It''s'!A1 names the sheet It's.
        if (c == '\'') {
            std::string name;
            ++m_pos;
            while (m_pos < m_text.size()) {
                if (m_text[m_pos] == '\'') {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\'') {
                        name += '\'';
                        m_pos += 2;
                        continue;
                    }
                    break;
                }
                name += m_text[m_pos++];
            }
            ++m_pos;
            if (!Accept('!')) {
                m_failed = true;
                return Operand::Err(kRefError);
            }
            sheet = m_ev.m_book.SheetByName(name);
            // A sheet that is not found is an error value rather than a syntax error, so the
            // reference after it must still be read past.
            if (!sheet)
                return SkipReference(kRefError);
        }
        std::string word = Word();
        if (word.empty()) {
            m_failed = true;
            return Operand::Err(kNameError);
        }
        if (sheet == &m_sheet && c != '\'' && Peek() == '!') {
            ++m_pos;
            sheet = m_ev.m_book.SheetByName(word);
            if (!sheet)
                return SkipReference(kRefError);
            word = Word();
        }
        // This must come before ParseCellRef: LOG10 is also a valid cell, column LOG and row 10,
        // and only the '(' tells the function from it.
        if (c != '\'' && sheet == &m_sheet && Peek() == '(')
            return Function(Upper(word));
        CellRef first;
        if (!ParseCellRef(word, first)) {
            const std::string u = Upper(word);
            if (u == "TRUE")
                return Operand::Of(Value::Bool(true));
            if (u == "FALSE")
                return Operand::Of(Value::Bool(false));
            return Operand::Err(kNameError);
        }
        Operand range;
        range.kind = Operand::Kind::Range;
        range.sheet = sheet;
        range.r1 = range.r2 = first.row;
        range.c1 = range.c2 = first.column;
        if (Peek() == ':') {
            ++m_pos;
            CellRef second;
            if (!ParseCellRef(Word(), second)) {
                m_failed = true;
                return Operand::Err(kRefError);
            }
            // The corners may be written in any order: B5:A1 is stored as A1:B5, which Count and
            // ItemAt rely on.
            range.r1 = std::min(first.row, second.row);
            range.r2 = std::max(first.row, second.row);
            range.c1 = std::min(first.column, second.column);
            range.c2 = std::max(first.column, second.column);
        }
        return range;
    }

    // Reads past A1 or A1:B2 after an unknown sheet name so that parsing can go on behind it, and
    // answers with the given error. The words themselves are not checked for being references.
    Operand SkipReference(const char* error)
    {
        Word();
        if (Peek() == ':') {
            ++m_pos;
            Word();
        }
        return Operand::Err(error);
    }

    // '$' and '.' belong to a word, so $B$2 is read in one go, while ':' and '!' end it and are
    // left for Primary to look at. An empty result means that no word starts here.
    std::string Word()
    {
        Skip();
        const std::size_t start = m_pos;
        while (m_pos < m_text.size()
               && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'
                   || m_text[m_pos] == '$' || m_text[m_pos] == '.'))
            ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }

    // Called with the '(' still unread. Each argument is a whole expression and may come back as a
    // range that has not been read yet. An empty argument, as between two commas, fails the
    // formula.
    std::vector<Operand> Arguments()
    {
        std::vector<Operand> args;
        Accept('(');
        if (Accept(')'))
            return args;
        do {
            args.push_back(Comparison());
        } while (Accept(','));
        if (!Accept(')'))
            m_failed = true;
        return args;
    }

    // Numbers of the arguments as the statistical functions take them: from
    // ranges only numbers, direct arguments converted; the first error.
    bool Numbers(const std::vector<Operand>& args, std::vector<double>& out, Value& error, bool skipErrors = false)
    {
        for (const auto& a : args) {
            // A1 on its own is a Range, so text in it is passed over, while a literal is
            // converted: with 1, "2", 3 in A1:A3, SUM(A1:A3,"4") is 1 + 3 + 4 = 8.
            if (a.kind == Operand::Kind::Scalar) {
                if (a.value.IsEmpty())
                    continue;
                const Value n = ToNumber(a.value);
                if (n.IsError()) {
                    if (skipErrors)
                        continue;
                    error = n;
                    return false;
                }
                out.push_back(n.number);
                continue;
            }
            const bool read = EachItem(a, [&](const Value& v) {
                if (v.IsError() && !skipErrors) {
                    error = v;
                    return false;
                }
                if (v.IsNumber())
                    out.push_back(v.number);
                return true;
            });
            if (!read)
                return false;
        }
        return true;
    }

    // A false result counts only if error is still no error, so callers pass a fresh Value and
    // test it before using the answer. Numbers are true unless 0; of texts only TRUE and FALSE are
    // accepted, in either case.
    static bool Truth(const Value& v, Value& error)
    {
        switch (v.kind) {
        case Value::Kind::Empty: return false;
        case Value::Kind::Number:
        case Value::Kind::Boolean: return v.number != 0.0;
        case Value::Kind::Error: error = v; return false;
        case Value::Kind::Text: {
            const std::string u = Upper(v.text);
            if (u == "TRUE")
                return true;
            if (u == "FALSE")
                return false;
            error = Value::Err(kValueError);
            return false;
        }
        }
        return false;
    }

    // The arguments are read before the name is tested, so parsing continues behind the ')' even
    // for an unknown function. A known name with a wrong number of arguments fails its arity test
    // and ends at #NAME? in the last line.
    Operand Function(const std::string& name)
    {
        std::vector<Operand> args = Arguments();
        auto arity = [&](std::size_t lo, std::size_t hi) { return args.size() >= lo && args.size() <= hi; };
        // These helpers index args without a check, so the number of arguments must be tested
        // before they are called.
        auto scalar = [&](std::size_t i) { return Scalar(args[i]); };
        auto number = [&](std::size_t i) { return ToNumber(scalar(i)); };

        // Registered functions are looked up first, so one named SUM replaces the built-in. Each
        // argument reaches them as a flat list, row by row and without its shape, together with
        // the place of the calling formula.
        if (auto it = m_ev.m_functions.find(name); it != m_ev.m_functions.end()) {
            std::vector<std::vector<Value>> values;
            for (const auto& a : args)
                values.push_back(Items(a));
            return Operand::Of(it->second(CallSite{&m_sheet, m_row, m_column}, values));
        }
        if (name == "IF" && arity(2, 3)) {
            Value error;
            const bool t = Truth(scalar(0), error);
            if (error.IsError())
                return Operand::Of(error);
            // The text of both branches has been read by now, but a branch that is a plain cell
            // reference is evaluated only here, through scalar. A reference in the other branch
            // stays unread.
            if (t)
                return Operand::Of(scalar(1));
            return Operand::Of(args.size() == 3 ? scalar(2) : Value::Bool(false));
        }
        if (name == "NOT" && arity(1, 1)) {
            Value error;
            const bool t = Truth(scalar(0), error);
            return Operand::Of(error.IsError() ? error : Value::Bool(!t));
        }
        if ((name == "AND" || name == "OR") && !args.empty()) {
            // One pass serves both functions, each total starting at its neutral value. Reading
            // goes on after the answer is settled, so a later error still becomes the result:
            // OR(TRUE,1/0) is #DIV/0!.
            bool all = true, any = false;
            Value error;
            for (std::size_t i = 0; i < args.size(); ++i)
                if (!EachItem(args[i], [&](const Value& v) {
                        const bool t = Truth(v, error);
                        all = all && t;
                        any = any || t;
                        return !error.IsError();
                    }))
                    return Operand::Of(error);
            return Operand::Of(Value::Bool(name == "AND" ? all : any));
        }
        if (name == "ISNUMBER" && arity(1, 1))
            return Operand::Of(Value::Bool(scalar(0).IsNumber()));
        if (name == "ISERROR" && arity(1, 1))
            return Operand::Of(Value::Bool(scalar(0).IsError()));
        if (name == "IFERROR" && arity(2, 2)) {
            const Value v = scalar(0);
            return Operand::Of(v.IsError() ? scalar(1) : v);
        }
        if (name == "SUM" || name == "AVERAGE" || name == "MIN" || name == "MAX" || name == "MEDIAN") {
            std::vector<double> xs;
            Value error;
            if (!Numbers(args, xs, error))
                return Operand::Of(error);
            if (name == "SUM") {
                double s = 0;
                for (double x : xs)
                    s += x;
                return Operand::Of(NumberOrError(s));
            }
            // Without any number SUM has already returned 0. AVERAGE would divide by 0, MEDIAN has
            // no middle value, and min_element and max_element would return the end iterator,
            // which must not be read.
            if (xs.empty())
                return Operand::Of(name == "AVERAGE" || name == "MEDIAN"
                                       ? Value::Err(name == "AVERAGE" ? kDiv0 : kNumError)
                                       : Value::Num(0));
            if (name == "AVERAGE") {
                double s = 0;
                for (double x : xs)
                    s += x;
                return Operand::Of(NumberOrError(s / static_cast<double>(xs.size())));
            }
            if (name == "MIN")
                return Operand::Of(Value::Num(*std::min_element(xs.begin(), xs.end())));
            if (name == "MAX")
                return Operand::Of(Value::Num(*std::max_element(xs.begin(), xs.end())));
            std::sort(xs.begin(), xs.end());
            const std::size_t n = xs.size();
            // An even count takes the mean of the middle two: for 1, 2, 3, 10 these are xs[1] and
            // xs[2], which gives 2.5.
            return Operand::Of(Value::Num(n % 2 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2.0));
        }
        if (name == "COUNT") {
            double count = 0;
            for (const auto& a : args) {
                if (a.kind == Operand::Kind::Scalar) {
                    // A direct argument counts if it converts to a number, so "7" counts, while in
                    // ranges only actual numbers do. Errors are left out and do not stop the
                    // count.
                    if (!ToNumber(a.value).IsError() && !a.value.IsEmpty())
                        ++count;
                    continue;
                }
                EachItem(a, [&](const Value& v) {
                    count += v.IsNumber() ? 1 : 0;
                    return true;
                });
            }
            return Operand::Of(Value::Num(count));
        }
        if (name == "COUNTIF" && arity(2, 2)) {
            const Criterion criterion(scalar(1));
            double count = 0;
            EachItem(args[0], [&](const Value& v) {
                count += criterion.Matches(v) ? 1 : 0;
                return true;
            });
            return Operand::Of(Value::Num(count));
        }
        if (name == "CORREL" && arity(2, 2)) {
            // Items are paired by position, so both sides need the same count. Two passes avoid
            // copying the ranges: the first finds the means, the second sums the deviations, with
            // formula cells already cached by then.
            const std::size_t count = Count(args[0]);
            if (count != Count(args[1]))
                return Operand::Of(Value::Err(kNa));
            double sx = 0, sy = 0;
            std::size_t n = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const Value x = ItemAt(args[0], i), y = ItemAt(args[1], i);
                if (x.IsError())
                    return Operand::Of(x);
                if (y.IsError())
                    return Operand::Of(y);
                if (x.IsNumber() && y.IsNumber()) {
                    sx += x.number;
                    sy += y.number;
                    ++n;
                }
            }
            if (n < 2)
                return Operand::Of(Value::Err(kDiv0));
            const double mx = sx / static_cast<double>(n), my = sy / static_cast<double>(n);
            double sxy = 0, sxx = 0, syy = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const Value x = ItemAt(args[0], i), y = ItemAt(args[1], i);
                // This must leave out the same pairs as the first pass, since the means cover only
                // those.
                if (!x.IsNumber() || !y.IsNumber())
                    continue;
                const double dx = x.number - mx, dy = y.number - my;
                sxy += dx * dy;
                sxx += dx * dx;
                syy += dy * dy;
            }
            // A side without any spread would make the division below 0 / 0.
            if (sxx == 0 || syy == 0)
                return Operand::Of(Value::Err(kDiv0));
            // For x = 1, 2, 3 and y = 2, 4, 6 the sums are sxy = 4, sxx = 2 and syy = 8, so the
            // result is 4 / sqrt(16) = 1.
            return Operand::Of(Value::Num(sxy / std::sqrt(sxx * syy)));
        }
        if (name == "SUMPRODUCT" && !args.empty()) {
            std::vector<std::vector<Value>> arrays;
            for (const auto& a : args)
                arrays.push_back(Items(a));
            const std::size_t n = arrays[0].size();
            for (const auto& a : arrays)
                if (a.size() != n)
                    return Operand::Of(Value::Err(kValueError));
            double total = 0;
            for (std::size_t i = 0; i < n; ++i) {
                double product = 1;
                for (const auto& a : arrays) {
                    if (a[i].IsError())
                        return Operand::Of(a[i]);
                    // An item that is not a number counts as 0 and so cancels the product at its
                    // position.
                    product *= a[i].IsNumber() ? a[i].number : 0.0;
                }
                total += product;
            }
            return Operand::Of(NumberOrError(total));
        }
        if (name == "VLOOKUP" && arity(3, 4) && args[1].kind == Operand::Kind::Range) {
            const Value key = scalar(0);
            const Value columnValue = number(2);
            if (columnValue.IsError())
                return Operand::Of(columnValue);
            // The column number is cut to a whole number, 2.9 to 2, and counts from 1 at the key
            // column: in B2:D9 column 3 is sheet column 2 + 3 - 1 = 4, D.
            const int offset = static_cast<int>(columnValue.number);
            const Operand& table = args[1];
            if (offset < 1 || offset > table.c2 - table.c1 + 1)
                return Operand::Of(Value::Err(kRefError));
            for (int r = table.r1; r <= table.r2; ++r) {
                const Value v = m_ev.CellValue(*table.sheet, r, table.c1);
                // The first match from the top wins. Compare treats an empty key as 0 and ranks
                // errors with numbers, so the test on kind is what keeps such keys from matching a
                // number.
                if (!v.IsError() && !v.IsEmpty() && Compare(v, key) == 0 && v.kind == key.kind)
                    return Operand::Of(m_ev.CellValue(*table.sheet, r, table.c1 + offset - 1));
            }
            return Operand::Of(Value::Err(kNa));
        }
        // Shared frame of the one-argument functions: an argument that is an error or does not
        // convert becomes the result, so f sees only numbers.
        auto unary = [&](auto f) -> Operand {
            const Value x = number(0);
            if (x.IsError())
                return Operand::Of(x);
            return Operand::Of(f(x.number));
        };
        if (arity(1, 1)) {
            if (name == "ABS")
                return unary([](double x) { return Value::Num(std::fabs(x)); });
            if (name == "SQRT")
                return unary([](double x) { return x < 0 ? Value::Err(kNumError) : Value::Num(std::sqrt(x)); });
            if (name == "EXP")
                return unary([](double x) { return NumberOrError(std::exp(x)); });
            if (name == "LN")
                return unary([](double x) { return x <= 0 ? Value::Err(kNumError) : Value::Num(std::log(x)); });
            if (name == "LOG10")
                return unary([](double x) { return x <= 0 ? Value::Err(kNumError) : Value::Num(std::log10(x)); });
        }
        if ((name == "ROUND" || name == "POWER") && arity(2, 2)) {
            const Value x = number(0), y = number(1);
            if (x.IsError())
                return Operand::Of(x);
            if (y.IsError())
                return Operand::Of(y);
            if (name == "POWER")
                return Operand::Of(NumberOrError(std::pow(x.number, y.number)));
            // The scale moves the wanted digit to the units place, and std::round takes halves
            // away from zero: ROUND(-2.5,0) is -3. Negative digits work too: ROUND(1234,-2) rounds
            // 12.34 to 12 and scales it back to 1200.
            const double scale = std::pow(10.0, std::trunc(y.number));
            return Operand::Of(NumberOrError(std::round(x.number * scale) / scale));
        }
        return Operand::Err(kNameError);
    }

    FormulaEvaluator& m_ev;
    const Worksheet& m_sheet;
    int m_row;
    int m_column;
    std::string_view m_text;
    // Index of the next character to read. The grammar methods share it and move it only forwards.
    std::size_t m_pos = 0;
    // Set at a syntax error and not cleared again; parsing still goes on, and Run drops the
    // computed value at the end.
    bool m_failed = false;
};

void FormulaEvaluator::SetFunction(const std::string& name, UserFunction function)
{
    // Names are kept in upper case because Primary passes them to Function that way. Registering a
    // name again replaces its earlier function.
    m_functions[Upper(name)] = std::move(function);
}

// Returns one cell's value, first computing it if it is a formula. The state goes from 0, not
// computed, to 1 while the formula runs and to 2 once its value is cached. Meeting state 1 means
// the formula depends on itself: with A1 = B1 and B1 = A1, A1 runs B1, B1 finds A1 in state 1, and
// both end as #REF!.
Value FormulaEvaluator::CellValue(const Worksheet& sheet, int row, int column)
{
    if (const FilledColumn* filled = sheet.FilledAt(row, column)) {
        if (!filled->HasFormula()) {
            // NaN stands for an empty row of a filled column.
            const double v = filled->Number(row);
            return std::isnan(v) ? Value{} : Value::Num(v);
        }
        auto& f = const_cast<FilledColumn&>(*filled);
        if (f.EvalState(row) == 2)
            return f.Cached(row);
        if (f.EvalState(row) == 1)
            return Value::Err(kRefError); // a circular reference
        // This must be set before Run, or a circular reference would recurse without end.
        f.SetEvalState(row, 1);
        const std::string text = f.Formula(row);
        Value v = EvalContext(*this, sheet, row, column, text).Run();
        if (v.IsEmpty())
            v = Value::Num(0);
        f.SetCached(row, v);
        f.SetEvalState(row, 2);
        return v;
    }
    const Cell* found = sheet.Find(row, column);
    if (!found)
        return {};
    switch (found->kind) {
    case CellKind::Empty: return {};
    case CellKind::Number: return Value::Num(found->number);
    case CellKind::Text: return Value::Str(found->text);
    case CellKind::Formula: break;
    }
    Cell& cell = const_cast<Worksheet&>(sheet).At(row, column);
    if (cell.evalState == 2)
        return cell.cached;
    if (cell.evalState == 1)
        return Value::Err(kRefError); // a circular reference
    cell.evalState = 1;
    Value v = EvalContext(*this, sheet, row, column, cell.text).Run();
    // A formula that refers to an empty cell shows 0.
    if (v.IsEmpty())
        v = Value::Num(0);
    Cell& again = const_cast<Worksheet&>(sheet).At(row, column);
    again.cached = v;
    again.evalState = 2;
    return v;
}

bool FormulaEvaluator::CalculateAll(const std::function<bool()>& keepGoing, const std::function<void(double)>& progress)
{
    // Asked every few thousand cells, and sooner where cells are slow (a
    // model's function with many genes on every row): a stop is seen within
    // a few milliseconds whatever the formulas. The share done is told at
    // the same points.
    constexpr std::size_t kAskEvery = 4096;
    // The clock is read only at every 32nd cell to keep its cost low. 4096 is a multiple of 32, so
    // the test by count is reached as well.
    constexpr std::size_t kClockEvery = 32;
    constexpr auto kAskAfter = std::chrono::milliseconds(10);
    const bool asking = keepGoing || progress;
    std::size_t done = 0, total = 0;
    auto askedAt = std::chrono::steady_clock::now();
    // Called after each formula cell; false means stop. Fast cells lead to a question at every
    // 4096th, while with cells of 1 ms the 32nd already finds more than 10 ms gone and asks at
    // once.
    const auto next = [&] {
        if (!asking || ++done % kClockEvery != 0)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (done % kAskEvery != 0 && now - askedAt < kAskAfter)
            return true;
        askedAt = now;
        if (progress)
            progress(static_cast<double>(std::min(done, total)) / static_cast<double>(std::max<std::size_t>(1, total)));
        return !keepGoing || keepGoing();
    };
    // All sheets are reset before any cell is computed, because a formula on the first sheet may
    // read the last one and would otherwise take a value cached by an earlier run. The same pass
    // counts the formulas for the progress share.
    for (int s = 1; s <= m_book.Count(); ++s) {
        Worksheet& sheet = *m_book.Sheet(s);
        for (int c = 1; c <= sheet.MaxColumn(); ++c) {
            sheet.ForEachStored(c, [&total](int, Cell& cell) {
                if (cell.kind == CellKind::Formula) {
                    cell.evalState = 0;
                    ++total;
                }
            });
            if (FilledColumn* f = sheet.FilledAt(sheet.FilledStart(c), c)) {
                f->ResetEvalStates();
                if (f->HasFormula())
                    total += static_cast<std::size_t>(std::max(0, f->Last() - f->First() + 1));
            }
        }
    }
    if (progress)
        progress(0.0);
    for (int s = 1; s <= m_book.Count(); ++s) {
        Worksheet& sheet = *m_book.Sheet(s);
        for (int c = 1; c <= sheet.MaxColumn(); ++c) {
            // The rows are gathered first, so that no formula is run, and no cell fetched through
            // At, while ForEachStored is still walking the column.
            std::vector<int> rows;
            sheet.ForEachStored(c, [&rows](int row, Cell& cell) {
                if (cell.kind == CellKind::Formula)
                    rows.push_back(row);
            });
            for (int r : rows) {
                // The returned value is not needed, as CellValue has cached it. A cell already
                // computed for another formula is answered from the cache but still counts in
                // next, so done keeps up with total.
                CellValue(sheet, r, c);
                if (!next())
                    return false;
            }
            const int start = sheet.FilledStart(c);
            if (const FilledColumn* f = sheet.FilledAt(start, c); f && f->HasFormula())
                for (int r = f->First(); r <= f->Last(); ++r) {
                    CellValue(sheet, r, c);
                    if (!next())
                        return false;
                }
        }
    }
    // Told separately because next reports only at intervals and may not have spoken after the
    // last cells.
    if (progress)
        progress(1.0);
    return true;
}

// Computes a formula that need not stand in any cell, as if it stood at the given place. The
// result itself is not cached, but formula cells it reads are computed and cached on the way.
Value FormulaEvaluator::Evaluate(const Worksheet& sheet, int row, int column, std::string_view formula)
{
    Value v = EvalContext(*this, sheet, row, column, formula).Run();
    return v.IsEmpty() ? Value::Num(0) : v;
}

} // namespace excel
