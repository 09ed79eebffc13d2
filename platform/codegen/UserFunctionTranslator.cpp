/*
 * Turns a user function written in a small subset of JavaScript into a language-neutral helper
 * function. The text is cut into tokens, then a recursive-descent parser reads them once and
 * writes statements as it goes, with no syntax tree of the source in between. Since the target has
 * no blocks, each if becomes a condition local, and statements under it become conditional returns
 * or assignments that choose between the new and the old value. Whatever the parser does not
 * accept throws, and the entry point turns that into false with a reason.
 */
#include "platform/codegen/UserFunctionTranslator.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/codegen/Helpers.h"

namespace codegen {

using namespace ir;

// Chooses a when c is true in JavaScript's sense, else b. NaN is the one number that differs from
// itself, so c == c sends it to b: c = 2 gives a, while c = 0 and c = NaN give b.
Function SelectHelper()
{
    Function fn;
    fn.Name = kSelectHelper;
    fn.Params = {"c", "a", "b"};
    const Expr c = Name("c");
    fn.Body = {IfReturn(And(Ne(c, Num(0)), Eq(c, c)), Name("a")), Return(Name("b"))};
    return fn;
}

namespace {

// Why a definition cannot be translated.
struct Untranslatable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Token {
    enum class Kind {
        End,
        Number,
        Word,
        Punct
    };
    Kind Type = Kind::End;
    std::string Text;
    double Value = 0;
};

std::vector<Token> Tokenize(const std::string& s)
{
    // Longer signs come before their own beginnings, as the first match wins: with = at the front,
    // === would come out as three signs.
    static const char* puncts[] = {"===", "!==", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=", "*=", "/=",
                                   "(",   ")",   "{",  "}",  "[",  "]",  ";",  ",",  "?",  ":",  ".",  "+",
                                   "-",   "*",   "/",  "<",  ">",  "!",  "="};
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        if (s.compare(i, 2, "//") == 0) {
            // To the end of the line, which U+2028 and U+2029 end too.
            while (i < s.size() && s[i] != '\n' && s[i] != '\r' && s.compare(i, 3, "\xE2\x80\xA8") != 0
                   && s.compare(i, 3, "\xE2\x80\xA9") != 0)
                ++i;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            const auto end = s.find("*/", i + 2);
            if (end == std::string::npos)
                throw Untranslatable("a comment is not closed");
            i = end + 2;
            continue;
        }
        Token t;
        // A point starts a number when a digit follows: .5 is one token, while the point in
        // Math.PI is punctuation.
        if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            // strtod would accept 0x1F as 31, so a letter after a leading 0 is refused unless it
            // begins an exponent, as in 0e5.
            if (c == '0' && i + 1 < s.size() && std::isalpha(static_cast<unsigned char>(s[i + 1]))
                && s[i + 1] != 'e' && s[i + 1] != 'E')
                throw Untranslatable("it writes a number in a base other than ten");
            const char* begin = s.c_str() + i;
            char* end = nullptr;
            t.Value = std::strtod(begin, &end);
            t.Type = Token::Kind::Number;
            i += static_cast<std::size_t>(end - begin);
            // Catches what strtod left over, such as the end of 10n or 1_000.
            if (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                throw Untranslatable("it holds a number it cannot read");
            out.push_back(t);
            continue;
        }
        if (std::isalpha(c) || c == '_' || c == '$') {
            std::size_t e = i;
            while (e < s.size() && (std::isalnum(static_cast<unsigned char>(s[e])) || s[e] == '_' || s[e] == '$'))
                ++e;
            t.Type = Token::Kind::Word;
            t.Text = s.substr(i, e - i);
            i = e;
            out.push_back(t);
            continue;
        }
        bool found = false;
        for (const char* p : puncts) {
            const std::size_t n = std::char_traits<char>::length(p);
            if (s.compare(i, n, p) == 0) {
                t.Type = Token::Kind::Punct;
                t.Text = p;
                i += n;
                found = true;
                break;
            }
        }
        if (!found)
            throw Untranslatable(c >= 0x20 && c < 0x7F ? std::string("it uses \"") + static_cast<char>(c) + "\""
                                                       : std::string("it holds a character it cannot read"));
        out.push_back(t);
    }
    // The end mark: it keeps the list from being empty, and Peek stops at it, so the parser can
    // look ahead without running off the list.
    out.emplace_back();
    return out;
}

// An expression with its type: a number or a truth value.
struct Value {
    Expr E;
    bool Boolean = false;
};

// Reads expressions with one method per precedence level, each calling the next tighter one, from
// Expression down to Primary. Statements are appended to m_body in source order; expressions are
// returned and have no effects of their own, so a value that a guard later discards can still be
// computed.
class Translator {
public:
    // A static function takes its inputs through terminals[k], so no parameter list is read for
    // it. For the others the argument names must be known before Run reads the body.
    Translator(const engine::FunctionSetEntry& f, std::size_t variables) : m_variables(variables)
    {
        m_static = f.Kind == engine::FunctionKind::StaticUdf;
        if (!m_static)
            ReadParameters(f.ParamList, f.Arity);
        m_tokens = Tokenize(f.Definition);
    }

    // To be called once, since it uses up the tokens and moves the body out. The result is filled
    // after the whole body has been read, so a failure leaves it without statements.
    void Run(TranslatedFunction& out)
    {
        Expect("{");
        bool ended = false;
        while (!IsPunct("}")) {
            if (Peek().Type == Token::Kind::End)
                throw Untranslatable("its body is not closed");
            Statement(std::nullopt, ended);
        }
        Next();
        if (Peek().Type != Token::Kind::End)
            throw Untranslatable("text follows its body");
        // Falling off the end gives undefined, which is NaN as a number.
        if (!ended)
            m_body.push_back(Return(NaN()));
        out.Fn.Body = std::move(m_body);
        out.UsesSelect = m_usesSelect;
        if (m_static) {
            // The set gives the inputs in rising order without repeats: a body that reads
            // terminals[3], then terminals[1], then terminals[3] again gets the parameters d1 and
            // d3, with 1 and 3 in Inputs in the same order.
            for (int k : m_inputs) {
                out.Inputs.push_back(k);
                out.Fn.Params.push_back("d" + std::to_string(k));
            }
        } else {
            // Arguments are renamed by position, so the source names need not be legal in the
            // target language: (rate, time) becomes x0 and x1.
            for (std::size_t a = 0; a < m_params.size(); ++a)
                out.Fn.Params.push_back("x" + std::to_string(a));
        }
    }

private:
    // Maps each name to its position. The end token is not a word, so a list that stops early
    // throws before i can pass it.
    void ReadParameters(const std::string& list, int arity)
    {
        std::vector<Token> t = Tokenize(list);
        std::size_t i = 0;
        if (t[i].Text != "(")
            throw Untranslatable("its parameter list cannot be read");
        ++i;
        while (t[i].Text != ")") {
            if (t[i].Type != Token::Kind::Word || m_params.count(t[i].Text))
                throw Untranslatable("its parameter list cannot be read");
            // Taken first, as inserting the name below changes the size.
            const std::size_t index = m_params.size();
            m_params[t[i].Text] = index;
            ++i;
            if (t[i].Text == ",")
                ++i;
            else if (t[i].Text != ")")
                throw Untranslatable("its parameter list cannot be read");
        }
        if (static_cast<int>(m_params.size()) != arity)
            throw Untranslatable("its parameter list does not match its number of arguments");
    }

    const Token& Peek(std::size_t ahead = 0) const
    {
        return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
    }
    Token Next()
    {
        Token t = Peek();
        if (m_pos < m_tokens.size() - 1)
            ++m_pos;
        return t;
    }
    bool IsPunct(const char* p, std::size_t ahead = 0) const
    {
        return Peek(ahead).Type == Token::Kind::Punct && Peek(ahead).Text == p;
    }
    bool IsWord(const char* w) const { return Peek().Type == Token::Kind::Word && Peek().Text == w; }
    void Expect(const char* p)
    {
        if (!IsPunct(p))
            throw Untranslatable(std::string("it lacks a \"") + p + "\" where one belongs");
        Next();
    }
    bool Accept(const char* p)
    {
        if (!IsPunct(p))
            return false;
        Next();
        return true;
    }

    // Builds a call of the select helper and records that the output depends on it, which Run
    // reports as UsesSelect.
    Expr Select(Expr cond, Expr a, Expr b)
    {
        m_usesSelect = true;
        return Call(kSelectHelper, {std::move(cond), std::move(a), std::move(b)});
    }
    static Expr AsNumber(const Value& v) { return v.Boolean ? ToNum(v.E) : v.E; }
    // JavaScript's truth of a number: neither 0 nor NaN.
    static Expr AsTruth(const Value& v) { return v.Boolean ? v.E : And(Ne(v.E, Num(0)), Eq(v.E, v.E)); }

    // Statements ------------------------------------------------------------
    // `guard`: the truth under which the statement runs (a conjunction of
    // condition locals, which never change). `ended` is set when every path
    // through the statement returns.
    void Statement(const std::optional<Expr>& guard, bool& ended)
    {
        if (ended) {
            // Unreachable: read it and write nothing.
            std::vector<Stmt> keep = std::move(m_body);
            bool dummy = false;
            // A moved-from vector has no specified content, so it is emptied before it takes the
            // statements to be dropped.
            m_body.clear();
            // Put back afterwards, so that a choice in dropped code does not ask for the helper.
            const bool select = m_usesSelect;
            StatementInner(guard, dummy);
            m_usesSelect = select;
            m_body = std::move(keep);
            return;
        }
        StatementInner(guard, ended);
    }

    void StatementInner(const std::optional<Expr>& guard, bool& ended)
    {
        if (Accept(";"))
            return;
        if (Accept("{")) {
            while (!Accept("}")) {
                if (Peek().Type == Token::Kind::End)
                    throw Untranslatable("a block is not closed");
                Statement(guard, ended);
            }
            return;
        }
        if (IsWord("var") || IsWord("let") || IsWord("const")) {
            Next();
            do {
                const Token name = Next();
                if (name.Type != Token::Kind::Word)
                    throw Untranslatable("it declares something other than a variable");
                if (!Accept("="))
                    throw Untranslatable("it declares a variable without a value");
                Declare(name.Text, AsNumber(Expression()), guard);
            } while (Accept(","));
            Accept(";");
            return;
        }
        if (IsWord("return")) {
            Next();
            if (IsPunct(";") || IsPunct("}"))
                throw Untranslatable("it returns nothing");
            Expr value = AsNumber(Expression());
            Accept(";");
            // Under a guard the return becomes conditional and the body goes on: if (x > 0) return
            // 1; writes the local c1, then a return of 1 when c1 is not 0.
            m_body.push_back(guard ? IfReturn(*guard, std::move(value)) : Return(std::move(value)));
            ended = true;
            return;
        }
        if (IsWord("if")) {
            Next();
            Expect("(");
            Expr cond = AsTruth(Expression());
            Expect(")");
            // The condition is stored once, before either branch runs, because a branch may change
            // what it reads. In if (a > 0) a = -1; else a = 5; with a = 2, the first branch makes
            // a -1; testing a > 0 again for the else would then set it to 5.
            const std::string local = "c" + std::to_string(++m_conditions);
            m_body.push_back(Local(local, ToNum(std::move(cond))));
            const Expr yes = Ne(Name(local), Num(0)), no = Eq(Name(local), Num(0));
            bool thenEnded = false, elseEnded = false;
            // A nested branch adds its own test to the outer guard, so inside two ifs a statement
            // runs under c1 != 0 and c2 != 0.
            Statement(guard ? And(*guard, yes) : yes, thenEnded);
            if (IsWord("else")) {
                Next();
                Statement(guard ? And(*guard, no) : no, elseEnded);
            }
            // Without an else, elseEnded stays false, as the path around the if goes on.
            ended = thenEnded && elseEnded;
            return;
        }
        if (Peek().Type == Token::Kind::Word && Peek(1).Type == Token::Kind::Punct) {
            const std::string op = Peek(1).Text;
            if (op == "=" || op == "+=" || op == "-=" || op == "*=" || op == "/=") {
                const std::string name = Next().Text;
                Next();
                const auto it = m_locals.find(name);
                if (it == m_locals.end())
                    throw Untranslatable(m_params.count(name) ? "it assigns to an argument"
                                                              : "it assigns to a variable it does not declare");
                Expr value = AsNumber(Expression());
                const Expr old = Name(it->second);
                if (op == "+=")
                    value = Add(old, std::move(value));
                else if (op == "-=")
                    value = Sub(old, std::move(value));
                else if (op == "*=")
                    value = Mul(old, std::move(value));
                else if (op == "/=")
                    value = Div(old, std::move(value));
                Accept(";");
                // The assignment itself is unconditional, so with the guard false it must write
                // the old value back: a += 2 under c1 becomes u1 = select(c1 != 0, u1 + 2, u1).
                if (guard)
                    value = Select(ToNum(*guard), std::move(value), old);
                m_body.push_back(Assign(it->second, std::move(value)));
                return;
            }
        }
        throw Untranslatable(Peek().Type == Token::Kind::Word ? "it uses \"" + Peek().Text + "\""
                                                              : std::string("it holds a statement it cannot read"));
    }

    // Gives a source variable its generated name, u1, u2 and so on. The caller reads the value
    // before the name is registered, so a first declaration such as var a = a is refused.
    void Declare(const std::string& name, Expr value, const std::optional<Expr>& guard)
    {
        if (m_params.count(name) || name == "terminals" || name == "Math")
            throw Untranslatable("it declares a variable over an argument");
        // A second declaration of a name becomes an assignment to the same local, which keeps its
        // old value when the guard is false.
        const auto it = m_locals.find(name);
        if (it != m_locals.end()) {
            if (guard)
                value = Select(ToNum(*guard), std::move(value), Name(it->second));
            m_body.push_back(Assign(it->second, std::move(value)));
            return;
        }
        const std::string local = "u" + std::to_string(m_locals.size() + 1);
        // The local is declared at the top level of the body even when its source sits in a
        // branch. If that branch is not taken, a JavaScript var stays undefined, which is NaN as a
        // number.
        if (guard)
            value = Select(ToNum(*guard), std::move(value), NaN());
        m_body.push_back(Local(local, std::move(value)));
        m_locals[name] = local;
    }

    // Expressions -----------------------------------------------------------
    Value Expression()
    {
        Value cond = Or();
        if (!Accept("?"))
            return cond;
        // Reading both arms with Expression groups nested choices to the right: a ? 1 : b ? 2 : 3
        // becomes select(a, 1, select(b, 2, 3)).
        const Value a = Expression();
        Expect(":");
        const Value b = Expression();
        // A numeric condition goes in as it is, since the select helper itself treats 0 and NaN as
        // false. The result is a number even when both arms are truth values.
        return {Select(cond.Boolean ? ToNum(cond.E) : cond.E, AsNumber(a), AsNumber(b)), false};
    }

    Value Or()
    {
        Value v = AndExpr();
        while (Accept("||")) {
            const Value r = AndExpr();
            // Qualified, because inside the class plain Or names this member function.
            v = {ir::Or(AsTruth(v), AsTruth(r)), true};
        }
        return v;
    }

    Value AndExpr()
    {
        Value v = Equality();
        while (Accept("&&")) {
            const Value r = Equality();
            v = {ir::And(AsTruth(v), AsTruth(r)), true};
        }
        return v;
    }

    Value Equality()
    {
        Value v = Relational();
        for (;;) {
            const bool eq = IsPunct("==") || IsPunct("==="), ne = IsPunct("!=") || IsPunct("!==");
            if (!eq && !ne)
                return v;
            Next();
            const Value r = Relational();
            v = {eq ? Eq(AsNumber(v), AsNumber(r)) : Ne(AsNumber(v), AsNumber(r)), true};
        }
    }

    Value Relational()
    {
        Value v = Additive();
        for (;;) {
            std::string op;
            for (const char* p : {"<=", ">=", "<", ">"})
                if (IsPunct(p))
                    op = p;
            if (op.empty())
                return v;
            Next();
            // In a chain the truth value of the first part is compared as a number, as in
            // JavaScript: 1 < x < 3 reads as (1 < x) < 3.
            const Expr a = AsNumber(v), b = AsNumber(Additive());
            v = {op == "<" ? Lt(a, b) : op == ">" ? Gt(a, b) : op == "<=" ? Le(a, b) : Ge(a, b), true};
        }
    }

    Value Additive()
    {
        Value v = Multiplicative();
        for (;;) {
            const bool plus = IsPunct("+");
            if (!plus && !IsPunct("-"))
                return v;
            Next();
            const Expr a = AsNumber(v), b = AsNumber(Multiplicative());
            // The result becomes the next left operand, so 10 - 4 - 3 is (10 - 4) - 3 = 3.
            v = {plus ? Add(a, b) : Sub(a, b), false};
        }
    }

    Value Multiplicative()
    {
        Value v = Unary();
        for (;;) {
            const bool times = IsPunct("*");
            if (!times && !IsPunct("/"))
                return v;
            Next();
            const Expr a = AsNumber(v), b = AsNumber(Unary());
            v = {times ? Mul(a, b) : Div(a, b), false};
        }
    }

    Value Unary()
    {
        // Takes just the next unary operand, so -a * b is (-a) * b, and different signs may be
        // stacked, as in -!a.
        if (Accept("-"))
            return {Neg(AsNumber(Unary())), false};
        if (Accept("+"))
            return {AsNumber(Unary()), false};
        if (Accept("!"))
            return {Not(AsTruth(Unary())), true};
        return Primary();
    }

    Expr Catalogue(int index, std::vector<Expr> args) { return Call(HelperName(index), std::move(args)); }

    Value MathMember()
    {
        Expect(".");
        const Token member = Next();
        if (member.Type != Token::Kind::Word)
            throw Untranslatable("it uses Math in a way it cannot read");
        if (member.Text == "PI")
            return {Num(3.141592653589793), false};
        if (member.Text == "E")
            return {Num(2.718281828459045), false};
        static const std::map<std::string, int> unary = {
            {"sqrt", 4},   {"exp", 5},    {"log", 6},    {"cbrt", 9},   {"sin", 10},  {"cos", 11},
            {"atan", 12},  {"log10", 15}, {"abs", 18},   {"floor", 19}, {"ceil", 20}, {"sign", 22},
            {"tan", 23},   {"asin", 24},  {"acos", 25},  {"sinh", 26},  {"cosh", 27}, {"tanh", 28},
            {"asinh", 29}, {"acosh", 30}, {"atanh", 31}, {"log2", 40}};
        Expect("(");
        std::vector<Expr> args;
        if (!IsPunct(")")) {
            do
                args.push_back(AsNumber(Expression()));
            while (Accept(","));
        }
        Expect(")");
        const std::string& m = member.Text;
        auto arity = [&](std::size_t n) {
            if (args.size() != n)
                throw Untranslatable("it calls Math." + m + " with " + std::to_string(args.size()) + " arguments");
        };
        if (const auto it = unary.find(m); it != unary.end()) {
            arity(1);
            return {Catalogue(it->second, std::move(args)), false};
        }
        if (m == "round") {
            // Halves upwards, as JavaScript rounds.
            arity(1);
            // Index 19 is the entry used for floor above: 2.5 gives floor(3) = 3 and -2.5 gives
            // floor(-2) = -2.
            return {Catalogue(19, {Add(args[0], Num(0.5))}), false};
        }
        if (m == "pow") {
            arity(2);
            return {Catalogue(13, std::move(args)), false};
        }
        if (m == "min" || m == "max") {
            if (args.empty())
                throw Untranslatable("it calls Math." + m + " without arguments");
            // Folds the arguments two at a time, so min(a, b, c) calls the helper on a and b, then
            // on that result and c. A single argument is returned as it is.
            Expr v = args[0];
            for (std::size_t k = 1; k < args.size(); ++k)
                v = Catalogue(m == "min" ? 92 : 95, {v, args[k]});
            return {v, false};
        }
        throw Untranslatable("it calls Math." + m);
    }

    // Decides by one token. Fixed words come first, then a call or index on another name is
    // refused, and what is left must be an argument or a declared local.
    Value Primary()
    {
        const Token t = Next();
        if (t.Type == Token::Kind::Number)
            return {Num(t.Value), false};
        if (t.Type == Token::Kind::Punct && t.Text == "(") {
            Value v = Expression();
            Expect(")");
            return v;
        }
        if (t.Type != Token::Kind::Word)
            throw Untranslatable(t.Type == Token::Kind::End ? std::string("an expression is not complete")
                                                            : "it uses \"" + t.Text + "\" where a value belongs");
        if (t.Text == "Math")
            return MathMember();
        if (t.Text == "true" || t.Text == "false")
            return {t.Text == "true" ? True() : False(), true};
        if (t.Text == "NaN")
            return {NaN(), false};
        if (t.Text == "terminals" && m_static) {
            Expect("[");
            const Token index = Next();
            // The index must be a literal, as each input read becomes a parameter of its own:
            // terminals[2.0] passes as 2, while terminals[1.5] and terminals[k] are refused.
            if (index.Type != Token::Kind::Number || index.Value != std::floor(index.Value) || index.Value < 0)
                throw Untranslatable("it reads terminals[] at an index that is not a whole number");
            Expect("]");
            if (index.Value >= static_cast<double>(m_variables))
                throw Untranslatable("it reads terminals[" + std::to_string(static_cast<long long>(index.Value))
                                     + "], which the data do not have");
            const int k = static_cast<int>(index.Value);
            m_inputs.insert(k);
            return {Name("d" + std::to_string(k)), false};
        }
        // In a function that is not static, terminals[0] ends here too, as an index on an ordinary
        // name.
        if (IsPunct("(") || IsPunct(".") || IsPunct("["))
            throw Untranslatable("it calls or indexes \"" + t.Text + "\"");
        if (const auto p = m_params.find(t.Text); p != m_params.end())
            return {Name("x" + std::to_string(p->second)), false};
        if (const auto l = m_locals.find(t.Text); l != m_locals.end())
            return {Name(l->second), false};
        throw Untranslatable("it reads \"" + t.Text + "\", which it does not define");
    }

    std::size_t m_variables;
    bool m_static = false;
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    std::map<std::string, std::size_t> m_params;
    std::map<std::string, std::string> m_locals;
    std::set<int> m_inputs;
    int m_conditions = 0;
    bool m_usesSelect = false;
    // Statements written so far; set aside while unreachable code is read.
    std::vector<Stmt> m_body;
};

} // namespace

// Starts from an empty result that carries just the name. The reason is written on failure alone,
// and other exceptions, such as a failed allocation, pass through to the caller.
bool TranslateUserFunction(const engine::FunctionSetEntry& f, std::size_t variables, const std::string& name,
                           TranslatedFunction& out, std::string& reason)
{
    out = TranslatedFunction{};
    out.Fn.Name = name;
    try {
        Translator t(f, variables);
        t.Run(out);
        return true;
    } catch (const Untranslatable& e) {
        reason = e.what();
        return false;
    }
}

} // namespace codegen
